// Every command of the station, run in process against the scripted engine: its main path, and
// each failure with its message and exit status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FrameBuilder.h"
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

using test::BuildKissFrame;
using test::EngineFrame;
using test::Hop;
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
    Console io{out, err, inFd, [] {
                 return Stamp{"12:00:00", "2026-01-02T12:00:00Z", "2026-01-02"};
               }};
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
                       " accepted the connection but did not answer within 1 s: it may be out of "
                       "client slots (Dire Wolf serves 3); 'ravelin station FILE' runs several "
                       "roles in one process\n");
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

TEST_F(StationTest, VersionHelpAndTheOwnCallFromTheEnvironment) {
  EXPECT_EQ(Run({"--version"}).Out, VersionText() + "\n");
  EXPECT_EQ(VersionText().rfind("ravelin ", 0), 0u);
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"help", "digi"}, {"digi", "-h"}, {"-h", "digi"}}) {
    const Result r = Run(args);
    EXPECT_EQ(r.Status, kExitOk);
    EXPECT_EQ(r.Out, HelpText("digi"));
  }
  EXPECT_EQ(Run({"help"}).Out, HelpText(""));
  EXPECT_EQ(engine.Connections(), 0u);

  ::setenv(kOwnCallVariable, "n0call-3", 1);
  const Result r = Run({"unproto", "CQ", "hello", "there"});
  ::unsetenv(kOwnCallVariable);
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  const auto frames = engine.ReceivedOfKind('M');
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].From, "N0CALL-3");
  EXPECT_EQ(frames[0].To, "CQ");
  EXPECT_EQ(frames[0].Data, "hello there");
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

TEST_F(StationTest, InfoTabulatesPortsAndSaysWhatTheEngineDoesNotReport) {
  const std::string engineName = "engine 127.0.0.1:" + std::to_string(engine.Port());
  const std::string head =
      ": version 2005.127, 2 ports (port 1 is the engine's first channel)\n"
      "port baud   txdelay txtail persist slottime maxframe connections bytes  queued name\n";
  // The heard list of port 1 only.
  Script([](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind == 'H' && f.Port == 0)
      e.Send('H', 0, "N0CALL-2", "", "N0CALL-2 Fri 12:00:00 heard\0"s);
  });
  Result r = Run({"info"});
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  EXPECT_EQ(r.Out, engineName + head +
                       "1    9600   25      5      63      10       4        0           10000  0  "
                       "    Port1 first soundcard mono\n"
                       "2    9600   25      5      63      10       4        0           10000  0  "
                       "    Port2 second soundcard\n"
                       "heard on port 1:\n  N0CALL-2 Fri 12:00:00 heard\n"
                       "heard on port 2: not reported by this engine\n");
  EXPECT_TRUE(r.Err.empty()) << r.Err;
  EXPECT_TRUE(LeftTheEngine());

  // Like Dire Wolf: no heard list at all, made-up counts; and no queue answer (as ldsped).
  engine.OnFrame = [base = standard](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind != 'y') base(e, f);
  };
  r = Run({"info"});
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  EXPECT_EQ(r.Out, engineName + head +
                       "1    9600   25      5      63      10       4        -           -      -  "
                       "    Port1 first soundcard mono\n"
                       "2    9600   25      5      63      10       4        -           -      -  "
                       "    Port2 second soundcard\n"
                       "-: not reported by this engine\n"
                       "heard on port 1: not reported by this engine\n"
                       "heard on port 2: not reported by this engine\n");
}

