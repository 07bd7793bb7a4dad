// The facade against one real Dire Wolf engine: activation, registration, and its own unproto
// frame coming back through the monitor, decoded.
#include <gtest/gtest.h>

#include "RealEngine.h"
#include "ravelin/AGWAPI.h"

namespace ravelin::test {
namespace {

// Drives a single facade through a whole session: switches set, activation, one frame sent,
// deactivation. Callbacks append what the facade reports to local lists, and WaitFor holds the
// test until the awaited entries arrive. The frame is sent once the port count is known, since it
// names port 1.
constexpr const char* kCall = "N0CALL-4";  // our station, not the engine's callsign

class FacadeOnEngine : public RealEngineFixture {
 protected:
  void SetUp() override {
    RealEngineFixture::SetUp();
    api.Address = "127.0.0.1";
    api.Port = static_cast<std::int32_t>(engines[0].Port);
    api.SetCallSign(kCall);
  }
  TAGWAPI api;
};

TEST_F(FacadeOnEngine, ActivatesRegistersAndDecodesItsOwnUnproto) {
  std::vector<bool> ready;
  std::vector<std::pair<std::string, bool>> registered;
  struct Heard {
    std::int32_t port = -1;
    std::string from, to, via, type, pid, info;
  };
  std::vector<Heard> heard;
  int monitored = 0;
  api.OnReady = [&](bool up) { ready.push_back(up); };
  api.OnRegister = [&](const std::string& call, bool ok) { registered.emplace_back(call, ok); };
  api.OnMonitor = [&](std::int32_t, const std::string&, const std::string&, std::int32_t,
                      const std::string&) { ++monitored; };
  api.OnMonitorData = [&](std::int32_t port, const std::string& from, const std::string& to,
                          const std::string& via, const std::string& type, const std::string& pid,
                          std::int32_t, std::int32_t, const std::string& info) {
    heard.push_back({port, from, to, via, type, pid, info});
  };
  // Both switches are set while the facade is still inactive, so the registration answer awaited
  // below shows that the setting reached the engine after activation.
  api.SetRegister(true);
  api.SetMonitor(true);
  api.SetActive(true);
  ASSERT_TRUE(WaitFor([&] { return !ready.empty() && !registered.empty(); }));
  EXPECT_EQ(ready, std::vector<bool>{true});
  EXPECT_EQ(api.AGWVersion(), "2005.127");
  EXPECT_EQ(registered, (std::vector<std::pair<std::string, bool>>{{kCall, true}}));
  ASSERT_TRUE(WaitFor([&] { return api.PortMax() == 1; }));

  ASSERT_TRUE(api.SendUnproto(1, 240, kCall, "CQ", "", "hello world"));
  // The send returning true says nothing about the echo, which arrives later through
  // OnMonitorData.
  ASSERT_TRUE(WaitFor([&] { return !heard.empty(); }, 10s));
  EXPECT_GE(monitored, 1);
  const Heard& h = heard.front();
  EXPECT_EQ(h.from, kCall);
  EXPECT_EQ(h.to, "CQ");
  EXPECT_EQ(h.via, "");
  EXPECT_EQ(h.type, "UI");
  EXPECT_EQ(h.pid, "F0");
  // Compares just the 11 characters that were sent, so a line end added after the text does not
  // matter.
  EXPECT_EQ(h.info.substr(0, 11), "hello world");

  api.SetActive(false);
  EXPECT_FALSE(api.Active());
  // Checked without a wait: OnReady(false) has to be raised before SetActive returns.
  EXPECT_EQ(ready, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace ravelin::test
