// Firing an event: what a handler may do to its own event and to the event's owner while it runs.
#include "ravelin/framework/Events.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace ravelin::test {
namespace {

struct Owner {
  std::function<void(int)> OnTick;
  TLifetime Lifetime;  // declared last, so destroyed first
  bool Tick(int n) { return FireEvent(Lifetime, OnTick, n); }
};

TEST(FireEvent, HandlerMayChangeItsEventOrFreeItsOwner) {
  // Each row gives the owner a handler that does something to the event or its owner while it
  // runs, and says what the handler recorded, whether the owner survived, and what a second tick
  // records after the first (nothing when the owner is gone or the event empty).
  const struct {
    const char* what;
    std::function<void(std::unique_ptr<Owner>&, std::string&)> arm;
    std::string first;
    bool survives;
    std::string second;
  } cases[] = {
      {"plain handler stays assigned",
       [](auto& o, std::string& log) { o->OnTick = [&log](int n) { log += std::to_string(n); }; },
       "1", true, "12"},
      {"frees the owner, then reads its small captures",
       [](auto& o, std::string& log) {
         o->OnTick = [&o, &log](int n) {
           o.reset();
           log += "freed" + std::to_string(n);
         };
       },
       "freed1", false, "freed1"},
      {"frees the owner, then reads captures kept outside the event",
       [](auto& o, std::string& log) {
         o->OnTick = [&o, &log, tag = std::string(40, 't')](int) {
           o.reset();
           log += tag.substr(0, 3);
         };
       },
       "ttt", false, "ttt"},
      {"clears its own event",
       [](auto& o, std::string& log) {
         o->OnTick = [&o, &log](int) {
           o->OnTick = nullptr;
           log += "once";
         };
       },
       "once", true, "once"},
      {"replaces itself",
       [](auto& o, std::string& log) {
         o->OnTick = [&o, &log](int) {
           o->OnTick = [&log](int n) { log += "new" + std::to_string(n); };
           log += "old";
         };
       },
       "old", true, "oldnew2"},
      {"fires its own event again",
       [](auto& o, std::string& log) {
         o->OnTick = [&o, &log](int n) {
           log += std::to_string(n);
           if (n == 1 && o->OnTick) o->Tick(10);
         };
       },
       "110", true, "1102"},
      {"throws",
       [](auto& o, std::string& log) {
         o->OnTick = [&log](int n) {
           log += std::to_string(n);
           throw std::runtime_error("handler");
         };
       },
       "1", true, "12"},
  };
  for (const auto& c : cases) {
    auto owner = std::make_unique<Owner>();
    std::string log;
    c.arm(owner, log);
    bool alive = false;
    try {
      alive = owner->Tick(1);
    } catch (const std::runtime_error&) {
      alive = owner != nullptr;
    }
    EXPECT_EQ(log, c.first) << c.what;
    EXPECT_EQ(alive, c.survives) << c.what;
    EXPECT_EQ(owner != nullptr, c.survives) << c.what;
    if (owner) {
      try {
        owner->Tick(2);
      } catch (const std::runtime_error&) {
      }
    }
    EXPECT_EQ(log, c.second) << c.what;
  }
}

}  // namespace
}  // namespace ravelin::test
