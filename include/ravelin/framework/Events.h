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

// A plain, non-owning reference to an object that may be destroyed first (T offers Watch(), the
// token of its TLifetime). Get() reads null from then on, so a holder never reaches a dead object.
template <class T>
class TWatchedRef {
 public:
  TWatchedRef() = default;
  TWatchedRef(T* object) : FObject(object), FAlive(object ? object->Watch() : nullptr) {}
  T* Get() const { return FAlive && *FAlive ? FObject : nullptr; }

 private:
  T* FObject = nullptr;
  std::shared_ptr<const bool> FAlive;
};

}  // namespace ravelin
