// Every command of the station, run in process against the scripted engine: its main path, and
// each failure with its message and exit status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HeadlessScreen.h"
#include "LoopFixture.h"
#include "ScriptedEngine.h"
#include "TempDir.h"
#include "TempLog.h"
#include "ravelin/framework/Timer.h"
#include "station/Cli.h"
#include "station/Input.h"
#include "station/Panel.h"
#include "station/Run.h"

namespace ravelin::station {
namespace {

using test::EngineFrame;
using test::ScriptedEngine;
using namespace std::string_literals;

constexpr auto kWatchdog = std::chrono::seconds(20);

struct Result {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// A pipe standing in for the terminal of a converse session.
class Keyboard {
 public:
  Keyboard() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    FRead = fds[0];
    FWrite = fds[1];
  }
  ~Keyboard() {
    Close();
    ::close(FRead);
  }
  int Fd() const { return FRead; }
  void Type(const std::string& text) {
    EXPECT_EQ(::write(FWrite, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void Close() {
    if (FWrite >= 0) ::close(FWrite);
    FWrite = -1;
  }

 private:
  int FRead = -1;
  int FWrite = -1;
};

class StationTest : public test::LoopFixture {
 protected:
  StationTest() : LoopFixture(EventLoop::ClockMode::Real), engine(loop) {
    engine.AnswerLikeEngine({"Port1 first soundcard mono", "Port2 second soundcard"});
    standard = engine.OnFrame;
  }

  // The standard answers, and then the test's own script for the same frame.
  void Script(std::function<void(ScriptedEngine&, const EngineFrame&)> extra) {
    engine.OnFrame = [base = standard, extra](ScriptedEngine& e, const EngineFrame& f) {
      base(e, f);
      extra(e, f);
    };
  }

  // Runs the command in process; the engine's port is added unless the test gives one.
  Result Run(std::vector<std::string> args, int inFd = -1) {
    if (std::find(args.begin(), args.end(), "--port") == args.end()) {
      args.push_back("--port");
      args.push_back(std::to_string(engine.Port()));
    }
    TakeInterrupt();  // nothing left over from an earlier test
    bool watchdog = false;
    const auto timer = loop.AddTimer(kWatchdog, [&] {
      watchdog = true;
      RequestInterrupt();
    });
    std::ostringstream out, err;
    Console io{out, err, inFd, [] { return Stamp{"12:00:00", "2026-01-02T12:00:00Z"}; }};
    Result result;
    result.Status = Main(args, io);
    loop.CancelTimer(timer);
    EXPECT_FALSE(watchdog) << "the command did not end by itself";
    result.Out = out.str();
    result.Err = err.str();
    return result;
  }

  // Ctrl-C a little later, once what the engine has just sent has surely been read.
  void InterruptSoon() {
    loop.AddTimer(std::chrono::milliseconds(300), [] { RequestInterrupt(); });
  }

  // The command closed its connection (the engine sees that a moment later).
  bool LeftTheEngine() {
    return WaitFor([&] { return !engine.Connected(); }, std::chrono::seconds(2));
  }

  ScriptedEngine engine;
  std::function<void(ScriptedEngine&, const EngineFrame&)> standard;
};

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

TEST_F(StationTest, EngineClosingOrResettingTheConnectionEndsTheCommand) {
  for (const bool reset : {false, true}) {
    Script([reset](ScriptedEngine& e, const EngineFrame& f) {
      if (f.Kind != 'm') return;
      if (reset)
        e.ResetClient();
      else
        e.CloseClient();
    });
    const Result r = Run({"monitor"});
    EXPECT_EQ(r.Status, kExitEngine);
    const std::string last = r.Err.substr(r.Err.find("ravelin:"));
    EXPECT_TRUE(last == "ravelin: the engine at 127.0.0.1:" + std::to_string(engine.Port()) +
                            " closed the connection\n" ||
                last == "ravelin: lost the connection to the engine at 127.0.0.1:" +
                            std::to_string(engine.Port()) + "\n")
        << last;
  }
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

// ---- connect ------------------------------------------------------------------------------------

// A remote station that accepts, answers every line and confirms the disconnect.
void AcceptingRemote(ScriptedEngine& e, const EngineFrame& f) {
  if (f.Kind == 'C' || f.Kind == 'v')
    e.Send('C', f.Port, f.To, f.From, "*** CONNECTED With Station " + f.To + "\r\0"s);
  if (f.Kind == 'D') e.Send('D', f.Port, f.To, f.From, "got " + f.Data, 0xF0);
  if (f.Kind == 'Y') e.Send('Y', f.Port, f.From, f.To, std::string(4, '\0'));
  if (f.Kind == 'd')
    e.Send('d', f.Port, f.To, f.From, "*** DISCONNECTED From Station " + f.To + "\r\0"s);
}

TEST_F(StationTest, ConnectSendsTypedLinesWithCrAndPrintsReplies) {
  Keyboard keyboard;
  Script([&](ScriptedEngine& e, const EngineFrame& f) {
    AcceptingRemote(e, f);
    if (f.Kind == 'v') {
      keyboard.Type("hello\r\nsecond line\n");
      keyboard.Close();
    }
  });
  const Result r = Run({"connect", "n0call-2", "N0CALL-1", "--via", "RELAY", "--radio-port", "2"},
                       keyboard.Fd());
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  EXPECT_EQ(r.Out, "got hello\ngot second line\n");
  EXPECT_EQ(r.Err,
            "*** connecting to N0CALL-1 via RELAY on port 2\n"
            "*** connected to N0CALL-1\n"
            "*** disconnected from N0CALL-1\n");
  const auto connects = engine.ReceivedOfKind('v');
  ASSERT_EQ(connects.size(), 1u);  // a connect through digipeaters
  EXPECT_EQ(connects[0].Port, 1);
  EXPECT_EQ(connects[0].From, "N0CALL-2");
  EXPECT_EQ(connects[0].To, "N0CALL-1");
  const auto data = engine.ReceivedOfKind('D');
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(data[0].Data, "hello\r");
  EXPECT_EQ(data[1].Data, "second line\r");
  EXPECT_EQ(engine.ReceivedOfKind('d').size(), 1u);
  EXPECT_TRUE(LeftTheEngine());
}

TEST_F(StationTest, ConnectWaitsForQueuedFramesBeforeDisconnecting) {
  Keyboard keyboard;
  int queries = 0;
  Script([&](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind == 'Y') {
      // Two frames still on their way for the first two questions.
      e.Send('Y', f.Port, f.From, f.To,
             std::string(1, static_cast<char>(++queries < 3 ? 2 : 0)) + std::string(3, '\0'));
      return;
    }
    AcceptingRemote(e, f);
    if (f.Kind == 'C') keyboard.Close();
  });
  const Result r = Run({"connect", "N0CALL-2", "N0CALL-1"}, keyboard.Fd());
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  EXPECT_EQ(queries, 3);
  const std::string kinds = engine.Kinds();
  EXPECT_GT(kinds.rfind('d'), kinds.rfind('Y')) << kinds;
}

TEST_F(StationTest, RemoteDisconnectEndsTheSession) {
  Keyboard keyboard;
  Script([&](ScriptedEngine& e, const EngineFrame& f) {
    AcceptingRemote(e, f);
    if (f.Kind != 'C') return;
    e.Send('D', f.Port, f.To, f.From, "73 and no line end", 0xF0);
    e.Send('d', f.Port, f.To, f.From, "*** DISCONNECTED From Station " + f.To + "\r\0"s);
  });
  const Result r = Run({"connect", "N0CALL-2", "N0CALL-1"}, keyboard.Fd());
  EXPECT_EQ(r.Status, kExitOk) << r.Err;
  EXPECT_NE(r.Err.find("*** N0CALL-1 disconnected\n"), std::string::npos) << r.Err;
  EXPECT_EQ(r.Out, "73 and no line end\n");
  EXPECT_TRUE(engine.ReceivedOfKind('d').empty());
}

TEST_F(StationTest, CtrlCDisconnectsTheSession) {
  Keyboard keyboard;  // never closed: only the interrupt ends the session
  Script([&](ScriptedEngine& e, const EngineFrame& f) {
    AcceptingRemote(e, f);
    if (f.Kind == 'D') RequestInterrupt();
    if (f.Kind == 'C') keyboard.Type("bye\n");
  });
  const Result r = Run({"connect", "N0CALL-2", "N0CALL-1"}, keyboard.Fd());
  EXPECT_EQ(r.Status, kExitOk) << r.Err;
  EXPECT_EQ(engine.ReceivedOfKind('d').size(), 1u);
  EXPECT_NE(r.Err.find("*** disconnected from N0CALL-1\n"), std::string::npos) << r.Err;
}

TEST_F(StationTest, RetryOutAndRefusalEndWithTheirOwnStatus) {
  struct Case {
    std::string notice;
    std::string message;
  } cases[] = {
      {"*** DISCONNECTED RETRYOUT With N0CALL-9\r\0"s,
       "ravelin: no answer from N0CALL-9 (retry-out)\n"},
      {"*** DISCONNECTED From Station N0CALL-9\r\0"s, "ravelin: N0CALL-9 refused the connection\n"},
  };
  for (const auto& c : cases) {
    Keyboard keyboard;
    Script([&](ScriptedEngine& e, const EngineFrame& f) {
      if (f.Kind == 'C') e.Send('d', f.Port, f.To, f.From, c.notice);
    });
    const Result r = Run({"connect", "N0CALL-2", "N0CALL-9"}, keyboard.Fd());
    EXPECT_EQ(r.Status, kExitSession);
    EXPECT_EQ(r.Err.substr(r.Err.find("ravelin:")), c.message);
  }
}

// ---- listen -------------------------------------------------------------------------------------

TEST_F(StationTest, ListenAcceptsSessionsAndEchoes) {
  Script([](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind == 'R') {  // the station is up once this is answered
      e.Send('C', 0, "N0CALL-2", "N0CALL-1", "*** CONNECTED To Station N0CALL-2\r\0"s);
      e.Send('D', 0, "N0CALL-2", "N0CALL-1", "hello th", 0xF0);
      e.Send('D', 0, "N0CALL-2", "N0CALL-1", "ere\rsecond\r", 0xF0);
      e.Send('d', 0, "N0CALL-2", "N0CALL-1", "*** DISCONNECTED From Station N0CALL-2\r\0"s);
    }
    if (f.Kind == 'D' && f.Data == "second\r") RequestInterrupt();
  });
  const Result r = Run({"listen", "N0CALL-1", "--echo"});
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  EXPECT_EQ(r.Out, "N0CALL-2> hello there\nN0CALL-2> second\n");
  EXPECT_NE(r.Err.find("*** connected from N0CALL-2 on port 1\n"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("*** N0CALL-2 disconnected\n"), std::string::npos) << r.Err;
  const auto registered = engine.ReceivedOfKind('X');
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0].From, "N0CALL-1");
  const auto echoed = engine.ReceivedOfKind('D');
  ASSERT_EQ(echoed.size(), 2u);
  EXPECT_EQ(echoed[0].Data, "hello there\r");
  EXPECT_EQ(echoed[0].From, "N0CALL-1");
  EXPECT_EQ(echoed[0].To, "N0CALL-2");
}

TEST_F(StationTest, ListenDisconnectsOpenSessionsOnCtrlC) {
  Script([this](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind == 'R') {
      e.Send('C', 0, "N0CALL-2", "N0CALL-1", "*** CONNECTED To Station N0CALL-2\r\0"s);
      InterruptSoon();
    }
    if (f.Kind == 'd')
      e.Send('d', f.Port, f.To, f.From, "*** DISCONNECTED From Station N0CALL-2\r\0"s);
  });
  const Result r = Run({"listen", "N0CALL-1"});
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  const auto disconnects = engine.ReceivedOfKind('d');
  ASSERT_EQ(disconnects.size(), 1u);
  EXPECT_EQ(disconnects[0].From, "N0CALL-1");
  EXPECT_EQ(disconnects[0].To, "N0CALL-2");
}

TEST_F(StationTest, ListenReportsARefusedRegistration) {
  engine.OnFrame = [base = engine.OnFrame](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind == 'X') {
      e.Send('X', 0, f.From, "", std::string(1, '\0'));
      return;
    }
    base(e, f);
  };
  const Result r = Run({"listen", "N0CALL-1"});
  EXPECT_EQ(r.Status, kExitEngine);
  EXPECT_EQ(r.Err,
            "ravelin: the engine refused to register N0CALL-1 (in use by another client?)\n");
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

TEST_F(StationTest, BadFormFileNamesTheLine) {
  test::TempDir dir;
  const std::string file = (dir.Path() / "bad.form").string();
  std::ofstream(file) << "object AGWAPI1: TAGWAPI\n  Port = 8000\n  NoSuchThing = 1\nend\n";
  const Result r = Run({"station", file});
  EXPECT_EQ(r.Status, kExitForm);
  EXPECT_EQ(r.Err.rfind("ravelin: " + file + ": line 3: ", 0), 0u) << r.Err;
  EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1);
  EXPECT_EQ(engine.Connections(), 0u);

