#include "station/Conversation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "station/Format.h"

namespace ravelin::station {

namespace {
std::string Mark(const std::string& who) {
  return who + "> ";
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a capture that cannot be written loses text, not the session
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}
}  // namespace

Conversation::Conversation(Station& S, std::string HangUp)
    : s(S),
      FHangUp(std::move(HangUp)),
      FInput(S.Io.InFd, S.Io.OutIsTerminal ? &S.Display : nullptr) {
  const Options& o = s.Opts;
  if (!o.SendFile.empty()) {
    FFileFd = ::open(o.SendFile.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (FFileFd >= 0 && ::fstat(FFileFd, &info) == 0 && S_ISDIR(info.st_mode)) {
      ::close(FFileFd);
      FFileFd = -1;
      errno = EISDIR;
    }
    if (FFileFd < 0)
      throw Failure(kExitUsage, "cannot read " + o.SendFile + ": " + std::strerror(errno));
    FFile = std::make_unique<LineInput>(FFileFd, nullptr, false);
  }
  if (!o.CaptureFile.empty()) {
    FCaptureFd = ::open(o.CaptureFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (FCaptureFd < 0)
      throw Failure(kExitUsage,
                    "cannot write the capture file " + o.CaptureFile + ": " + std::strerror(errno));
  }
  for (LineInput* input : {FFile.get(), &FInput}) {
    if (input == nullptr) continue;
    input->OnText = [this](const std::string& text, bool ended) { Typed(text, ended); };
    input->OnEscape = [this](char key) { Command(key); };
  }
  if (FFile) FFile->OnEnd = [this] { FInput.Start(); };
  FInput.OnEnd = [this] {
    if (OnEnd) OnEnd();
  };
}

Conversation::~Conversation() {
  Stop();
  const std::string end = FCaptured.Close();
  if (FCaptureFd >= 0) {
    WriteAll(FCaptureFd, end);
    ::close(FCaptureFd);
  }
  FFile.reset();
  if (FFileFd >= 0) ::close(FFileFd);
}

void Conversation::Start() {
  if (FFile)
    FFile->Start();
  else
    FInput.Start();
}

void Conversation::Stop() {
  if (FFile) FFile->Stop();
  FInput.Stop();
}

void Conversation::Pause() {
  Source().Pause();
}

void Conversation::Resume() {
  Source().Resume();
}

void Conversation::Received(const std::string& Who, std::string_view Data) {
  const std::string text = FEnds[Who].Convert(Data);
  s.Display.Received(Mark(SafeText(Who)), SafeLines(text));
  if (FCaptureFd >= 0) WriteAll(FCaptureFd, FCaptured.Add(Mark(Who), text));
}

void Conversation::HungUp(const std::string& Who) {
  s.Display.EndReceived(Mark(SafeText(Who)));
  if (FCaptureFd >= 0 && FCaptured.Open() && FCaptured.Owner() == Mark(Who))
    WriteAll(FCaptureFd, FCaptured.Close());
  FEnds.erase(Who);
}

void Conversation::Typed(const std::string& Text, bool Ended) {
  if (OnSend) OnSend(Ended ? AirLine(Text, s.Opts.LineEnd) : Text);
}

void Conversation::Command(char Key) {
  if (Key == '.') {
    if (OnHangUp) OnHangUp();
    return;
  }
  s.Status("~.  " + FHangUp);
  s.Status("~?  list these commands");
  s.Status("~~  send a line that starts with ~");
}

}  // namespace ravelin::station