// Monitor texts as Dire Wolf writes them: every frame type it reports, its own ones as T.
void DireWolfMonitorTexts(ScriptedEngine& e) {
  const auto text = [&](char kind, std::uint8_t port, const std::string& body) {
    e.Send(kind, port, "", "", " " + std::to_string(port + 1) + ":" + body, 0);
  };
  text('U', 0,
       "Fm N0CALL To CQ Via RELAY*,WIDE2-1 <UI pid=F0 Len=6 PF=0 >[12:00:00]\rhi\x1b[0m\r\0"s);
  text('S', 0, "Fm N0CALL-1 To N0CALL-2 <SABME P=1 >[12:00:00]\r\0"s);
  text('T', 0, "Fm N0CALL-2 To N0CALL-1 <UA F=1 >[12:00:00]\r\0"s);
  text('S', 0, "Fm N0CALL-1 To N0CALL-2 <XID P=1 Len=27 >[12:00:00]\r\x82\x80\r\0"s);
  text('I', 1, "Fm A To B <I S1 R0 pid=0xF0 Len=10 P=0 >[12:00:01]\rhello two\r\r\0"s);
  text('S', 1, "Fm B To A <RNR R2 F=1 >[12:00:01]\r\0"s);
  text('S', 1, "Fm B To A <SREJ R1 F=0 >[12:00:01]\r\0"s);
  text('S', 1, "Fm B To A <FRMR F=1 Len=3 >[12:00:01]\r\0"s);
  text('S', 1, "Fm B To A <TEST P=1 Len=4 >[12:00:01]\rping\r\0"s);
}

TEST_F(StationTest, MonitorShowsEveryFrameTypeTheEngineReports) {
  Script([this](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind != 'm') return;
    DireWolfMonitorTexts(e);
    InterruptSoon();
  });
  const Result r = Run({"monitor"});
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  EXPECT_EQ(r.Out,
            "2026-01-02 12:00:00 [1] heard N0CALL>CQ,RELAY*,WIDE2-1 UI pid=F0 len=6: hi\\x1B[0m\n"
            "2026-01-02 12:00:00 [1] heard N0CALL-1>N0CALL-2 SABME cmd P\n"
            "2026-01-02 12:00:00 [1] sent N0CALL-2>N0CALL-1 UA res F\n"
            "2026-01-02 12:00:00 [1] heard N0CALL-1>N0CALL-2 XID cmd P len=27: \\x82\\x80\n"
            "2026-01-02 12:00:00 [2] heard A>B I cmd S1 R0 pid=F0 len=10: hello two\n"
            "2026-01-02 12:00:00 [2] heard B>A RNR res R2 F\n"
            "2026-01-02 12:00:00 [2] heard B>A SREJ res R1\n"
            "2026-01-02 12:00:00 [2] heard B>A FRMR res F len=3\n"
            "2026-01-02 12:00:00 [2] heard B>A TEST cmd P len=4: ping\n");
  EXPECT_TRUE(LeftTheEngine());
}

TEST_F(StationTest, MonitorFiltersTimesAndDumps) {
  Script([this](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind != 'm') return;
    DireWolfMonitorTexts(e);
    InterruptSoon();
  });
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--call", "relay,b"},
       "2026-01-02 12:00:00 [1] heard N0CALL>CQ,RELAY*,WIDE2-1 UI pid=F0 len=6: hi\\x1B[0m\n"
       "2026-01-02 12:00:00 [2] heard A>B I cmd S1 R0 pid=F0 len=10: hello two\n"
       "2026-01-02 12:00:00 [2] heard B>A RNR res R2 F\n"
       "2026-01-02 12:00:00 [2] heard B>A SREJ res R1\n"
       "2026-01-02 12:00:00 [2] heard B>A FRMR res F len=3\n"
       "2026-01-02 12:00:00 [2] heard B>A TEST cmd P len=4: ping\n"},
      // A callsign without SSID stands for all of its SSIDs.
      {{"--call", "N0CALL", "--type", "ua,sabme"},
       "2026-01-02 12:00:00 [1] heard N0CALL-1>N0CALL-2 SABME cmd P\n"
       "2026-01-02 12:00:00 [1] sent N0CALL-2>N0CALL-1 UA res F\n"},
      {{"--radio-port", "2", "--type", "I", "--utc", "--hex"},
       "2026-01-02 12:00:00 [2] heard A>B I cmd S1 R0 pid=F0 len=10: hello two\n"
       " |68 65 6C 6C 6F 20 74 77 6F 0D -- -- -- -- -- -- |hello two.      \n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"monitor"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Run(args);
    ASSERT_EQ(r.Status, kExitOk) << r.Err;
    EXPECT_EQ(r.Out, c.out) << c.args[0];
  }
  const Result bad = Run({"monitor", "--type", "I,BOGUS"});
  EXPECT_EQ(bad.Status, kExitUsage);
  EXPECT_NE(bad.Err.find("unknown frame type 'BOGUS' for --type"), std::string::npos) << bad.Err;
}

