#include "ravelin/framework/Timer.h"

#include "ravelin/framework/Events.h"

namespace ravelin {

TTimer::TTimer(TObject* /*AOwner*/) : FLoop(EventLoop::Current()) {
  Arm();
}

TTimer::~TTimer() {
  *FAlive = false;
  Disarm();
}

void TTimer::SetInterval(std::uint32_t Value) {
  if (Value == FInterval) return;
  FInterval = Value;
  Disarm();
  Arm();
}

void TTimer::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  Disarm();
  Arm();
}

void TTimer::Arm() {
  if (!FEnabled || FInterval == 0) return;
  std::weak_ptr<bool> alive = FAlive;
  FPending = FLoop.AddTimer(EventLoop::Millis(FInterval), [this, alive] {
    if (auto a = alive.lock(); a && *a) Tick();
  });
}

void TTimer::Disarm() {
  if (FPending != 0) FLoop.CancelTimer(FPending);
  FPending = 0;
}

void TTimer::Tick() {
  FPending = 0;
  // Re-arm before the handler runs, so that a handler that stops, changes or frees the timer
  // has the last word.
  Arm();
  FireEvent(OnTimer, this);
}

}  // namespace ravelin
