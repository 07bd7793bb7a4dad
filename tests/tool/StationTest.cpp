// Every command of the station, run in process against the scripted engine: its main path, and
// each failure with its message and exit status.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "StationFixture.h"
#include "TempDir.h"
#include "TempLog.h"
#include "station/Cli.h"

namespace ravelin::station {
namespace {

using test::EngineFrame;
using test::ScriptedEngine;
using namespace std::string_literals;

// ---- engine errors and the command line ---------------------------------------------------------

TEST_F(StationTest, UnreachableEngineIsOneLineNamingHostAndPort) {
  engine.StopListening();
  const Result r = Run({"info"});
  EXPECT_EQ(r.Status, kExitEngine);
  EXPECT_EQ(r.Err, "ravelin: cannot reach the engine at 127.0.0.1:" +
                       std::to_string(engine.Port()) + "\n");
  EXPECT_TRUE(r.Out.empty());
}

TEST_F(StationTest, SilentEngineTimesOut) {
  engine.OnFrame = nullptr;
  const Result r = Run({"info", "--timeout", "1"});
  EXPECT_EQ(r.Status, kExitEngine);
  EXPECT_EQ(r.Err, "ravelin: the engine at 127.0.0.1:" + std::to_string(engine.Port()) +
                       " did not answer within 1 s\n");
}

TEST_F(StationTest, WithOnceALostEngineEndsTheCommand) {
  for (const bool reset : {false, true}) {
    Script([reset](ScriptedEngine& e, const EngineFrame& f) {
      if (f.Kind != 'm') return;
      if (reset)
        e.ResetClient();
      else
        e.CloseClient();
    });
    const Result r = Run({"monitor", "--once"});
    EXPECT_EQ(r.Status, kExitEngine);
    const std::string last = r.Err.substr(r.Err.find("ravelin:"));
    EXPECT_TRUE(last == "ravelin: the engine at 127.0.0.1:" + std::to_string(engine.Port()) +
                            " closed the connection\n" ||
                last == "ravelin: lost the connection to the engine at 127.0.0.1:" +
                            std::to_string(engine.Port()) + "\n")
        << last;
  }
}

// A daemon stays on the air: each long-running command says it lost the engine, tries again
// after a pause while the engine refuses, and goes on with everything it had set up.
TEST_F(StationTest, LongRunningCommandsReconnectAfterTheEngineComesBack) {
  const struct {
    std::vector<std::string> args;
    char setup;  // what the command asks for again on the new connection
    bool reset;
  } cases[] = {
      {{"monitor"}, 'm', false},
      {{"digi", "N0CALL-7"}, 'k', true},
      {{"listen", "N0CALL-1"}, 'X', false},
  };
  for (const auto& c : cases) {
    engine.ClearReceived();
    int setups = 0;
    Script([&](ScriptedEngine& e, const EngineFrame& f) {
      if (f.Kind != c.setup) return;
      if (++setups == 2) return InterruptSoon();
      // Gone, and refusing for a while: two attempts fail before it is back.
      Later([&] {
        if (c.reset)
          e.ResetClient();
        else
          e.CloseClient();
        e.StopListening();
        Later([&] { engine.ResumeListening(); }, std::chrono::milliseconds(1500));
      });
    });
    const Result r = Run(c.args);
    EXPECT_EQ(r.Status, kExitOk) << r.Err;
    EXPECT_EQ(setups, 2) << c.args[0];
    const std::string at = "the engine at 127.0.0.1:" + std::to_string(engine.Port());
    EXPECT_NE(r.Err.find("; trying again in 1 s\n"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("*** 12:00:00 cannot reach " + at + "; trying again in 2 s\n"),
              std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find("*** 12:00:00 reconnected to " + at + "\n"), std::string::npos) << r.Err;
  }
}

// An engine that takes the new connection and then stays silent does not stall the reconnecting:
// the attempt ends after the timeout and the next one is made.
TEST_F(StationTest, AReconnectionTheEngineLeavesUnansweredIsMadeAgain) {
  engine.OnFrame = [this](ScriptedEngine& e, const EngineFrame& f) {
    if (engine.Connections() == 2) return;  // the second connection is never answered
    standard(e, f);
    if (f.Kind != 'm') return;
    if (engine.Connections() == 1) Later([&] { engine.CloseClient(); });
    if (engine.Connections() == 3) InterruptSoon();
  };
  const Result r = Run({"monitor", "--timeout", "1"});
  EXPECT_EQ(r.Status, kExitOk) << r.Err;
  EXPECT_EQ(engine.Connections(), 3u);
  const std::string at = "the engine at 127.0.0.1:" + std::to_string(engine.Port());
  EXPECT_NE(r.Err.find("*** 12:00:00 " + at + " did not answer; trying again in 2 s\n"),
            std::string::npos)
      << r.Err;
  EXPECT_NE(r.Err.find("*** 12:00:00 reconnected to " + at + "\n"), std::string::npos) << r.Err;
}

TEST_F(StationTest, UsageErrorsNeverReachTheEngine) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"connect", "N0CALL", "N0CALL-99"},
       "ravelin: invalid callsign 'N0CALL-99' for REMOTE: the SSID must be a number from 0 to 15 "
       "(see 'ravelin connect --help')\n"},
      {{"listen", "TOOLONGCALL"},
       "ravelin: invalid callsign 'TOOLONGCALL' for MYCALL: more than 6 characters before the "
       "SSID (see 'ravelin listen --help')\n"},
      {{"unproto", "N0CALL", "CQ", "--via", "WIDE1-1,,X", "hi"},
       "ravelin: invalid callsign '' for --via: no callsign before the SSID (see 'ravelin "
       "unproto --help')\n"},
      {{"monitor", "--frobnicate"},
       "ravelin: unknown option '--frobnicate' (see 'ravelin monitor --help')\n"},
      {{"bogus"}, "ravelin: unknown command 'bogus' (see 'ravelin --help')\n"},
      {{"connect", "N0CALL-1", "n0call-1"},
       "ravelin: cannot connect N0CALL-1 to itself (see 'ravelin connect --help')\n"},
      {{"connect", "N0CALL-1", "N0CALL-2", "--eol", "cr-lf"},
       "ravelin: --eol must be cr, crlf or lf, not 'cr-lf' (see 'ravelin connect --help')\n"},
      {{"connect", "N0CALL-1", "N0CALL-2", "--send", "/nonexistent/file"},
       "ravelin: cannot read /nonexistent/file: No such file or directory\n"},
      {{"listen", "N0CALL-1", "--capture", "/nonexistent/capture"},
       "ravelin: cannot write the capture file /nonexistent/capture: No such file or directory\n"},
      {{"info", "--log", "/nonexistent/station.log"},
       "ravelin: cannot write the log file /nonexistent/station.log: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.Status, kExitUsage);
    EXPECT_EQ(r.Err, c.err);
  }
  EXPECT_EQ(engine.Connections(), 0u);
}