TEST_F(StationTest, MonitorJsonIsOneObjectPerFrame) {
  Script([this](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind != 'm') return;
    e.Send('U', 0, "N0CALL", "CQ",
           " 1:Fm N0CALL To CQ Via RELAY* <UI pid=F0 Len=3 >[12:00:00]\r\"\xff\x01\r\0"s, 0xF0);
    InterruptSoon();
  });
  const Result r = Run({"monitor", "--json"});
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  EXPECT_EQ(r.Out, R"({"time":"2026-01-02T12:00:00Z","port":1,"direction":"heard","from":"N0CALL",)"
                   R"("to":"CQ","via":[{"call":"RELAY","repeated":true}],"type":"UI","pid":"F0",)"
                   R"("len":3,"info":"\"\u00ff\u0001"})"
                   "\n");
}

// Raw frames of a session opened with SABME (modulo 128), of one opened with SABM, and of one
// whose opening was not seen; the engine's own frames come from its monitor text.
TEST_F(StationTest, MonitorRawWorksOutEachSessionsModulus) {
  Script([this](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind != 'k') return;
    const auto raw = [&](const std::string& frame) { e.Send('K', 0, "", "", frame); };
    const std::optional<std::uint8_t> none;
    test::KissFrameFields sabme{"N0CALL-2", "N0CALL-1", {}, 0x7F, none, ""};
    sabme.DestC = true;
    raw(BuildKissFrame(sabme));
    test::KissFrameFields i{"N0CALL-2", "N0CALL-1", {}, 0x02, 0x00, "\xF0hello\r"};
    i.DestC = true;
    raw(BuildKissFrame(i));  // N(S) 1, N(R) 0, PID F0
    test::KissFrameFields rr{"N0CALL-1", "N0CALL-2", {}, 0x01, 0x05, ""};
    rr.SourceC = true;
    raw(BuildKissFrame(rr));  // N(R) 2, final
    raw(BuildKissFrame("B", "A", {}, 0x2F, none));
    raw(BuildKissFrame("B", "A", {}, 0x22, 0xF0, "x"));  // modulo 8: N(S) 1, N(R) 1
    // A session seen only from its middle: its RR (two control bytes) tells the modulus.
    raw(BuildKissFrame("D", "C", {}, 0x01, 0x08, ""));
    raw(BuildKissFrame("C", "D", {}, 0x08, 0x06, "\xF0y"));
    raw(BuildKissFrame("CQ", "N0CALL", {{"RELAY", true}, {"WIDE2-1"}}, 0x03, 0xF0, "ui"));
    raw(BuildKissFrame("CQ", "N0CALL", {}, 0xAF, 0x82, "\x80"));
    raw("\x00\x01\x02"s);  // no address field
    e.Send('T', 0, "", "", " 1:Fm N0CALL-2 To N0CALL-1 <UA F=1 >[12:00:00]\r\0"s);
    e.Send('S', 0, "", "", " 1:Fm N0CALL-1 To N0CALL-2 <SABME P=1 >[12:00:00]\r\0"s);
    // The engine's own SABME comes only as text, and sets the modulus all the same.
    e.Send('T', 0, "", "", " 1:Fm E To F <SABME P=1 >[12:00:00]\r\0"s);
    raw(BuildKissFrame("E", "F", {}, 0x04, 0x02, "\xF0z"));
    InterruptSoon();
  });
  const Result r = Run({"monitor", "--raw"});
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  EXPECT_EQ(r.Out,
            "2026-01-02 12:00:00 [1] heard N0CALL-1>N0CALL-2 SABME cmd P\n"
            "2026-01-02 12:00:00 [1] heard N0CALL-1>N0CALL-2 I cmd S1 R0 pid=F0 len=6: hello\n"
            "2026-01-02 12:00:00 [1] heard N0CALL-2>N0CALL-1 RR res R2 F\n"
            "2026-01-02 12:00:00 [1] heard A>B SABM\n"
            "2026-01-02 12:00:00 [1] heard A>B I S1 R1 pid=F0 len=1: x\n"
            "2026-01-02 12:00:00 [1] heard C>D RR R4\n"
            "2026-01-02 12:00:00 [1] heard D>C I S4 R3 pid=F0 len=1: y\n"
            "2026-01-02 12:00:00 [1] heard N0CALL>CQ,RELAY*,WIDE2-1 UI pid=F0 len=2: ui\n"
            "2026-01-02 12:00:00 [1] heard N0CALL>CQ XID len=2: \\x82\\x80\n"
            "2026-01-02 12:00:00 [1] heard > ?\n"
            "2026-01-02 12:00:00 [1] sent N0CALL-2>N0CALL-1 UA res F\n"
            "2026-01-02 12:00:00 [1] sent E>F SABME cmd P\n"
            "2026-01-02 12:00:00 [1] heard F>E I S2 R1 pid=F0 len=1: z\n");
  EXPECT_FALSE(engine.ReceivedOfKind('k').empty());
  EXPECT_FALSE(engine.ReceivedOfKind('m').empty());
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
  const struct {
    std::vector<std::string> args;
    std::string what;
  } cases[] = {
      {{"unproto", "N0CALL", "CQ", "--radio-port", "3", "hi"}, "--radio-port 3"},
      {{"digi", "N0CALL-7", "--repeat", "1:1,3:1"}, "--repeat 3:1"},
  };
  for (const auto& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.Status, kExitUsage);
    EXPECT_EQ(r.Err, "ravelin: " + c.what + ": the engine at 127.0.0.1:" +
                         std::to_string(engine.Port()) + " has 2 ports\n");
    EXPECT_TRUE(engine.ReceivedOfKind('M').empty());
    EXPECT_TRUE(engine.ReceivedOfKind('K').empty());
    EXPECT_TRUE(LeftTheEngine());
  }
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
  EXPECT_EQ(
      r.Out,
      "2026-01-02 12:00:00 [2] sent N0CALL-5>BEACON,WIDE1-1 UI pid=F0 len=12: Ravelin test\n"
      "2026-01-02 12:00:00 [1] sent N0CALL-5>BEACON,WIDE1-1 UI pid=F0 len=12: Ravelin test\n");
}

