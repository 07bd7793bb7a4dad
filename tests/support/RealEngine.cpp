/*
 * Connects tests to engine processes that are already running and lets a test kill and restart
 * them. SetUp reads the engine list from the fixture's folder, Open connects a link to one entry,
 * and KillEngine notes its victim in killed so that TearDown can bring it back for later tests.
 * The RecordedLink queries work on text lines of the form "Name(arguments)".
 */
#include "RealEngine.h"

#include <signal.h>
#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ravelin::test {

std::vector<std::string> RecordedLink::Named(const std::string& name) const {
  std::vector<std::string> out;
  // The parenthesis is part of the prefix, so asking for OnConnect does not also return
  // OnConnectExt lines.
  const std::string head = name + "(";
  for (const std::string& line : events)
    if (line.rfind(head, 0) == 0) out.push_back(line);
  return out;
}

std::vector<std::string> RecordedLink::Args(const std::string& name, std::size_t count) const {
  const std::vector<std::string> lines = Named(name);
  if (lines.empty()) return {};
  // Between "Name(" and the closing ")".
  std::string rest = lines.front().substr(name.size() + 1);
  rest.pop_back();
  std::vector<std::string> args;
  // One piece is left for the remainder: "1,a,b,c" with count 3 gives "1", "a" and "b,c". An event
  // without arguments gives one empty string, not an empty vector.
  while (args.size() + 1 < count) {
    const std::size_t comma = rest.find(',');
    if (comma == std::string::npos) break;
    args.push_back(rest.substr(0, comma));
    rest.erase(0, comma + 1);
  }
  args.push_back(rest);
  return args;
}

std::string RecordedLink::Trail() const {
  std::string out;
  for (const std::string& line : events) out += "\n  " + line;
  return out;
}

void RealEngineFixture::SetUp() {
  const char* folder = std::getenv("RAVELIN_E2E_DIR");
  ASSERT_NE(folder, nullptr) << "RAVELIN_E2E_DIR is not set: run these tests through ctest, whose "
                                "fixture starts the engines";
  dir = folder;
  std::ifstream list(dir + "/ports");
  RealEngine engine;
  while (list >> engine.Port >> engine.Call) engines.push_back(engine);
  // A missing ports file ends up here too, as a list of zero engines.
  ASSERT_GE(engines.size(), EnginesNeeded())
      << "too few engines listed in " << dir << "/ports: did the fixture's start fail?";
}

void RealEngineFixture::Open(TL2& link, const RealEngine& engine, const std::string& call) {
  link.SetAddress("127.0.0.1");
  link.SetPort(engine.Port);
  link.SetCallSign(call);
  link.SetActive(true);
  // A non-zero major version is the sign that the engine has answered, so link should not have
  // received a version before.
  ASSERT_TRUE(WaitFor([&] { return link.VersionHigh() != 0; }, 5s))
      << "no answer from the engine on port " << engine.Port << " (its log: " << dir << "/engine-"
      << engine.Port << ".log)";
}

bool RealEngineFixture::KillEngine(const RealEngine& engine) {
  std::ifstream pids(dir + "/pids");
  const std::string role = "engine:" + std::to_string(engine.Port);
  std::string line;
  while (std::getline(pids, line)) {
    std::istringstream fields(line);
    long pid = 0;
    std::string program, what;
    // The pid check matters because kill() treats 0 and negative numbers as process groups, and 1
    // is the init process.
    if (!(fields >> pid >> program >> what) || what != role || pid <= 1) continue;
    if (::kill(static_cast<pid_t>(pid), SIGKILL) == 0) {
      killed.push_back(engine);
      return true;
    }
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
  if (status != 0) return false;
  // Done only after a successful start, so a failed restart stays listed and TearDown tries it
  // again.
  std::erase_if(killed, [&](const RealEngine& e) { return e.Port == engine.Port; });
  return true;
}

void RealEngineFixture::TearDown() {
  LoopFixture::TearDown();
  // RestartEngine erases from killed, so the loop has to run over a copy.
  const std::vector<RealEngine> down = killed;
  for (const RealEngine& engine : down) RestartEngine(engine);
}

}  // namespace ravelin::test
