// Base fixture for tests against real Dire Wolf engines on loopback. The CTest fixture that starts
// them (scripts/direwolf.sh) names its folder in RAVELIN_E2E_DIR; the folder's "ports" file lists
// the engines, one "PORT MYCALL" line each. The loop runs in real time: the engines do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "LoopFixture.h"
#include "ravelin/AGWL2.h"

namespace ravelin::test {

struct RealEngine {
  std::uint32_t Port = 0;
  std::string Call;  // the engine's own callsign
};

class RealEngineFixture : public LoopFixture {
 protected:
  RealEngineFixture() : LoopFixture(EventLoop::ClockMode::Real) {}

  // Reads the engines; fails the test when fewer than count were started.
  void SetUp() override;
  virtual std::size_t EnginesNeeded() const { return 1; }

  // Points link at engine under callsign call, connects, and waits until the connection is up.
  void Open(TL2& link, const RealEngine& engine, const std::string& call);

  // Ends an idle engine the way a crash would (SIGKILL, by the process id the fixture recorded),
  // and starts it again on the same port and callsign; the fixture's stop then ends the new one.
  // Both return false, with the reason in the test's output, when that could not be done.
  bool KillEngine(const RealEngine& engine);
  bool RestartEngine(const RealEngine& engine);

  std::string dir;  // the fixture's folder

  std::vector<RealEngine> engines;
};

}  // namespace ravelin::test
