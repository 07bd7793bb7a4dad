#include "RealEngine.h"

#include <cstdlib>
#include <fstream>

namespace ravelin::test {

void RealEngineFixture::SetUp() {
  const char* dir = std::getenv("RAVELIN_E2E_DIR");
  ASSERT_NE(dir, nullptr) << "RAVELIN_E2E_DIR is not set: run these tests through ctest, whose "
                             "fixture starts the engines";
  std::ifstream list(std::string(dir) + "/ports");
  RealEngine engine;
  while (list >> engine.Port >> engine.Call) engines.push_back(engine);
  ASSERT_GE(engines.size(), EnginesNeeded())
      << "no engines listed in " << dir << "/ports: did the fixture's start fail?";
}

void RealEngineFixture::Open(TL2& link, const RealEngine& engine, const std::string& call) {
  link.SetAddress("127.0.0.1");
  link.SetPort(engine.Port);
  link.SetCallSign(call);
  link.SetActive(true);
  ASSERT_TRUE(WaitFor([&] { return link.Active(); }, 5s))
      << "no connection to the engine on port " << engine.Port;
}

}  // namespace ravelin::test
