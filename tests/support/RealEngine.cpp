#include "RealEngine.h"

#include <signal.h>
#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ravelin::test {

void RealEngineFixture::SetUp() {
  const char* dir = std::getenv("RAVELIN_E2E_DIR");
  ASSERT_NE(dir, nullptr) << "RAVELIN_E2E_DIR is not set: run these tests through ctest, whose "
                             "fixture starts the engines";
  this->dir = dir;
  std::ifstream list(this->dir + "/ports");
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

bool RealEngineFixture::KillEngine(const RealEngine& engine) {
  std::ifstream pids(dir + "/pids");
  const std::string role = "engine:" + std::to_string(engine.Port);
  std::string line;
  while (std::getline(pids, line)) {
    std::istringstream fields(line);
    long pid = 0;
    std::string program, what;
    if (!(fields >> pid >> program >> what) || what != role || pid <= 1) continue;
    if (::kill(static_cast<pid_t>(pid), SIGKILL) == 0) return true;
    ADD_FAILURE() << "could not kill the engine " << pid;
    return false;
  }
  ADD_FAILURE() << "no " << role << " in " << dir << "/pids";
  return false;
}

bool RealEngineFixture::RestartEngine(const RealEngine& engine) {
  // The same script as the fixture, into the same folder: it records the new process for the
  // fixture's stop.
  const std::string command = std::string("'") + RAVELIN_DIREWOLF_SH + "' start-idle '" + dir +
                              "' " + std::to_string(engine.Port) + " '" + engine.Call +
                              "' >/dev/null";
  const int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << command;
  return status == 0;
}

}  // namespace ravelin::test