TEST_F(StationTest, HelpGoesToStandardOutput) {
  for (const char* command :
       {"info", "monitor", "connect", "listen", "unproto", "beacon", "digi", "station"}) {
    const Result r = Run({command, "--help"});
    EXPECT_EQ(r.Status, kExitOk);
    EXPECT_EQ(r.Out, HelpText(command));
    EXPECT_TRUE(r.Err.empty());
  }
  EXPECT_EQ(Run({"--help"}).Out, HelpText(""));
  EXPECT_EQ(engine.Connections(), 0u);
}

// ---- info and monitor ---------------------------------------------------------------------------

TEST_F(StationTest, InfoListsVersionPortsParametersAndHeard) {
  Script([](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind == 'H' && f.Port == 0)
      e.Send('H', 0, "N0CALL-2", "", "N0CALL-2 Fri 12:00:00 heard\0"s);
  });
  const Result r = Run({"info"});
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  const std::string engineName = "engine 127.0.0.1:" + std::to_string(engine.Port());
  EXPECT_EQ(r.Out.substr(0, r.Out.find('\n')), engineName + ": version 2005.127");
  EXPECT_NE(r.Out.find("\nports: 2\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("\nport 1: Port1 first soundcard mono\n"), std::string::npos);
  EXPECT_NE(r.Out.find("\nport 2: Port2 second soundcard\n"), std::string::npos);
  EXPECT_NE(r.Out.find("txdelay 25, txtail 5, persist 63, slottime 10, maxframe 4"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("  heard: N0CALL-2 Fri 12:00:00 heard\nport 2"), std::string::npos) << r.Out;
  EXPECT_EQ(r.Out.substr(r.Out.size() - 20), "  heard: nobody yet\n");
  EXPECT_TRUE(r.Err.empty()) << r.Err;
  EXPECT_TRUE(LeftTheEngine());
}

TEST_F(StationTest, MonitorPrintsOneLinePerFrameUntilInterrupted) {
  Script([this](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind != 'm') return;
    e.Send('U', 0, "N0CALL", "CQ",
           " 1:Fm N0CALL To CQ Via WIDE1-1 <UI pid=F0 Len=6 >[12:00:00]\rhi\x1b[0m\r\0"s, 0xF0);
    e.Send('I', 1, "A", "B", " 2:Fm A To B <I R3 S4 pid=F0 Len=2 >[12:00:01]\rok\r\0"s, 0xF0);
    InterruptSoon();
  });
  const Result r = Run({"monitor"});
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  EXPECT_EQ(r.Out,
            "12:00:00 [1] N0CALL>CQ,WIDE1-1 UI pid=F0: hi\\x1B[0m\n"
            "12:00:00 [2] A>B I R3 S4 pid=F0: ok\n");
  EXPECT_TRUE(LeftTheEngine());
}

TEST_F(StationTest, MonitorJsonIsOneObjectPerFrame) {
  Script([this](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind != 'm') return;
    e.Send('U', 0, "N0CALL", "CQ",
           " 1:Fm N0CALL To CQ <UI pid=F0 Len=3 >[12:00:00]\r\"\xff\x01\r\0"s, 0xF0);
    InterruptSoon();
  });
  const Result r = Run({"monitor", "--json"});
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  EXPECT_EQ(r.Out, R"({"time":"2026-01-02T12:00:00Z","port":1,"from":"N0CALL","to":"CQ","via":[],)"
                   R"("type":"UI","pid":"F0","info":"\"\u00ff\u0001\r"})"
                   "\n");
}

