// A real engine that dies under its clients and comes back on the same port.
#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>

#include "ChildProcess.h"
#include "RealEngine.h"
#include "TempLog.h"
#include "ravelin/AGWAPI.h"

namespace ravelin::test {
namespace {

constexpr const char* kCall = "N0CALL-4";  // our station, not the engine's callsign

using EngineRestart = RealEngineFixture;

// The link on its own has no retry: it reports the loss, reports a refused Open while the engine
// is gone, and works again after an Open once the engine is back.
TEST_F(EngineRestart, LinkReportsTheLossAndWorksAfterANewOpen) {
  RecordedLink station;
  TL2& link = station.link;
  // The recorder leaves the connection's own events alone.
  link.OnAGWDown = [&](TObject*) { station.events.push_back("AGWDown()"); };
  link.OnAGWError = [&](TObject*) { station.events.push_back("AGWError()"); };
  Open(link, engines[0], kCall);

  ASSERT_TRUE(KillEngine(engines[0]));
  // A close, or a reset when the kernel still held bytes the engine had not read.
  ASSERT_TRUE(WaitFor([&] { return station.Has("AGWDown") || station.Has("AGWError"); }))
      << station.Trail();
  EXPECT_FALSE(link.Active());

  station.events.clear();
  link.SetActive(true);
  ASSERT_TRUE(WaitFor([&] { return station.Has("AGWError"); })) << station.Trail();
  EXPECT_FALSE(link.Active());

  ASSERT_TRUE(RestartEngine(engines[0]));
  station.events.clear();
  link.SetActive(true);
  ASSERT_TRUE(WaitFor([&] { return station.Has("Version"); })) << station.Trail();
  EXPECT_TRUE(link.Active());
  link.SetRegister(true);
  ASSERT_TRUE(WaitFor([&] { return station.Has("Register"); })) << station.Trail();
  EXPECT_TRUE(link.Register());
  ASSERT_TRUE(WaitFor([&] { return station.Has("PortFrames"); })) << station.Trail();
  EXPECT_EQ(link.PortMax, 1);
}

// The facade re-opens its link after socket errors, as long as Retry allows. An engine that ends
// with an orderly close only takes the facade down; the application here writes Active again, as
// a station that wants to stay on the air does, and from then on the refused connections are
// Retry's to handle until the engine is back.
TEST_F(EngineRestart, FacadeReconnectsThroughRetryAndWorksAgain) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  TAGWAPI api;
  api.Address = "127.0.0.1";
  api.Port = static_cast<std::int32_t>(engines[0].Port);
  api.SetCallSign(kCall);
  api.SetRegister(true);
  api.SetMonitor(true);
  std::vector<std::string> lines;
  api.Trace = 3;
  api.OnDebug = [&](const std::string& line) { lines.push_back(line); };
  api.SetDebug(true);
  const auto logged = [&](const std::string& text) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  };
  std::vector<bool> ready;
  int registered = 0, errors = 0, heard = 0;
  bool stayOnAir = true;
  api.OnReady = [&](bool up) {
    ready.push_back(up);
    if (!up && stayOnAir) api.SetActive(true);
  };
  api.OnRegister = [&](const std::string& call, bool ok) { registered += call == kCall && ok; };
  api.OnError = [&] { ++errors; };
  api.OnMonitorData = [&](std::int32_t, const std::string& from, const std::string& to,
                          const std::string&, const std::string& type, const std::string&,
                          std::int32_t, std::int32_t, const std::string& info) {
    heard += from == kCall && to == "CQ" && type == "UI" && info.rfind("again", 0) == 0;
  };
  api.SetActive(true);
  ASSERT_TRUE(WaitFor([&] { return api.Active() && registered == 1; }));

  ASSERT_TRUE(KillEngine(engines[0]));
  // Two refused connections at least: the engine stays away across one of Retry's re-opens.
  ASSERT_TRUE(WaitFor([&] { return logged("{AGW} <OnAGWError>") >= 2; }, 10s))
      << "ready events: " << ready.size();
  ASSERT_TRUE(RestartEngine(engines[0]));
  ASSERT_TRUE(WaitFor([&] { return !ready.empty() && ready.back() && registered == 2; }, 20s))
      << "ready events: " << ready.size() << ", errors logged: " << logged("{AGW} <OnAGWError>");
  EXPECT_EQ(errors, 0) << "Retry gave up";
  EXPECT_TRUE(api.Active());
  EXPECT_EQ(api.AGWVersion(), "2005.127");

  ASSERT_TRUE(WaitFor([&] { return api.PortMax() == 1; }));
  ASSERT_TRUE(api.SendUnproto(1, 240, kCall, "CQ", "", "again"));
  ASSERT_TRUE(WaitFor([&] { return heard == 1; }, 10s));
  stayOnAir = false;
  api.SetActive(false);
}

#ifdef RAVELIN_TOOL
// The station's daemons outlive a restart of their engine: each says it lost the engine, tries
// again with growing pauses while the engine is away, and once it is back goes on as before.
TEST_F(EngineRestart, StationMonitorAndDigipeaterReconnectAfterARestart) {
  const struct {
    std::vector<std::string> args;
    std::string running;
  } cases[] = {
      {{"monitor"}, "monitoring the engine"},
      {{"digi", "N0CALL-7"}, "digipeating as N0CALL-7"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{RAVELIN_TOOL};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.insert(argv.end(), {"--port", std::to_string(engines[0].Port)});
    ChildProcess station(argv);
    ASSERT_TRUE(station.WaitForOutput(loop, c.running, 10s, true)) << station.Err();

    ASSERT_TRUE(KillEngine(engines[0]));
    ASSERT_TRUE(station.WaitForOutput(loop, "; trying again in 1 s", 10s, true)) << station.Err();
    ASSERT_TRUE(station.WaitForOutput(loop, "cannot reach the engine", 10s, true)) << station.Err();
    ASSERT_TRUE(RestartEngine(engines[0]));
    ASSERT_TRUE(station.WaitForOutput(loop, "reconnected to the engine at", 40s, true))
        << station.Err();

    if (c.args[0] == "monitor") {
      // It monitors again: our own unproto frame comes back as the engine transmits it.
      RecordedLink sender;
      Open(sender.link, engines[0], kCall);
      ASSERT_TRUE(
          sender.link.SendUNPROTO(&sender.link, 1, 0xF0, kCall, "CQ", "", "after the restart"));
      EXPECT_TRUE(station.WaitForOutput(loop, kCall + std::string(">CQ"), 10s))
          << station.Out() << station.Err();
    }
    station.Signal(SIGTERM);
    ASSERT_TRUE(station.WaitForExit(loop, 10s));
    EXPECT_EQ(station.Status(), 0) << station.Err();
  }
}
#endif

}  // namespace
}  // namespace ravelin::test
