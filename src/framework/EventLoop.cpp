#include "ravelin/framework/EventLoop.h"

#include <cstdio>
#include <exception>
#include <new>

#include "framework/EventLoopImpl.h"

namespace ravelin {

namespace {
thread_local EventLoop* tCurrent = nullptr;
}

EventLoop::EventLoop(ClockMode mode) : FImpl(std::make_unique<Impl>(mode)) {
  FPrevious = tCurrent;
  tCurrent = this;
}

EventLoop::~EventLoop() {
  if (tCurrent == this) tCurrent = FPrevious;
  FImpl->realTimers.clear();
  FImpl->virtualTimers.clear();
  FImpl->work.reset();
}

EventLoop& EventLoop::Current() {
  if (tCurrent != nullptr) return *tCurrent;
  // Created on first use and never destroyed: objects living in static storage may still
  // refer to it while the program shuts down.
  thread_local EventLoop* fallback = [] {
    auto* loop = new EventLoop(ClockMode::Real);
    tCurrent = loop->FPrevious;  // the fallback never shadows loops created later
    return loop;
  }();
  return *fallback;
}

EventLoop::ClockMode EventLoop::Mode() const {
  return FImpl->mode;
}

EventLoop::Millis EventLoop::Now() const {
  if (FImpl->mode == ClockMode::Virtual) return FImpl->virtualNow;
  return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - FImpl->start);
}

void EventLoop::Guard(const Task& fn) noexcept {
  try {
    fn();
  } catch (const std::bad_alloc&) {
    // Nothing sensible goes on without memory, and reporting it for every handler that fails
    // next would flood the terminal: the loop stops and whoever runs it gets the exception once.
    FImpl->outOfMemory = true;
    FImpl->io.stop();
  } catch (const std::exception& e) {
    ++FImpl->unhandled;
    std::fprintf(stderr, "ravelin: exception escaped an event handler: %s\n", e.what());
  } catch (...) {
    ++FImpl->unhandled;
    std::fprintf(stderr, "ravelin: exception escaped an event handler\n");
  }
}

std::size_t EventLoop::UnhandledExceptions() const {
  return FImpl->unhandled;
}

void EventLoop::ThrowIfOutOfMemory() {
  if (!FImpl->outOfMemory) return;
  FImpl->outOfMemory = false;
  throw std::bad_alloc();
}

namespace {
// A loop run from a handler that Poll runs (a modal dialog's) is a turn of its own: the timers
// the outer Poll put off for its next turn are due in it, and those that fall due while it runs
// fire at once rather than wait for the outer Poll to end.
struct NestedRun {
  explicit NestedRun(EventLoop::Impl& Loop) : loop(Loop), polling(Loop.polling) {
    if (!polling) return;
    loop.polling = false;
    for (EventLoop::Task& task : loop.deferred) asio::post(loop.io, std::move(task));
    loop.deferred.clear();
  }
  ~NestedRun() { loop.polling = polling; }
  NestedRun(const NestedRun&) = delete;
  NestedRun& operator=(const NestedRun&) = delete;
  EventLoop::Impl& loop;
  const bool polling;
};
}  // namespace

void EventLoop::Post(Task task) {
  asio::post(FImpl->io, [this, t = std::move(task)] { Guard(t); });
}

std::size_t EventLoop::Poll() {
  Impl& im = *FImpl;
  if (im.polling) return 0;  // a handler that polls gets nothing more than the outer Poll gives
  im.polling = true;
  im.pollStart = std::chrono::steady_clock::now();
  im.io.restart();
  std::size_t ran = 0;
  try {
    ran = im.io.poll();
  } catch (...) {
    im.polling = false;
    throw;
  }
  im.polling = false;
  for (Task& task : im.deferred) asio::post(im.io, std::move(task));
  im.deferred.clear();
  ThrowIfOutOfMemory();
  return ran;
}

