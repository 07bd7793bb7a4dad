#include "RealEngine.h"

#include <cstdlib>
#include <fstream>

namespace ravelin::test {

std::vector<std::string> RecordedLink::Named(const std::string& name) const {
  std::vector<std::string> out;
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
  ASSERT_GE(engines.size(), EnginesNeeded())
      << "too few engines listed in " << dir << "/ports: did the fixture's start fail?";
}

void RealEngineFixture::Open(TL2& link, const RealEngine& engine, const std::string& call) {
  link.SetAddress("127.0.0.1");
  link.SetPort(engine.Port);
  link.SetCallSign(call);
  link.SetActive(true);
  ASSERT_TRUE(WaitFor([&] { return link.VersionHigh() != 0; }, 5s))
      << "no answer from the engine on port " << engine.Port << " (its log: " << dir << "/engine-"
      << engine.Port << ".log)";
}

}  // namespace ravelin::test
