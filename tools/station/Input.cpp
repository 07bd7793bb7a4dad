#include "station/Input.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <utility>

namespace ravelin::station {

namespace {
std::atomic<int> gInterrupts{0};
std::atomic<bool> gPending{false};
std::atomic<bool> gSuspend{false};
std::atomic<bool> gContinued{false};
std::atomic<int> gTerminal{-1};
termios gTerminalSaved{};
int gPipe[2] = {-1, -1};

// The pipe a signal handler writes to; made once, before any handler can need it.
int SignalPipe() {
  static const bool made = ::pipe2(gPipe, O_NONBLOCK | O_CLOEXEC) == 0;
  return made ? gPipe[0] : -1;
}

void Wake() {
  const char byte = 1;
  if (gPipe[1] >= 0) [[maybe_unused]]
    const ssize_t ignored = ::write(gPipe[1], &byte, 1);
}

void Drain() {
  char bytes[64];
  if (gPipe[0] >= 0)
    while (::read(gPipe[0], bytes, sizeof bytes) > 0) {
    }
}

extern "C" void OnSignal(int signal) {
  const int saved = errno;
  if (signal == SIGTSTP) {
    gSuspend.store(true);
  } else if (signal == SIGCONT) {
    gContinued.store(true);
  } else if (gInterrupts.fetch_add(1) >= 2) {
    if (const int fd = gTerminal.load(); fd >= 0) ::tcsetattr(fd, TCSANOW, &gTerminalSaved);
    _exit(130);
  } else {
    gPending.store(true);
  }
  Wake();
  errno = saved;
}

// Installs the handler unless the process was started with the signal ignored.
void Catch(int signal) {
  struct sigaction old {};
  if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

void Default(int signal) {
  struct sigaction old {};
  if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler != OnSignal) return;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

std::function<void()>& SuspendHook() {
  static std::function<void()> hook;
  return hook;
}

std::function<void()>& ContinueHook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

// ---- lines from a descriptor ----------------------------------------------------------------

LineInput::LineInput(int Fd, Screen* Display, bool Escapes)
    : FFd(Fd), FDisplay(Display), FEscapes(Escapes) {}

LineInput::~LineInput() {
  *FAlive = false;
  Stop();
}

void LineInput::Start() {
  if (FStarted || FEnded) return;
  FStarted = true;
  Begin();
}

void LineInput::Begin() {
  if (FDisplay != nullptr && ForegroundTerminal(FFd)) {
    FMode = std::make_unique<TerminalMode>(FFd);
    if (FMode->Active()) {
      FEditor = std::make_shared<LineEditor>(FMode->Mode());
      // Keys after one that stopped or ended the input are dropped.
      const auto live = [this, alive = std::weak_ptr<bool>(FAlive)] {
        const auto flag = alive.lock();
        return flag && *flag && FStarted && !FEnded;
      };
      FEditor->OnLine = [this, live](const std::string& line) {
        if (!live()) return;
        FDisplay->Commit(line);
        if (OnText) OnText(line, true);
      };
      FEditor->OnEscape = [this, live](char command) {
        if (live() && OnEscape) OnEscape(command);
      };
      FEditor->OnEnd = [this, live] {
        if (live()) End();
      };
      FEditor->OnRedraw = [this, live] {
        if (live()) FDisplay->Redraw();
      };
      FMode->OnStop = [this] { FDisplay->Hide(); };
      FMode->OnContinue = [this] { FDisplay->Show(); };
      FDisplay->StartEditing(FFd);
    } else {
      FMode.reset();
    }
  } else if (::isatty(FFd) == 1 && !ForegroundTerminal(FFd)) {
    // A background job that reads its terminal is stopped by the kernel: it reads nothing until
    // it is brought to the foreground, which continues it (fg).
    FBackground = true;
    OnContinueSignal([this, alive = std::weak_ptr<bool>(FAlive)] {
      if (const auto flag = alive.lock(); flag && *flag) Foreground();
    });
    return;
  }
  FWatch = std::make_unique<TFdWatch>(FFd);
  FWatch->OnReadable = [this](TObject*) { Readable(); };
  if (!FPaused) FWatch->Start();
}

void LineInput::Foreground() {
  // bg continues a stopped job too, still in the background.
  if (!FBackground || !FStarted || FEnded || !ForegroundTerminal(FFd)) return;
  FBackground = false;
  OnContinueSignal(nullptr);
  Begin();
}

void LineInput::Stop() {
  FStarted = false;
  if (std::exchange(FBackground, false)) OnContinueSignal(nullptr);
  FWatch.reset();
  if (FEditor) FDisplay->StopEditing();
  FEditor.reset();
  FMode.reset();
}

void LineInput::Pause() {
  FPaused = true;
  if (FWatch) FWatch->Stop();
}

void LineInput::Resume() {
  FPaused = false;
  if (FWatch && FStarted && !FEnded) FWatch->Start();
}

void LineInput::Readable() {
  char chunk[kLineLimit];
  const ssize_t n = ::read(FFd, chunk, sizeof chunk);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) return End();
  const std::string_view bytes(chunk, static_cast<std::size_t>(n));
  const auto alive = FAlive;
  if (FEditor) {
    const std::shared_ptr<LineEditor> keys = FEditor;  // lives through Feed whatever it stops
    keys->Feed(bytes);
    if (*alive && FEditor == keys && !FEnded) FDisplay->SetTyped(keys->Shown());
    return;
  }
  for (const LinePiece& piece : FLines.Add(bytes)) {
    Deliver(piece);
    if (!*alive || !FStarted) return;
  }
}

void LineInput::Deliver(const LinePiece& Piece) {
  if (FEscapes && Piece.First) {
    if (const char command = EscapeCommand(Piece.Text)) {
      if (OnEscape) OnEscape(command);
      return;
    }
    if (OnText) OnText(std::string(WithoutEscape(Piece.Text)), Piece.Ended);
    return;
  }
  if (OnText) OnText(Piece.Text, Piece.Ended);
}

void LineInput::End() {
  if (FEnded) return;
  FEnded = true;
  const auto alive = FAlive;
  if (FWatch) FWatch->Stop();
  if (FEditor) FDisplay->StopEditing();
  // The terminal gets its own mode back at once.
  FEditor.reset();
  FMode.reset();
  const LinePiece rest = FLines.Finish();
  if (!rest.Text.empty()) Deliver(rest);
  if (*alive && OnEnd) OnEnd();
}

// ---- signals --------------------------------------------------------------------------------

void InstallInterruptHandlers() {
  SignalPipe();
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) Catch(signal);
}

void RequestInterrupt() {
  SignalPipe();
  gInterrupts.fetch_add(1);
  gPending.store(true);
  Wake();
}

bool TakeInterrupt() {
  Drain();
  return gPending.exchange(false);
}

InterruptWatch::InterruptWatch(std::function<void()> OnInterrupt)
    : FOnInterrupt(std::move(OnInterrupt)), FWatch(std::make_unique<TFdWatch>(SignalPipe())) {
  FWatch->OnReadable = [this](TObject*) {
    Drain();
    if (gSuspend.exchange(false) && SuspendHook()) SuspendHook()();
    // A copy: the hook may take itself away.
    if (gContinued.exchange(false) && ContinueHook()) {
      const std::function<void()> hook = ContinueHook();
      hook();
    }
    if (gPending.exchange(false) && FOnInterrupt) FOnInterrupt();
  };
  FWatch->Start();
}

InterruptWatch::~InterruptWatch() = default;

void RememberTerminal(int Fd, const termios* Saved) {
  if (Saved != nullptr) gTerminalSaved = *Saved;
  gTerminal.store(Fd);
}

namespace {
// A hook set catches its signal; taken away, the signal gets its default back.
void SetSignalHook(int Signal, std::function<void()>& Slot, std::function<void()> Hook) {
  SignalPipe();
  Slot = std::move(Hook);
  if (Slot)
    Catch(Signal);
  else
    Default(Signal);
}
}  // namespace

void OnSuspendSignal(std::function<void()> Hook) {
  SetSignalHook(SIGTSTP, SuspendHook(), std::move(Hook));
}

void OnContinueSignal(std::function<void()> Hook) {
  SetSignalHook(SIGCONT, ContinueHook(), std::move(Hook));
}

void StopAsCtrlZWould() {
  Default(SIGTSTP);
  ::raise(SIGTSTP);
  if (SuspendHook()) Catch(SIGTSTP);
}

}  // namespace ravelin::station
