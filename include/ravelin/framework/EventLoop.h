// The event loop every framework object runs on.
//
// Single-threaded contract: a loop, and every timer, socket and package object that uses it, belong
// to the one thread that runs the loop. Handlers run one at a time, to completion, on that thread;
// nothing in the framework or the package takes a lock.
//
// Two clocks: in Real mode timers follow the steady clock. In Virtual mode (tests) the clock moves
// only when Advance() is called, and the timers that fall due fire then, in order of their due
// time; sockets stay real in both modes, so a test can talk to a loopback engine while it steers
// time.
//
// No exception leaves a handler into the loop: the loop catches what a handler lets through,
// reports it on standard error and counts it, so tests can require that nothing got that far.
// Running out of memory is the exception: a std::bad_alloc from a handler stops the loop, and the
// call that runs it (Poll, RunFor, Run, RunUntil, Advance) throws it once, so the program can
// report it and end instead of failing handler after handler.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace ravelin {

class EventLoop {
 public:
  enum class ClockMode { Real, Virtual };
  using Millis = std::chrono::milliseconds;
  using Task = std::function<void()>;
  using TimerId = std::uint64_t;

  explicit EventLoop(ClockMode mode = ClockMode::Real);
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // The innermost loop constructed on this thread and still alive; a default real-time loop when
  // there is none. Timers and sockets bind to the current loop when they are created.
  static EventLoop& Current();

  ClockMode Mode() const;
  // Milliseconds since the loop was created, on the loop's clock.
  Millis Now() const;

  void Post(Task task);
  // Runs every handler that is ready now, without waiting; returns how many ran.
  std::size_t Poll();
  // Waits up to maxWait (real time) for handlers and runs those that are ready.
  std::size_t RunFor(Millis maxWait);
  // Runs until Stop() is called.
  void Run();
  void Stop();
  // Runs handlers until done() holds or timeout (real time) passes; returns done(). done() is
  // checked after each handler, and the loop sleeps in between, so it must read only what
  // handlers change. Tests use it as their watchdog: a missing reply fails the test instead of
  // hanging it.
  bool RunUntil(const std::function<bool()>& done, Millis timeout);
  // Virtual mode only: moves the clock forward by delta, firing due timers in order and running
  // ready socket handlers between them.
  void Advance(Millis delta);

  // One-shot timers for TTimer; fire is called on the loop thread once the delay has passed.
  TimerId AddTimer(Millis delay, Task fire);
  void CancelTimer(TimerId id);
  std::size_t PendingTimers() const;

  // Exceptions that escaped a handler (each already reported on standard error).
  std::size_t UnhandledExceptions() const;
  // Runs fn, catching and reporting whatever it throws (std::bad_alloc: see above); the framework
  // wraps every handler in it.
  void Guard(const Task& fn) noexcept;

  struct Impl;
  Impl& Internals() { return *FImpl; }

 private:
  void ThrowIfOutOfMemory();

  std::unique_ptr<Impl> FImpl;
  EventLoop* FPrevious = nullptr;
};

}  // namespace ravelin
