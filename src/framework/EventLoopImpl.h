// Framework-internal view of the loop: only the framework layer touches Asio.
#pragma once

#include <asio.hpp>
#include <map>
#include <unordered_map>
#include <vector>

#include "ravelin/framework/EventLoop.h"

namespace ravelin {

struct EventLoop::Impl {
  explicit Impl(ClockMode m) : mode(m), work(asio::make_work_guard(io)) {}

  ClockMode mode;
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  Millis virtualNow{0};
  std::size_t unhandled = 0;
  bool outOfMemory = false;  // a handler ran out of memory; the next run call throws
  TimerId nextTimer = 1;

  // While Poll runs: its start, and the real timers that fell due after it (run by the next
  // turn of the loop, so that a timer always due cannot keep one Poll going forever).
  bool polling = false;
  std::chrono::steady_clock::time_point pollStart{};
  std::vector<Task> deferred;

  // Real mode: one steady_timer per pending timer.
  std::unordered_map<TimerId, std::unique_ptr<asio::steady_timer>> realTimers;
  // Virtual mode: due time and creation order decide the firing order.
  struct Due {
    Millis at;
    TimerId id;
    bool operator<(const Due& o) const { return at != o.at ? at < o.at : id < o.id; }
  };
  std::map<Due, Task> virtualTimers;
  std::unordered_map<TimerId, Due> virtualIndex;
};

}  // namespace ravelin
