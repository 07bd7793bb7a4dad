#include "ravelin/framework/EventLoop.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ravelin/framework/Timer.h"

namespace ravelin::test {
namespace {

using Millis = EventLoop::Millis;

TEST(EventLoop, PollReturnsWhileATimerIsAlwaysDue) {
  EventLoop loop(EventLoop::ClockMode::Real);
  TTimer timer;
  timer.SetInterval(1);
  int ticks = 0;
  // Each tick takes longer than the interval, so the timer is due again before it returns.
  timer.OnTimer = [&](TObject*) {
    ++ticks;
    std::this_thread::sleep_for(Millis(2));
  };
  std::this_thread::sleep_for(Millis(3));
  loop.Poll();
  EXPECT_LE(ticks, 2);
  const int first = ticks;
  std::this_thread::sleep_for(Millis(3));
  loop.Poll();
  EXPECT_GT(ticks, first);  // the deferred tick runs on the next turn
  timer.SetEnabled(false);
  const int stopped = ticks;
  std::this_thread::sleep_for(Millis(3));
  loop.Poll();
  EXPECT_EQ(ticks, stopped);  // a deferred tick of a disabled timer never runs
}

TEST(EventLoop, VirtualTimersFireInDueOrderOnlyWhenTheClockMoves) {
  EventLoop loop(EventLoop::ClockMode::Virtual);
  std::vector<int> fired;
  loop.AddTimer(Millis(30), [&] { fired.push_back(30); });
  loop.AddTimer(Millis(10), [&] { fired.push_back(10); });
  const auto cancelled = loop.AddTimer(Millis(20), [&] { fired.push_back(20); });
  loop.AddTimer(Millis(10), [&] { fired.push_back(11); });  // same time: creation order
  loop.CancelTimer(cancelled);
  loop.Poll();
  EXPECT_TRUE(fired.empty());
  loop.Advance(Millis(29));
  EXPECT_EQ(fired, (std::vector<int>{10, 11}));
  loop.Advance(Millis(1));
  EXPECT_EQ(fired, (std::vector<int>{10, 11, 30}));
  EXPECT_EQ(loop.Now(), Millis(30));
}

TEST(EventLoop, AnExceptionFromAHandlerIsCaughtAndCounted) {
  EventLoop loop(EventLoop::ClockMode::Virtual);
  bool after = false;
  loop.Post([] { throw std::runtime_error("boom"); });
  loop.Post([&] { after = true; });
  EXPECT_NO_THROW(loop.Poll());
  EXPECT_TRUE(after);
  EXPECT_EQ(loop.UnhandledExceptions(), 1u);
}

// Out of memory is not absorbed handler after handler: the run call throws it once, and the loop
// works again for whoever catches it.
TEST(EventLoop, RunningOutOfMemoryEndsTheRunOnce) {
  EventLoop loop(EventLoop::ClockMode::Real);
  int after = 0;
  TTimer failing;
  failing.SetInterval(1);
  failing.OnTimer = [](TObject*) { throw std::bad_alloc(); };
  EXPECT_THROW(loop.RunUntil([] { return false; }, Millis(2000)), std::bad_alloc);
  failing.SetEnabled(false);
  loop.Post([&] { ++after; });
  EXPECT_TRUE(loop.RunUntil([&] { return after == 1; }, Millis(2000)));
  EXPECT_EQ(loop.UnhandledExceptions(), 0u);

  loop.Post([] { throw std::bad_alloc(); });
  loop.Post([&] { ++after; });
  EXPECT_THROW(loop.Poll(), std::bad_alloc);
  loop.Poll();
  EXPECT_EQ(after, 2);  // what was ready behind it still runs
}

// Waiting with nothing to do blocks once, for the whole wait: no wakeup to look at the clock.
TEST(EventLoop, RunUntilSleepsThroughAnIdleWait) {
  EventLoop loop(EventLoop::ClockMode::Real);
  // This thread's own count: the sanitizers' helper threads sleep and wake on their own. One
  // sleep, and perhaps one more from the system; a loop that checks the clock each second
  // sleeps three times.
  const auto switches = [] {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
  };
  const long before = switches();
  EXPECT_FALSE(loop.RunUntil([] { return false; }, Millis(2500)));
  EXPECT_LE(switches() - before, 2) << "voluntary context switches while idle";
  bool posted = false;
  loop.Post([&] { posted = true; });
  EXPECT_TRUE(loop.RunUntil([&] { return posted; }, Millis(1000)));
}

// A handler run by Poll may run a loop of its own (a modal dialog's): timers fire in it as they
// fall due, as anywhere else, and so do those that fell due in that Poll before the handler ran.
TEST(EventLoop, ALoopRunFromAPolledHandlerFiresItsTimers) {
  EventLoop loop(EventLoop::ClockMode::Real);
  struct Nested {
    const char* Name;
    std::function<bool(EventLoop&, const bool&)> Run;
  };
  const Nested runs[] = {
      {"RunUntil",
       [](EventLoop& l, const bool& d) { return l.RunUntil([&] { return d; }, Millis(2000)); }},
      {"RunFor",
       [](EventLoop& l, const bool& d) {
         l.RunFor(Millis(200));
         return d;
       }},
  };
  for (const bool dueBefore : {false, true})
    for (const Nested& run : runs) {
      bool fired = false, nested = false;
      TTimer timer;
      timer.SetInterval(10);
      timer.OnTimer = [&](TObject*) {
        fired = true;
        timer.SetEnabled(false);
      };
      const auto nest = [&] { nested = run.Run(loop, fired); };
      if (dueBefore) {
        // The timer's completion comes in this Poll, ahead of the handler posted last.
        loop.Post([&] {
          std::this_thread::sleep_for(Millis(30));
          loop.Post([&] { loop.Post(nest); });
        });
      } else {
        loop.Post(nest);
      }
      loop.Poll();
      EXPECT_TRUE(nested) << run.Name << (dueBefore ? ", the timer due before it" : "");
    }
}

}  // namespace
}  // namespace ravelin::test
