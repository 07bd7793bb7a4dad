// A periodic timer on the event loop, with the classic component's properties: it ticks every
// Interval milliseconds while Enabled (both true/1000 after creation) and calls OnTimer on the
// loop thread. Changing Interval or turning Enabled on starts the period afresh.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "ravelin/framework/EventLoop.h"
#include "ravelin/framework/Object.h"

namespace ravelin {

class TTimer : public TObject {
 public:
  explicit TTimer(TObject* AOwner = nullptr);
  ~TTimer() override;

  std::string ClassName() const override { return "TTimer"; }

  std::uint32_t Interval() const { return FInterval; }
  void SetInterval(std::uint32_t Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);

  // The handler may change or destroy the timer.
  std::function<void(TObject* Sender)> OnTimer;

 private:
  void Arm();
  void Disarm();
  void Tick();

  EventLoop& FLoop;
  std::uint32_t FInterval = 1000;
  bool FEnabled = true;
  EventLoop::TimerId FPending = 0;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace ravelin
