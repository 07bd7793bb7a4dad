// Firing events safely. A handler may destroy the object whose event it serves (a component can be
// freed from inside one of its own events), so nothing of that object may be touched after the call
// unless it is known to be alive, and the handler itself must outlive its own call.
#pragma once

#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace ravelin {

// Held by an object; Watch() gives a flag that turns false when the object is destroyed, and a
// TScope on the stack learns the same without any reference counting.
class TLifetime {
 public:
  // Marks a stack frame that runs on behalf of the holder: Alive() turns false once the holder is
  // destroyed, by whatever the frame called. Scopes nest, strictly.
  class TScope {
   public:
    explicit TScope(TLifetime& Lifetime) noexcept : FLifetime(&Lifetime), FOuter(Lifetime.FScopes) {
      Lifetime.FScopes = this;
    }
    ~TScope() {
      if (FLifetime) FLifetime->FScopes = FOuter;
    }
    TScope(const TScope&) = delete;
    TScope& operator=(const TScope&) = delete;
    bool Alive() const noexcept { return FLifetime != nullptr; }

   private:
    friend class TLifetime;
    TLifetime* FLifetime;
    TScope* FOuter;
  };

  TLifetime() : FAlive(std::make_shared<bool>(true)) {}
  ~TLifetime() {
    for (TScope* scope = FScopes; scope != nullptr; scope = scope->FOuter)
      scope->FLifetime = nullptr;
    *FAlive = false;
  }
  TLifetime(const TLifetime&) = delete;
  TLifetime& operator=(const TLifetime&) = delete;
  std::shared_ptr<const bool> Watch() const { return FAlive; }

 private:
  std::shared_ptr<bool> FAlive;
  TScope* FScopes = nullptr;
};

namespace detail {
// Takes an event's place while its handler runs from the firing frame, and calls that handler: the
// event still tests true, fires and can be replaced as usual.
template <class Fn>
struct TStandIn {
  Fn* Running;
  template <class... Args>
  decltype(auto) operator()(Args&&... args) const {
    return (*Running)(std::forward<Args>(args)...);
  }
};
}  // namespace detail

// Fires an event of the object whose lifetime Alive watches; false when a handler destroyed that
// object. The handler is moved to this frame for its call (no copy, so nothing is allocated), so it
// lives on whatever it destroys; it goes back to the event afterwards unless the event was assigned
// meanwhile or the object is gone. A copy of the event taken while it runs is good for that call
// only. Inline: on the receive path this is most of what an event costs.
template <class Fn, class... Args>
[[gnu::always_inline]] inline bool FireEvent(TLifetime::TScope& Alive, Fn& event, Args&&... args) {
  if (!event) return Alive.Alive();
  using TStandIn = detail::TStandIn<Fn>;
  struct Firing {
    TLifetime::TScope& alive;
    Fn& event;
    Fn running;
    // The event is rebuilt in place rather than assigned or swapped: a swap would read back at
    // once what was just written, which stalls the processor on every event. A moved-from
    // function may still hold a copy of its target (small targets are copied by some libraries),
    // so it is destroyed first; the stand-in needs no destructor, being trivial and held in place.
    static_assert(std::is_trivially_destructible_v<TStandIn>);
    [[gnu::always_inline]] Firing(TLifetime::TScope& a, Fn& e)
        : alive(a), event(e), running(std::move(e)) {
      event.~Fn();
      ::new (static_cast<void*>(&event)) Fn(TStandIn{&running});
    }
    // Both inline as the whole of FireEvent is, whatever else the caller holds.
    [[gnu::always_inline]] ~Firing() {
      if (!alive.Alive()) return;
      const TStandIn* standIn = event.template target<TStandIn>();
      if (standIn == nullptr || standIn->Running != &running) return;
      ::new (static_cast<void*>(&event)) Fn(std::move(running));
    }
  } firing(Alive, event);
  firing.running(std::forward<Args>(args)...);
  return Alive.Alive();
}

// A handler that calls a member function of an object: what an owner gives the events of the
// objects it holds. Two words and trivially copyable, so a firing calls a copy of it, which nothing
// the call does can destroy, and it needs none of the moving a handler with state of its own needs.
template <class Fn>
class TMethod;
template <class R, class... Args>
class TMethod<std::function<R(Args...)>> {
 public:
  template <auto Method, class C>
  static TMethod Of(C* Object) noexcept {
    return TMethod(Object, [](void* object, Args... args) -> R {
      return (static_cast<C*>(object)->*Method)(std::forward<Args>(args)...);
    });
  }
  R operator()(Args... args) const { return FCode(FObject, std::forward<Args>(args)...); }

 private:
  TMethod(void* object, R (*code)(void*, Args...)) noexcept : FObject(object), FCode(code) {}
  void* FObject;
  R (*FCode)(void*, Args...);
};

// FireEvent for an event that mostly holds a TMethod. While MaybeMethod is true the event is looked
// at first: a TMethod is called through a copy. Once it holds anything else MaybeMethod turns false
// and the event is fired as any other from then on, so other handlers pay for the look only once.
template <class Fn, class... Args>
[[gnu::always_inline]] inline bool FireMethodEvent(TLifetime::TScope& Alive, bool& MaybeMethod,
                                                   Fn& event, Args&&... args) {
  if (!event) return Alive.Alive();
  if (MaybeMethod) {
    if (const auto* method = event.template target<TMethod<Fn>>()) {
      const TMethod<Fn> call = *method;
      call(std::forward<Args>(args)...);
      return Alive.Alive();
    }
    MaybeMethod = false;
  }
  return FireEvent(Alive, event, std::forward<Args>(args)...);
}

// The same for an object that Owner belongs to.
template <class Fn, class... Args>
[[gnu::always_inline]] inline bool FireEvent(TLifetime& Owner, Fn& event, Args&&... args) {
  if (!event) return true;
  TLifetime::TScope alive(Owner);
  return FireEvent(alive, event, std::forward<Args>(args)...);
}

// For objects without a lifetime token: the handler is called through a copy, which outlives
// whatever it destroys.
template <class Fn, class... Args>
void FireEvent(const Fn& event, Args&&... args) {
  if (!event) return;
  Fn handler = event;
  handler(std::forward<Args>(args)...);
}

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
