// Base fixture for tests against real Dire Wolf engines on loopback. The CTest fixture that starts
// them (scripts/direwolf.sh) names its folder in RAVELIN_E2E_DIR; the folder's "ports" file lists
// the engines, one "PORT MYCALL" line each. The loop runs in real time: the engines do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "LinkEvents.h"
#include "LoopFixture.h"
#include "ravelin/AGWL2.h"

namespace ravelin::test {

struct RealEngine {
  std::uint32_t Port = 0;
  std::string Call;  // the engine's own callsign
};

// A link with every event recorded (see LinkEvents.h for the lines).
struct RecordedLink {
  RecordedLink() { RecordLinkEvents(link, events); }
  RecordedLink(const RecordedLink&) = delete;
  RecordedLink& operator=(const RecordedLink&) = delete;

  // The recorded lines of the events called name, in order.
  std::vector<std::string> Named(const std::string& name) const;
  bool Has(const std::string& name) const { return !Named(name).empty(); }
  // The arguments of the first event called name, split at commas into at most count pieces
  // (the last one keeps its commas); empty when there was none.
  std::vector<std::string> Args(const std::string& name, std::size_t count) const;
  // Every line, one a line, for failure messages.
  std::string Trail() const;

  TL2 link;
  std::vector<std::string> events;
};

class RealEngineFixture : public LoopFixture {
 protected:
  RealEngineFixture() : LoopFixture(EventLoop::ClockMode::Real) {}

  // Reads the engines; fails the test when fewer than EnginesNeeded() were started.
  void SetUp() override;
  // Starts again an engine that a test killed and left down, for the tests after it.
  void TearDown() override;
  virtual std::size_t EnginesNeeded() const { return 1; }

  // Points link at engine under callsign call, connects, and waits for the engine's answer to the
  // version request the link sends on connecting.
  void Open(TL2& link, const RealEngine& engine, const std::string& call);

  // Ends an idle engine the way a crash would (SIGKILL, by the process id the fixture recorded),
  // and starts it again on the same port and callsign; the fixture's stop then ends the new one.
  // Both return false, with the reason in the test's output, when that could not be done.
  bool KillEngine(const RealEngine& engine);
  bool RestartEngine(const RealEngine& engine);

  std::vector<RealEngine> engines;
  std::string dir;                 // where the engines' configurations and logs are
  std::vector<RealEngine> killed;  // and not started again yet
};

}  // namespace ravelin::test