// What the digipeater does with each path, in the order the frames arrive; an empty expectation
// means the frame is not repeated.
TEST_F(StationTest, DigiRepeatsForItsCallAliasesAndWideHops) {
  const std::vector<Hop> sevenRepeated(7, Hop{"R", true});
  std::vector<Hop> full = sevenRepeated, fullAfter = sevenRepeated;
  full.push_back({"WIDE3-3"});
  fullAfter.push_back({"WIDE3-2"});
  const struct {
    std::vector<Hop> path;
    std::uint8_t control;
    std::string info;
    std::vector<Hop> repeated;
  } cases[] = {
      {{{"N0CALL-7"}}, 0x03, "own", {{"N0CALL-7", true}}},
      {{{"RELAY"}, {"WIDE2-2"}}, 0x03, "alias", {{"N0CALL-7", true}, {"WIDE2-2"}}},
      {{{"WIDE1-1"}, {"WIDE2-1"}}, 0x03, "fill-in", {{"N0CALL-7", true}, {"WIDE2-1"}}},
      {{{"WIDE2-2"}}, 0x03, "wide", {{"N0CALL-7", true}, {"WIDE2-1"}}},
      {{{"OTHER", true}, {"WIDE2-1"}},
       0x03,
       "last hop",
       {{"OTHER", true}, {"N0CALL-7", true}, {"WIDE2", true}}},
      {{{"WIDE2"}}, 0x03, "used up", {}},
      {{{"WIDE1-2"}}, 0x03, "N above n", {}},
      {full, 0x03, "full", fullAfter},
      {{{"OTHER"}}, 0x03, "not mine", {}},
      {{{"WIDE2-2"}}, 0x00, "I via WIDE", {}},
      {{{"WIDE2-1"}}, 0x03, "wide", {}},  // the same frame as before, come back another way
      {{{"N0CALL-7"}}, 0x00, "retry", {{"N0CALL-7", true}}},
      {{{"N0CALL-7"}}, 0x00, "retry", {{"N0CALL-7", true}}},  // a session's retransmission
  };
  Script([&](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind != 'y' || f.Port != 0) return;
    for (const auto& c : cases)
      e.Send('K', 0, "", "", BuildKissFrame("CQ", "N0CALL", c.path, c.control, 0xF0, c.info));
    InterruptSoon();
  });
  const Result r = Run({"digi", "N0CALL-7", "--alias", "RELAY,WIDE1-1"});
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  std::vector<std::string> expected;
  for (const auto& c : cases)
    if (!c.repeated.empty())
      expected.push_back(BuildKissFrame("CQ", "N0CALL", c.repeated, c.control, 0xF0, c.info));
  std::vector<std::string> sent;
  for (const auto& f : engine.ReceivedOfKind('K')) {
    EXPECT_EQ(f.Port, 0);
    sent.push_back(f.Data);
  }
  EXPECT_EQ(sent, expected);
  // One line per transmission.
  EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), static_cast<long>(expected.size()))
      << r.Out;
  EXPECT_NE(r.Out.find("2026-01-02 12:00:00 [1] sent N0CALL>CQ,N0CALL-7*,WIDE2-1 UI pid=F0 "
                       "len=4: wide\n"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Err.find("*** not repeated on port 1, sent there within 30 s: N0CALL>CQ\n"),
            std::string::npos)
      << r.Err;
}