TEST_F(StationTest, MonitorRawPrintsTheDecoding) {
  Script([this](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind != 'k') return;
    // KISS byte, CQ, N0CALL with the end mark, UI with the poll bit, PID F0, "hi".
    std::string frame =
        "\x00"s + "\x86\xA2\x40\x40\x40\x40\x60"s + "\x9C\x60\x86\x82\x98\x98\x61"s + "\x13\xF0hi"s;
    e.Send('K', 0, "", "", frame);
    InterruptSoon();
  });
  const Result r = Run({"monitor", "--raw"});
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  EXPECT_EQ(r.Out, "12:00:00 [1] N0CALL>CQ UI P/F pid=F0: hi\n");
  EXPECT_FALSE(engine.ReceivedOfKind('k').empty());
}

// ---- unproto, beacon, digi ----------------------------------------------------------------------

TEST_F(StationTest, UnprotoSendsOneFrameAndWaitsUntilTheEngineHasIt) {
  const Result r = Run(
      {"unproto", "N0CALL", "CQ", "--via", "WIDE1-1,WIDE2-2", "--radio-port", "2", "hello", "all"});
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  const auto frames = engine.ReceivedOfKind('V');
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].Port, 1);
  EXPECT_EQ(frames[0].From, "N0CALL");
  EXPECT_EQ(frames[0].To, "CQ");
  EXPECT_EQ(frames[0].Pid, 0xF0);
  EXPECT_EQ(frames[0].Data.substr(0, 1), "\x02");
  EXPECT_EQ(frames[0].Data.substr(21), "hello all");
  EXPECT_EQ(r.Err, "*** sent N0CALL>CQ,WIDE1-1,WIDE2-2 on port 2\n");
  EXPECT_TRUE(LeftTheEngine());
}

TEST_F(StationTest, RadioPortMustBeOneTheEngineHas) {
  const Result r = Run({"unproto", "N0CALL", "CQ", "--radio-port", "3", "hi"});
  EXPECT_EQ(r.Status, kExitUsage);
  EXPECT_EQ(r.Err, "ravelin: --radio-port 3: the engine at 127.0.0.1:" +
                       std::to_string(engine.Port()) + " has 2 ports\n");
  EXPECT_TRUE(engine.ReceivedOfKind('M').empty());
  EXPECT_TRUE(LeftTheEngine());
}

