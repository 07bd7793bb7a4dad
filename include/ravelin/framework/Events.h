// Firing events safely. A handler may destroy the object whose event it serves (a component can be
// freed from inside one of its own events), so events are called through a copy, and code that has
// more to do after firing watches the object's lifetime token.
#pragma once

#include <memory>
#include <utility>

namespace ravelin {

template <class Fn, class... Args>
void FireEvent(const Fn& event, Args&&... args) {
  if (!event) return;
  Fn handler = event;
  handler(std::forward<Args>(args)...);
}

// Held by an object; Watch() gives a flag that turns false when the object is destroyed.
class TLifetime {
 public:
  TLifetime() : FAlive(std::make_shared<bool>(true)) {}
  ~TLifetime() { *FAlive = false; }
  TLifetime(const TLifetime&) = delete;
  TLifetime& operator=(const TLifetime&) = delete;
  std::shared_ptr<const bool> Watch() const { return FAlive; }

 private:
  std::shared_ptr<bool> FAlive;
};

}  // namespace ravelin
