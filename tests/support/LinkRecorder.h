// Records every event a link fires, in order, so a test can wait for one and look at its values.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ravelin/AGWL2.h"

namespace ravelin::test {

// One fired event. Name is the event member ("OnConnect", "OnData", ...); the other fields hold
// the arguments the event has, in these common slots, and stay empty or 0 otherwise.
struct LinkEvent {
  // Every member has an initializer, so designated initializers may name only some of them.
  std::string Name{};
  std::uint32_t Port = 0;
  std::string From{}, To{}, Via{}, Type{}, Pid{};
  std::uint8_t PidByte = 0;
  char Kind = 0;               // OnRead
  std::uint32_t A = 0, B = 0;  // OnVersion (high, low), OnPortFrames (frames), OnIFrame (NR, NS)
  std::uint32_t Len = 0;       // OnIFrame, OnUIFrame
  std::string Text{};          // message, data or information
};

class LinkRecorder {
 public:
  // Attaches to every event of link except OnCreate and OnDestroy; the recorder must outlive
  // the link's use of them.
  explicit LinkRecorder(TL2& link);

  const std::vector<LinkEvent>& Events() const { return FEvents; }
  void Clear() { FEvents.clear(); }
  // Events of that name, in order.
  std::vector<LinkEvent> Named(const std::string& name) const;
  bool Has(const std::string& name) const;
  // The first event of that name that also satisfies match (a copy: later events may move it).
  std::optional<LinkEvent> Find(const std::string& name,
                                const std::function<bool(const LinkEvent&)>& match = {}) const;
  // Event names in order, joined by spaces, OnRead left out (for failure messages).
  std::string Names() const;

 private:
  void Add(LinkEvent event) { FEvents.push_back(std::move(event)); }
  std::vector<LinkEvent> FEvents;
};

// Whether a link turns one frame of this kind and data into the named event; tried on a link of its
// own, with no engine. Tests whose frames the link does not dispatch yet skip on it.
bool LinkFires(char kind, const std::string& data, const std::string& event);

}  // namespace ravelin::test