TEST_F(StationTest, LogFileHoldsTheComponentsAndTheLinksLines) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  test::TempDir dir;
  const std::string log = (dir.Path() / "station.log").string();
  std::ofstream(log) << "left from an earlier run\n";
  const Result r = Run({"unproto", "N0CALL", "CQ", "hi", "--log", log, "--trace", "4"});
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("left from an earlier run"), std::string::npos);
  EXPECT_NE(text.find("{AGW} <SendUnProto> Port(1) From(N0CALL) To(CQ)"), std::string::npos)
      << text;
  EXPECT_NE(text.find("{L2} "), std::string::npos);
  EXPECT_EQ(r.Err.find("{AGW}"), std::string::npos);  // the file took them, not the terminal
}

TEST_F(StationTest, BeaconSendsOnEveryPortForTheRoundsAsked) {
  const Result r = Run({"beacon", "N0CALL-5", "--to", "BEACON", "--via", "WIDE1-1", "--count", "1",
                        "Ravelin", "test"});
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  const auto frames = engine.ReceivedOfKind('V');
  ASSERT_EQ(frames.size(), 2u);  // port 2, then port 1
  EXPECT_EQ(frames[0].Port, 1);
  EXPECT_EQ(frames[1].Port, 0);
  for (const auto& f : frames) {
    EXPECT_EQ(f.From, "N0CALL-5");
    EXPECT_EQ(f.To, "BEACON");
    EXPECT_EQ(f.Data.substr(11), "Ravelin test");
  }
  EXPECT_EQ(r.Out,
            "12:00:00 [2] N0CALL-5>BEACON,WIDE1-1 UI pid=F0: Ravelin test\n"
            "12:00:00 [1] N0CALL-5>BEACON,WIDE1-1 UI pid=F0: Ravelin test\n");
}

TEST_F(StationTest, DigiRepeatsFramesWhoseNextHopIsItself) {
  // KISS byte, CQ, N0CALL (path follows), then RELAY (unrepeated) and WIDE2-2 (last), UI, F0.
  const std::string frame = "\x00"s + "\x86\xA2\x40\x40\x40\x40\x60"s +
                            "\x9C\x60\x86\x82\x98\x98\x60"s + "\xA4\x8A\x98\x82\xB2\x40\x60"s +
                            "\xAE\x92\x88\x8A\x64\x40\x65"s + "\x03\xF0hi"s;
  const std::string other = "\x00"s + "\x86\xA2\x40\x40\x40\x40\x60"s +
                            "\x9C\x60\x86\x82\x98\x98\x60"s + "\xAE\x92\x88\x8A\x64\x40\x65"s +
                            "\x03\xF0no"s;
  Script([&](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind == 'y' && f.Port == 0) {
      e.Send('K', 0, "", "", other);
      e.Send('K', 0, "", "", frame);
    }
    if (f.Kind == 'K') RequestInterrupt();
  });
  const Result r = Run({"digi", "RELAY"});
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  const auto sent = engine.ReceivedOfKind('K');
  ASSERT_EQ(sent.size(), 1u);
  std::string repeated = frame;
  repeated[21] = static_cast<char>(repeated[21] | 0x80);  // RELAY's has-been-repeated mark
  EXPECT_EQ(sent[0].Data, repeated);
  EXPECT_EQ(r.Out, "12:00:00 [1] N0CALL>CQ repeated as RELAY\n");

  // With the cache the frame waits for the cache's timer (seconds away) instead.
  engine.ClearReceived();
  Script([&](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind != 'y' || f.Port != 0) return;
    e.Send('K', 0, "", "", frame);
    InterruptSoon();
  });
  const Result cached = Run({"digi", "RELAY", "--cache"});
  ASSERT_EQ(cached.Status, kExitOk) << cached.Err;
  EXPECT_TRUE(engine.ReceivedOfKind('K').empty());
  EXPECT_EQ(cached.Out, "12:00:00 [1] N0CALL>CQ cached for repeating as RELAY\n");
}

