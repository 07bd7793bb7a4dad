/*
 * Points the process at the virtual display, swaps in the desktop window backend and lets a test
 * act on its windows from timers while a modal loop waits. DISPLAY has to be set before the
 * backend and the probe are created, since the probe connects to whatever it names. FStepsDone and
 * FStepper are shared by both timers and settle whether a late tick still counts.
 */
#include "DesktopFixture.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace ravelin::test {

void DesktopFixture::SetUp() {
  const char* dir = std::getenv("RAVELIN_XVFB_DIR");
  if (dir == nullptr) GTEST_SKIP() << "not started by the xvfb fixture (RAVELIN_XVFB_DIR)";
  std::string display;
  if (!(std::ifstream(std::string(dir) + "/display") >> display)) {
    std::string why;
    std::getline(std::ifstream(std::string(dir) + "/missing"), why);
    GTEST_SKIP() << (why.empty() ? "no virtual display" : why);
  }
  ::setenv("DISPLAY", display.c_str(), 1);
  TWindowBackend* desktop = DesktopWindowBackend();
  ASSERT_NE(desktop, nullptr) << "cannot open display " << display;
  FPrevious = SetWindowBackend(desktop);
  probe = std::make_unique<XProbe>();
  ASSERT_TRUE(probe->Ok());
}

// GoogleTest also calls this after a skipped or failed SetUp, when the timers and FPrevious may
// still be null.
void DesktopFixture::TearDown() {
  FStepper.reset();
  FWatchdog.reset();
  SetWindowBackend(FPrevious);
  LoopFixture::TearDown();
}

void DesktopFixture::Every20ms(std::function<bool()> Step, std::function<void()> GiveUp,
                               std::chrono::milliseconds Watchdog) {
  FStepsDone = false;
  FStepper = std::make_unique<TTimer>();
  FStepper->SetInterval(20);
  FStepper->OnTimer = [this, Step = std::move(Step)](TObject*) {
    if (FStepsDone || !Step()) return;
    // Done now: what the last step set off (a window closing) may end the test's wait before
    // the timer itself goes on the next turn.
    FStepsDone = true;
    // Resetting at once would destroy the timer, and Step with it, inside its own handler.
    loop.Post([this] { FStepper.reset(); });
  };
  FWatchdog = std::make_unique<TTimer>();
  FWatchdog->SetInterval(static_cast<std::uint32_t>(Watchdog.count()));
  FWatchdog->OnTimer = [this, GiveUp = std::move(GiveUp)](TObject*) {
    // One shot: a GiveUp that takes longer than the interval must not be started again.
    FWatchdog->SetEnabled(false);
    if (!FStepper || FStepsDone) return;
    ADD_FAILURE() << "watchdog: the steps did not finish";
    FStepper.reset();
    if (GiveUp) {
      GiveUp();
      return;
    }
    for (int i = 0; i < Application().ComponentCount(); ++i)
      if (auto* form = dynamic_cast<TForm*>(Application().Components(i)); form && form->Modal())
        form->SetModalResult(mrAbort);
  };
}

namespace {
// As generous as the other watchdogs here: a loaded machine costs only waiting, never a failure.
bool Within10s(const std::function<bool()>& Done) {
  // This sleeps the calling thread and never turns the loop, so timers stand still meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}
}  // namespace

unsigned long DesktopFixture::OnScreen(const std::string& Title) {
  unsigned long window = 0;
  // The predicate keeps the last answer, so a timeout leaves 0.
  Within10s([&] { return (window = probe->FindWindow(Title)) != 0; });
  return window;
}

bool DesktopFixture::GoneFromScreen(const std::string& Title) {
  return Within10s([&] { return probe->FindWindow(Title) == 0; });
}

}  // namespace ravelin::test
