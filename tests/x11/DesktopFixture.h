// Tests on the virtual display that the xvfb fixture started (scripts/xvfb.sh, its folder in
// RAVELIN_XVFB_DIR): forms show in real windows there, on a real-time loop, and a probe on a
// second connection looks at them and types into them. Without Xvfb the tests skip.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "LoopFixture.h"
#include "XProbe.h"
#include "ravelin/framework/Forms.h"
#include "ravelin/framework/Timer.h"

namespace ravelin::test {

class DesktopFixture : public LoopFixture {
 protected:
  DesktopFixture() : LoopFixture(EventLoop::ClockMode::Real) {}
  void SetUp() override;
  void TearDown() override;

  // Runs Step on the loop every 20 ms, while a modal loop or the test waits, until it returns
  // true. After the watchdog time the test fails and GiveUp runs (by default: every modal form of
  // the application is closed with mrAbort), so that nothing hangs.
  void Every20ms(std::function<bool()> Step, std::function<void()> GiveUp = nullptr,
                 std::chrono::milliseconds Watchdog = std::chrono::seconds(10));
  bool StepsDone() const { return FStepsDone || !FStepper; }

  // Wait (real time, polling the probe) until a window has the title, giving its id (0 when none
  // came), or until none has: another connection's requests reach the server in their own time.
  unsigned long OnScreen(const std::string& Title);
  bool GoneFromScreen(const std::string& Title);

  std::unique_ptr<XProbe> probe;

 private:
  TWindowBackend* FPrevious = nullptr;
  std::unique_ptr<TTimer> FStepper;
  bool FStepsDone = false;
  std::unique_ptr<TTimer> FWatchdog;
};

}  // namespace ravelin::test