std::size_t EventLoop::RunFor(Millis maxWait) {
  const NestedRun nested(*FImpl);
  FImpl->io.restart();
  const std::size_t ran = FImpl->io.run_for(maxWait);
  ThrowIfOutOfMemory();
  return ran;
}

void EventLoop::Run() {
  const NestedRun nested(*FImpl);
  FImpl->io.restart();
  FImpl->io.run();
  ThrowIfOutOfMemory();
}

void EventLoop::Stop() {
  FImpl->io.stop();
}

bool EventLoop::RunUntil(const std::function<bool()>& done, Millis timeout) {
  const NestedRun nested(*FImpl);
  asio::io_context& io = FImpl->io;
  io.restart();
  // Only a handler can change what done() reads, so the loop sleeps until one is ready. The
  // deadline is a handler too: a timed wait of Asio's own would wake every second to look at the
  // clock.
  const auto expired = std::make_shared<bool>(false);
  asio::steady_timer deadline(io, timeout);
  deadline.async_wait([expired](const asio::error_code& ec) {
    if (!ec) *expired = true;
  });
  while (!done()) {
    if (*expired) return false;
    io.run_one();
    ThrowIfOutOfMemory();
    if (io.stopped()) io.restart();
  }
  return true;
}

void EventLoop::Advance(Millis delta) {
  Impl& im = *FImpl;
  const Millis target = im.virtualNow + (delta.count() > 0 ? delta : Millis(0));
  Poll();
  while (!im.virtualTimers.empty() && im.virtualTimers.begin()->first.at <= target) {
    auto it = im.virtualTimers.begin();
    Task fire = std::move(it->second);
    im.virtualIndex.erase(it->first.id);
    if (it->first.at > im.virtualNow) im.virtualNow = it->first.at;
    im.virtualTimers.erase(it);
    Guard(fire);
    Poll();
  }
  im.virtualNow = target;
  Poll();
}

EventLoop::TimerId EventLoop::AddTimer(Millis delay, Task fire) {
  Impl& im = *FImpl;
  const TimerId id = im.nextTimer++;
  if (delay.count() < 0) delay = Millis(0);
  if (im.mode == ClockMode::Virtual) {
    Impl::Due due{im.virtualNow + delay, id};
    im.virtualTimers.emplace(due, std::move(fire));
    im.virtualIndex.emplace(id, due);
    return id;
  }
  auto timer = std::make_unique<asio::steady_timer>(im.io, delay);
  timer->async_wait([this, id, f = std::move(fire)](const asio::error_code& ec) mutable {
    if (ec) return;
    Impl& loop = *FImpl;
    auto found = loop.realTimers.find(id);
    if (found == loop.realTimers.end()) return;
    if (loop.polling && found->second->expiry() > loop.pollStart) {
      // Fell due during this Poll: it runs on the next turn, still cancellable until then.
      loop.deferred.push_back([this, id, f = std::move(f)] {
        auto again = FImpl->realTimers.find(id);
        if (again == FImpl->realTimers.end()) return;
        auto keep = std::move(again->second);
        FImpl->realTimers.erase(again);
        Guard(f);
      });
      return;
    }
    // Keep the timer object alive until this handler returns: it is being executed.
    auto keep = std::move(found->second);
    loop.realTimers.erase(found);
    Guard(f);
  });
  im.realTimers.emplace(id, std::move(timer));
  return id;
}

void EventLoop::CancelTimer(TimerId id) {
  Impl& im = *FImpl;
  if (auto it = im.virtualIndex.find(id); it != im.virtualIndex.end()) {
    im.virtualTimers.erase(it->second);
    im.virtualIndex.erase(it);
  }
  if (auto it = im.realTimers.find(id); it != im.realTimers.end()) {
    it->second->cancel();
    im.realTimers.erase(it);
  }
}

std::size_t EventLoop::PendingTimers() const {
  return FImpl->virtualTimers.size() + FImpl->realTimers.size();
}

}  // namespace ravelin