  const Result missing = Run({"station", (dir.Path() / "none.form").string()});
  EXPECT_EQ(missing.Status, kExitForm);
}

// ---- panel --------------------------------------------------------------------------------------

// Runs Step every 20 ms while the command runs, until it returns true.
class Steps {
 public:
  explicit Steps(std::function<bool()> Step) {
    FTimer.SetInterval(20);
    FTimer.OnTimer = [this, Step = std::move(Step)](TObject*) {
      if (!FDone && Step()) FDone = true;
    };
  }
  bool Done() const { return FDone; }

 private:
  TTimer FTimer;
  bool FDone = false;
};

// The panel shown headless: the lamps follow the engine, the About button shows the package's
// box, and closing the window ends the command.
TEST_F(StationTest, PanelLampsFollowTheEngineAndClosingItsWindowEnds) {
  test::HeadlessScreen screen;
  TPanelForm* panel = nullptr;
  std::vector<std::string> shown;
  screen.Backend.OnShow = [&](TForm& form, const TBitmap&) {
    shown.push_back(form.Caption());
    if (panel == nullptr) panel = dynamic_cast<TPanelForm*>(&form);
  };
  int step = 0;
  Steps steps([&] {
    if (panel == nullptr) return false;
    switch (step) {
      case 0:  // up: the link, the registration, the version and both ports
        if (!panel->RegisteredLamp->LEDOn()) return false;
        EXPECT_TRUE(panel->LinkLamp->LEDOn());
        EXPECT_EQ(panel->RegisteredLabel->Caption(), "Registered as N0CALL-1");
        EXPECT_EQ(panel->VersionLabel->Caption(), "Engine version 2005.127");
        EXPECT_EQ(panel->PortsLabel->Caption(), "2 ports");
        EXPECT_EQ(panel->PortLamps.size(), 2u);
        EXPECT_FALSE(panel->SessionLamp->LEDOn());
        engine.Send('U', 1, "N0CALL", "CQ",
                    " 2:Fm N0CALL To CQ <UI pid=F0 Len=2 >[12:00:00]\rhi\r\0"s, 0xF0);
        engine.Send('C', 0, "N0CALL-2", "N0CALL-1", "*** CONNECTED With Station N0CALL-2\r\0"s);
        break;
      case 1:  // the frame lights its port's lamp, the session the session lamp
        if (panel->PortLamps.size() < 2 || !panel->PortLamps[1]->LEDOn() ||
            !panel->SessionLamp->LEDOn())
          return false;
        EXPECT_FALSE(panel->PortLamps[0]->LEDOn());
        EXPECT_EQ(panel->SessionLabel->Caption(), "1 session connected");
        break;
      case 2:  // for a moment only
        if (panel->PortLamps[1]->LEDOn()) return false;
        panel->AboutButton->Click();  // shown modally; with no input it closes again
        EXPECT_EQ(shown.back(), "About Ravelin");
        panel->Close();
        break;
      default:
        return true;
    }
    ++step;
    return false;
  });
  const Result r = Run({"panel", "N0CALL-1"});
  EXPECT_EQ(r.Status, kExitOk) << r.Err;
  EXPECT_EQ(step, 3);
  EXPECT_EQ(r.Err, "");
  EXPECT_TRUE(LeftTheEngine());
}

TEST_F(StationTest, PanelLosingTheEngineDarkensTheLampsAndEndsOnceClosed) {
  test::HeadlessScreen screen;
  TPanelForm* panel = nullptr;
  screen.Backend.OnShow = [&](TForm& form, const TBitmap&) {
    if (panel == nullptr) panel = dynamic_cast<TPanelForm*>(&form);
  };
  bool lost = false;
  Steps steps([&] {
    if (panel == nullptr) return false;
    if (!lost) {
      engine.CloseClient();
      lost = true;
      return false;
    }
    if (panel->LinkLamp->LEDOn()) return false;
    EXPECT_NE(panel->StatusLabel->Caption().find("closed the connection"), std::string::npos);
    panel->Close();
    return true;
  });
  const Result r = Run({"panel"});
  EXPECT_EQ(r.Status, kExitEngine);
  EXPECT_EQ(r.Err, "ravelin: the engine at 127.0.0.1:" + std::to_string(engine.Port()) +
                       " closed the connection\n");
  EXPECT_TRUE(steps.Done());
}

TEST_F(StationTest, PanelShotSavesThePictureAndEnds) {
  test::TempDir dir;
  const Result r = Run({"panel", "--shot", dir.File("panel.png")});
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  TBitmap shot;
  ASSERT_TRUE(shot.LoadFromFile(dir.File("panel.png")));
  EXPECT_EQ(shot.Width(), 300);
  EXPECT_EQ(shot.Pixel(15, 16), clLime);  // the link lamp, lit
  EXPECT_TRUE(LeftTheEngine());
  const Result unwritable = Run({"panel", "--shot", dir.File("no/such/dir/panel.png")});
  EXPECT_EQ(unwritable.Status, kExitEngine);
}

}  // namespace
}  // namespace ravelin::station
