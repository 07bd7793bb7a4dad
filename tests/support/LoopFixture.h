// Base fixture for tests that need the event loop: a virtual-time loop that is current for the
// whole test, and a check at the end that no exception escaped a handler into it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "ravelin/framework/EventLoop.h"

namespace ravelin::test {

using namespace std::chrono_literals;

class LoopFixture : public ::testing::Test {
 protected:
  explicit LoopFixture(EventLoop::ClockMode mode = EventLoop::ClockMode::Virtual) : loop(mode) {}
  void TearDown() override {
    EXPECT_EQ(loop.UnhandledExceptions(), 0u) << "an exception reached the loop";
  }

  // Runs the loop until done() holds; fails the test (not hangs it) after the watchdog time.
  bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds watchdog = 5s) {
    const bool ok = loop.RunUntil(done, watchdog);
    EXPECT_TRUE(ok) << "watchdog: condition not reached within " << watchdog.count() << " ms";
    return ok;
  }

  EventLoop loop;
};

}  // namespace ravelin::test