TEST_F(StationTest, DigiRepeatsAcrossPortsAndSendsItsId) {
  Script([&](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind != 'y' || f.Port != 0) return;
    const std::string own = BuildKissFrame("CQ", "N0CALL", {{"N0CALL-7"}}, 0x03, 0xF0, "twice");
    e.Send('K', 0, "", "", own);
    e.Send('K', 0, "", "", own);  // no duplicate check with a window of 0
    e.Send('K', 1, "", "", own);  // port 2 repeats nowhere
    e.Send('K', 0, "", "", BuildKissFrame("CQ", "N0CALL", {{"WIDE2-2"}}, 0x03, 0xF0, "w"));
    InterruptSoon();
  });
  const Result r = Run({"digi", "N0CALL-7", "--repeat", "1:2", "--dupe-window", "0", "--no-wide",
                        "--id-every", "60"});
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  const auto sent = engine.ReceivedOfKind('K');
  ASSERT_EQ(sent.size(), 2u);
  for (const auto& f : sent) EXPECT_EQ(f.Port, 1);
  EXPECT_NE(r.Out.find("[2] sent N0CALL>CQ,N0CALL-7* UI pid=F0 len=5: twice (heard on port 1)\n"),
            std::string::npos)
      << r.Out;
  // The ID goes out at once, on the port the digipeater sends on only.
  const auto ids = engine.ReceivedOfKind('M');
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(ids[0].Port, 1);
  EXPECT_EQ(ids[0].From, "N0CALL-7");
  EXPECT_EQ(ids[0].To, "ID");
  EXPECT_EQ(ids[0].Data, "N0CALL-7 digipeater");
  EXPECT_NE(r.Out.find("[2] sent N0CALL-7>ID UI pid=F0 len=19: N0CALL-7 digipeater\n"),
            std::string::npos)
      << r.Out;

  // With the cache the frame waits for the cache's timer (seconds away) instead.
  engine.ClearReceived();
  Script([&](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind != 'y' || f.Port != 0) return;
    e.Send('K', 0, "", "", BuildKissFrame("CQ", "N0CALL", {{"N0CALL-7"}}, 0x03, 0xF0, "c"));
    InterruptSoon();
  });
  const Result cached = Run({"digi", "N0CALL-7", "--cache"});
  ASSERT_EQ(cached.Status, kExitOk) << cached.Err;
  EXPECT_TRUE(engine.ReceivedOfKind('K').empty());
  EXPECT_TRUE(cached.Out.empty()) << cached.Out;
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
  EXPECT_NE(r.Out.find("monitor 2026-01-02 12:00:00 [1] heard N0CALL>CQ UI pid=F0 len=2: hi\n"),
            std::string::npos)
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
            "2026-01-02 12:00:00 beacon [2] N0CALL>ID: on the air\\r\n"
            "2026-01-02 12:00:00 beacon [1] N0CALL>ID: on the air\\r\n");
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
