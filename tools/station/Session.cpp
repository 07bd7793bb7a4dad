#include "station/Session.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ravelin/framework/TypeInfo.h"
#include "station/Callsign.h"
#include "station/Format.h"

namespace ravelin::station {

namespace {
constexpr auto kFirstPause = 1s;
constexpr auto kLongestPause = 30s;
}  // namespace

Station::Station(const Options& AOpts, Console& AIo) : Opts(AOpts), Io(AIo) {
  Engine = Opts.Host + ":" + std::to_string(Opts.Port);
  Api.SetName("AGWAPI1");
  Api.Address = Opts.Host;
  Api.Port = Opts.Port;
  ConfigureLog();
  Api.OnReady = [this](bool ready) { Ready(ready); };
  Api.OnError = [this] {
    if (!FEverReady)
      Fail(kExitEngine, "cannot reach the engine at " + Engine);
    else
      Lost(FReconnecting ? "cannot reach the engine at " + Engine
                         : "lost the connection to the engine at " + Engine);
  };
  // Assigned before activation, or the facade never passes these frames on.
  Api.OnRead = [this](std::int32_t port, std::int32_t, const std::string& kind,
                      const std::string& from, const std::string& to, const std::string& data) {
    if (kind == "R" && !FAsked.empty()) {
      const std::function<void()> answered = std::move(FAsked.front());
      FAsked.pop_front();
      if (answered) answered();
    }
    if (OnReply) OnReply(port, kind, from, to, data);
  };
  FInterrupts = std::make_unique<InterruptWatch>([this] {
    if (OnInterrupt)
      OnInterrupt();
    else
      Finish();
  });
  FRetryTimer = std::make_unique<TTimer>();
  FRetryTimer->SetEnabled(false);
  FRetryTimer->OnTimer = [this](TObject*) { TryAgain(); };
}

Station::~Station() {
  // Every published event of the component and of its parts goes through the registry, so that
  // an event added later needs nothing here; the parts' wiring to the component goes too, as the
  // component is about to take them down. Then the hooks the registry does not list.
  ClearEvents(Api);
  Api.OnLoaded = nullptr;
  OnReply = nullptr;
  OnInterrupt = nullptr;
  OnEngineLost = nullptr;
  for (TDiagnostic* part :
       {static_cast<TDiagnostic*>(Api.L2()), static_cast<TDiagnostic*>(Api.L2Beacon()),
        static_cast<TDiagnostic*>(Api.L2Digi())})
    if (part != nullptr) {
      ClearEvents(*part);
      part->OnDebug = nullptr;
    }
}

void Station::Start() {
  Api.SetActive(true);
  // Activation allows the component its patient reconnects; a command reports the first
  // refusal instead (and a station that stays on the air paces its own).
  Api.Retry = 1;
  const bool ready = Run([this] { return FReady; }, std::chrono::seconds(Opts.TimeoutSeconds));
  if (!ready && FFinished)
    throw Failure(kExitEngine, "interrupted before the engine at " + Engine + " answered");
  // An engine that takes the connection and stays silent has most likely no client slot left
  // (Dire Wolf serves three).
  if (!ready && Api.L2() != nullptr && Api.L2()->Active())
    throw Failure(kExitEngine, "the engine at " + Engine +
                                   " accepted the connection but did not answer within " +
                                   std::to_string(Opts.TimeoutSeconds) +
                                   " s: it may be out of client slots (Dire Wolf serves 3); "
                                   "'ravelin station FILE' runs several roles in one process");
  if (!ready)
    throw Failure(kExitEngine, "the engine at " + Engine + " did not answer within " +
                                   std::to_string(Opts.TimeoutSeconds) + " s");
}

bool Station::Run(const std::function<bool()>& Done, std::chrono::milliseconds Limit) {
  EventLoop::Current().RunUntil([&] { return FFailure || FFinished || Done(); }, Limit);
  if (FFailure) throw Failure(*FFailure);
  return Done();
}

bool Station::Ask(std::function<void()> Answered) {
  if (!Api.AGWWrite(0, 0, "R", "", "", "")) return false;
  FAsked.push_back(std::move(Answered));
  return true;
}

bool Station::RoundTrip() {
  const auto answered = std::make_shared<bool>(false);
  if (!Ask([answered] { *answered = true; })) return false;
  const bool saved = FFinished;
  FFinished = false;
  Run([&] { return *answered; }, std::chrono::seconds(Opts.TimeoutSeconds));
  FFinished = saved;
  return *answered;
}

void Station::Stop() {
  FStopping = true;
  FRetryTimer->SetEnabled(false);
  if (!Api.Active()) return;
  Api.SetActive(false);
  EventLoop::Current().RunUntil([this] { return !Api.Active(); }, kStopWait);
}

void Station::Status(const std::string& Text) {
  Display.Line(Io.Err, "*** " + Text);
}

void Station::Notice(const std::string& Text) {
  Display.Line(Io.Err, "*** " + Io.Now().Clock + " " + Text);
}

void Station::Ready(bool ready) {
  if (!ready) {
    const bool was = FReady;
    FReady = false;
    if (was)
      Lost("the engine at " + Engine + " closed the connection");
    else if (!FEverReady && !FStopping)
      Fail(kExitEngine, "the engine at " + Engine + " closed the connection");
    return;
  }
  // Every answer gives the component its retries back; a socket error is to reach OnError at
  // once, so that nothing is re-opened behind the command's back.
  Api.Retry = 1;
  FReady = true;
  FEverReady = true;
  if (!FReconnecting) return;
  FReconnecting = false;
  FPause = 0s;
  FRetryTimer->SetEnabled(false);
  Notice("reconnected to the engine at " + Engine);
  if (FWantAX25) Api.SetAX25(true);
}

void Station::Lost(const std::string& Why) {
  if (FStopping) return;
  FReady = false;
  FAsked.clear();  // their answers went with the connection
  if (!FReconnect) {
    Fail(kExitEngine, Why);
    return;
  }
  if (!FReconnecting) {
    FReconnecting = true;
    // The engine's sessions went with it: the channel table starts empty on the next connection.
    FWantAX25 = Api.AX25();
    if (FWantAX25) Api.SetAX25(false);
    if (OnEngineLost) OnEngineLost();
  }
  FPause = FPause == 0s ? kFirstPause : std::min<std::chrono::seconds>(FPause * 2, kLongestPause);
  Notice(Why + "; trying again in " + std::to_string(FPause.count()) + " s");
  // What is left of the old connection goes, and with it any re-opening of the component's own;
  // a connection the engine never answered on is the link's alone to close.
  Api.SetActive(false);
  if (Api.L2() != nullptr && Api.L2()->Active()) Api.L2()->SetActive(false);
  FRetryTimer->SetInterval(static_cast<std::uint32_t>(FPause.count() * 1000));
  FRetryTimer->SetEnabled(true);
}

void Station::TryAgain() {
  if (FReady || !FReconnecting) {
    FRetryTimer->SetEnabled(false);
    return;
  }
  if (Api.L2() != nullptr && Api.L2()->Active()) {
    // Connected, but the engine has not answered within the timeout: start over.
    Lost("the engine at " + Engine + " did not answer");
    return;
  }
  Api.SetActive(true);
  Api.Retry = 1;
  // Should the engine take the connection and stay silent, this timer ends the attempt.
  FRetryTimer->SetInterval(static_cast<std::uint32_t>(Opts.TimeoutSeconds) * 1000);
  FRetryTimer->SetEnabled(true);
}

void Station::ConfigureLog() {
  if (Opts.LogFile.empty() && Opts.Trace == 0) return;
  if (!Opts.LogFile.empty()) {
    // Started afresh; a file that cannot be written is said now, not found empty later.
    const int fd = ::open(Opts.LogFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
      throw Failure(kExitUsage,
                    "cannot write the log file " + Opts.LogFile + ": " + std::strerror(errno));
    ::close(fd);
  }
  const std::int32_t trace = Opts.Trace > 0 ? Opts.Trace : 1;
  // Without a file the lines go to the error stream, escaped: they quote what the engine sent.
  const auto show = [this](const std::string& line) { Display.Line(Io.Err, SafeText(line)); };
  Api.Log = Opts.LogFile;
  Api.Trace = trace;
  if (Opts.LogFile.empty()) Api.OnDebug = show;
  Api.SetDebug(true);
  for (TDiagnostic* part :
       {static_cast<TDiagnostic*>(Api.L2()), static_cast<TDiagnostic*>(Api.L2Beacon()),
        static_cast<TDiagnostic*>(Api.L2Digi())}) {
    if (part == nullptr) continue;
    part->DEBUG = "YES";
    part->TRACE = trace;
    part->LogFileName = Opts.LogFile;
    if (Opts.LogFile.empty()) part->OnDebug = show;
  }
}

std::string Join(const std::vector<std::string>& calls, const std::string& separator) {
  std::string text;
  for (const auto& call : calls) text += (text.empty() ? "" : separator) + call;
  return text;
}

std::vector<std::string> ViaPath(const Options& opts) {
  return opts.Via.empty() ? std::vector<std::string>{} : CheckPath(opts.Via);
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void PrintLine(std::ostream& out, const std::string& line) {
  out << line << '\n' << std::flush;
}

std::uint32_t Le32(const std::string& data) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4 && i < data.size(); ++i)
    value |= std::uint32_t{static_cast<std::uint8_t>(data[i])} << (8 * i);
  return value;
}

void CheckEnginePort(Station& s, const std::string& What, std::int32_t Port) {
  const std::int32_t ports = s.Api.L2()->PortMax;
  if (Port > ports)
    throw Failure(kExitUsage, What + ": the engine at " + s.Engine + " has " +
                                  std::to_string(ports) + (ports == 1 ? " port" : " ports"));
}

void CheckRadioPort(Station& s) {
  CheckEnginePort(s, "--radio-port " + std::to_string(s.Opts.RadioPort), s.Opts.RadioPort);
}

}  // namespace ravelin::station