// ---- station ------------------------------------------------------------------------------------

TEST_F(StationTest, TemplateIsAFormFileTheStationReadsBack) {
  const Result t = Run({"station", "--template"});
  ASSERT_EQ(t.Status, kExitOk) << t.Err;
  EXPECT_EQ(t.Out.rfind("object ", 0), 0u) << t.Out;
  EXPECT_EQ(t.Out.substr(0, t.Out.find('\n')), "object AGWAPI1: TAGWAPI");
  EXPECT_NE(t.Out.find("  BeaconText = '*** Beacon ***'\n"), std::string::npos) << t.Out;
  EXPECT_NE(t.Out.find("  MonitorMask = 'IUSC'\n"), std::string::npos);
  EXPECT_EQ(engine.Connections(), 0u);

  test::TempDir dir;
  const std::string file = (dir.Path() / "station.form").string();
  std::string form = t.Out;
  const std::size_t monitor = form.find("  Monitor = False");
  ASSERT_NE(monitor, std::string::npos);
  form.replace(monitor, 17, "  Monitor = True");
  // A form that activates itself still goes to the engine the command line names.
  const std::size_t active = form.find("  Active = False");
  ASSERT_NE(active, std::string::npos);
  form.replace(active, 16, "  Active = True");
  const std::size_t port = form.find("  Port = 8000");
  ASSERT_NE(port, std::string::npos);
  form.replace(port, 13, "  Port = 1");
  std::ofstream(file) << form;
  Script([this](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind != 'm') return;
    e.Send('U', 0, "N0CALL", "CQ", " 1:Fm N0CALL To CQ <UI pid=F0 Len=2 >[12:00:00]\rhi\r\0"s,
           0xF0);
    InterruptSoon();
  });
  const Result r = Run({"station", file});
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  EXPECT_NE(r.Out.find("monitor 12:00:00 [1] N0CALL>CQ UI pid=F0: hi\n"), std::string::npos)
      << r.Out;
}

TEST_F(StationTest, StationFromAFormBeaconsAndPrintsItsEvents) {
  test::TempDir dir;
  const std::string file = (dir.Path() / "beacon.form").string();
  std::ofstream(file) << "object Beacon1: TAGWAPI\n  CallSign = 'N0CALL'\n  Beacon = True\n"
                         "  BeaconText = 'on the air'#13\nend\n";
  int beacons = 0;
  Script([&](ScriptedEngine&, const EngineFrame& f) {
    if (f.Kind == 'M' && ++beacons == 2) InterruptSoon();
  });
  const Result r = Run({"station", file});
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  EXPECT_EQ(r.Out,
            "12:00:00 beacon [2] N0CALL>ID: on the air\\r\n"
            "12:00:00 beacon [1] N0CALL>ID: on the air\\r\n");
  EXPECT_EQ(beacons, 2);
  EXPECT_NE(r.Err.find("*** station N0CALL on the engine at 127.0.0.1:"), std::string::npos);
}

TEST_F(StationTest, BadFormFileIsOneLineAndExitStatus4) {
  test::TempDir dir;
  const std::string bad = dir.File("bad.form"), big = dir.File("big.form");
  std::ofstream(bad) << "object AGWAPI1: TAGWAPI\n  Port = 8000\n  NoSuchThing = 1\nend\n";
  std::ofstream(big) << std::string(5 << 20, ' ');
  const struct {
    std::string file;
    std::string message;  // what follows "ravelin: "
  } cases[] = {
      {bad, bad + ": line 3: "},
      {dir.File("none.form"),
       "cannot read form file " + dir.File("none.form") + ": No such file or directory"},
      {dir.Path().string(), "cannot read form file " + dir.Path().string() + ": it is a directory"},
      {big, "cannot read form file " + big + ": larger than 4 MiB"},
  };
  for (const auto& c : cases) {
    const Result r = Run({"station", c.file});
    EXPECT_EQ(r.Status, kExitForm) << c.file;
    EXPECT_EQ(r.Err.rfind("ravelin: " + c.message, 0), 0u) << r.Err;
    EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << r.Err;
  }
  EXPECT_EQ(engine.Connections(), 0u);
}

}  // namespace
}  // namespace ravelin::station
