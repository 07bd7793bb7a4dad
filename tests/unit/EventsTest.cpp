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

// Fires the owner's event; a handler may throw, and may free the owner. True when the owner lives.
template <class T>
bool TickAndSurvive(std::unique_ptr<T>& owner, int n) {
  try {
    return owner->Tick(n);
  } catch (const std::runtime_error&) {
    return owner != nullptr;
  }
}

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
    const bool alive = TickAndSurvive(owner, 1);
    EXPECT_EQ(log, c.first) << c.what;
    EXPECT_EQ(alive, c.survives) << c.what;
    EXPECT_EQ(owner != nullptr, c.survives) << c.what;
    if (owner) TickAndSurvive(owner, 2);
    EXPECT_EQ(log, c.second) << c.what;
  }
}

// An owner whose event mostly holds a bound member function, as the facade's link does.
struct MethodOwner {
  std::function<void(int)> OnTick;
  bool MaybeMethod = true;
  TLifetime Lifetime;  // declared last, so destroyed first
  bool Tick(int n) {
    TLifetime::TScope alive(Lifetime);
    return FireMethodEvent(alive, MaybeMethod, OnTick, n);
  }
};

struct Listener {
  std::unique_ptr<MethodOwner>& owner;
  std::string log;
  std::function<void(Listener&, int)> act;
  void OnTick(int n) { act(*this, n); }
};

TEST(FireMethodEvent, MethodHandlerMayChangeItsEventOrFreeItsOwner) {
  // As above, for a handler bound to a listener's member function; the last column says whether
  // the owner still looks for a bound handler after the second tick.
  const struct {
    const char* what;
    std::function<void(Listener&, int)> act;
    std::string first;
    bool survives;
    std::string second;
    bool stillLooks;
  } cases[] = {
      {"stays assigned", [](Listener& l, int n) { l.log += std::to_string(n); }, "1", true, "12",
       true},
      {"frees the owner, then reads the listener",
       [](Listener& l, int n) {
         l.owner.reset();
         l.log += "freed" + std::to_string(n);
       },
       "freed1", false, "freed1", true},
      {"clears its own event",
       [](Listener& l, int) {
         l.owner->OnTick = nullptr;
         l.log += "once";
       },
       "once", true, "once", true},
      {"replaces itself with a lambda",
       [](Listener& l, int) {
         l.owner->OnTick = [&l](int n) { l.log += "new" + std::to_string(n); };
         l.log += "old";
       },
       "old", true, "oldnew2", false},
      {"fires its own event again",
       [](Listener& l, int n) {
         l.log += std::to_string(n);
         if (n == 1 && l.owner->OnTick) l.owner->Tick(10);
       },
       "110", true, "1102", true},
      {"throws",
       [](Listener& l, int n) {
         l.log += std::to_string(n);
         throw std::runtime_error("handler");
       },
       "1", true, "12", true},
  };
  for (const auto& c : cases) {
    auto owner = std::make_unique<MethodOwner>();
    Listener listener{owner, "", c.act};
    owner->OnTick = TMethod<std::function<void(int)>>::Of<&Listener::OnTick>(&listener);
    const bool alive = TickAndSurvive(owner, 1);
    EXPECT_EQ(listener.log, c.first) << c.what;
    EXPECT_EQ(alive, c.survives) << c.what;
    EXPECT_EQ(owner != nullptr, c.survives) << c.what;
    if (owner) {
      TickAndSurvive(owner, 2);
      EXPECT_EQ(owner->MaybeMethod, c.stillLooks) << c.what;
    }
    EXPECT_EQ(listener.log, c.second) << c.what;
  }
}

}  // namespace
}  // namespace ravelin::test
