#include "station/Input.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace ravelin::station {

namespace {
constexpr std::uint32_t kPollMs = 20;
std::atomic<int> gInterrupts{0};
std::atomic<bool> gPending{false};

extern "C" void OnSignal(int) {
  if (gInterrupts.fetch_add(1) >= 2) _exit(130);
  gPending.store(true);
}
}  // namespace

LineInput::LineInput(int Fd) : FFd(Fd) {}

LineInput::~LineInput() = default;

void LineInput::Start() {
  if (FTimer || FEnded) return;
  FTimer = std::make_unique<TTimer>();
  FTimer->SetInterval(kPollMs);
  FTimer->OnTimer = [this](TObject*) { Tick(); };
  FTimer->SetEnabled(true);
}

void LineInput::Stop() {
  FTimer.reset();
}

void LineInput::Tick() {
  // Read whatever is there without ever blocking the loop.
  for (int rounds = 0; rounds < 16 && FTimer; ++rounds) {
    pollfd p{FFd, POLLIN, 0};
    const int ready = ::poll(&p, 1, 0);
    if (ready == 0) return;
    if (ready < 0 && errno == EINTR) return;
    char chunk[4096];
    const ssize_t n = ready < 0 ? -1 : ::read(FFd, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      FEnded = true;
      FTimer.reset();
      std::string rest = FLines.Finish();
      if (!rest.empty() && OnLine) OnLine(rest);
      if (OnEnd) OnEnd();
      return;
    }
    for (const auto& line : FLines.Add(std::string_view(chunk, static_cast<std::size_t>(n))))
      if (OnLine) OnLine(line);
  }
}

void InstallInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void RequestInterrupt() {
  gInterrupts.fetch_add(1);
  gPending.store(true);
}

bool TakeInterrupt() {
  return gPending.exchange(false);
}

InterruptWatch::InterruptWatch(std::function<void()> OnInterrupt)
    : FOnInterrupt(std::move(OnInterrupt)), FTimer(std::make_unique<TTimer>()) {
  FTimer->SetInterval(50);
  FTimer->OnTimer = [this](TObject*) {
    if (TakeInterrupt() && FOnInterrupt) FOnInterrupt();
  };
  FTimer->SetEnabled(true);
}

InterruptWatch::~InterruptWatch() = default;

}  // namespace ravelin::station
