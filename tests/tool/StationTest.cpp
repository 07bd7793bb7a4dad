// Every command of the station, run in process against the scripted engine: its main path, and
// each failure with its message and exit status.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "FrameBuilder.h"
#include "HeadlessScreen.h"
#include "StationFixture.h"
#include "TempDir.h"
#include "TempLog.h"
#include "ravelin/framework/Timer.h"
#include "station/Cli.h"
#include "station/Commands.h"
#include "station/Digipeater.h"
#include "station/Panel.h"

namespace ravelin::station {
namespace {

using test::BuildKissFrame;
using test::EngineFrame;
using test::Hop;
using test::ScriptedEngine;
using namespace std::string_literals;

// ---- engine errors and the command line ---------------------------------------------------------

TEST_F(StationTest, UnreachableEngineIsOneLineNamingHostAndPort) {
  // The port number outlives the listening socket, so the expected message can still be built from
  // engine.Port() after the engine has stopped taking connections.
  engine.StopListening();
  const Result r = Run({"info"});
  EXPECT_EQ(r.Status, kExitEngine);
  EXPECT_EQ(r.Err, "ravelin: cannot reach the engine at 127.0.0.1:" +
                       std::to_string(engine.Port()) + "\n");
  EXPECT_TRUE(r.Out.empty());
}

TEST_F(StationTest, SilentEngineTimesOut) {
  // Without a frame handler the engine takes the connection and answers nothing, which separates
  // this failure from a refused connection. The one-second timeout keeps the test short and
  // reappears in the message as "within 1 s".
  engine.OnFrame = nullptr;
  const Result r = Run({"info", "--timeout", "1"});
  EXPECT_EQ(r.Status, kExitEngine);
  EXPECT_EQ(r.Err, "ravelin: the engine at 127.0.0.1:" + std::to_string(engine.Port()) +
                       " accepted the connection but did not answer within 1 s: it may be out of "
                       "client slots (Dire Wolf serves 3); 'ravelin station FILE' runs several "
                       "roles in one process\n");
}

TEST_F(StationTest, WithOnceALostEngineEndsTheCommand) {
  // A connection can end by an orderly close or by a reset, and --once must turn both into an exit
  // with the engine status rather than a new attempt.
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
    // Skips whatever notices precede the final error. If no "ravelin:" was printed, find returns
    // npos and substr throws, so the test fails instead of comparing an empty string.
    const std::string last = r.Err.substr(r.Err.find("ravelin:"));
    // Either wording is accepted for either kind of ending; the test does not tie one to the reset
    // flag.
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
  // The letter in setup is the frame kind that shows the command is at work on a connection.
  // Seeing it a second time proves that the command restored its own setup and did not merely
  // reconnect.
  const struct {
    std::vector<std::string> args;
    char setup;  // what the command asks for again on the new connection
    bool reset;
  } cases[] = {
      {{"monitor"}, 'm', false},
      {{"digi", "N0CALL-7"}, 'k', true},
      {{"listen", "N0CALL-1"}, 'X', false},
      {{"beacon", "N0CALL", "--every", "3600", "on the air"}, 'M', true},
  };
  for (const auto& c : cases) {
    // The engine object serves all the cases, so frames recorded for the previous command have to
    // go before the next one runs.
    engine.ClearReceived();
    int setups = 0;
    Script([&](ScriptedEngine& e, const EngineFrame& f) {
      // The port test matters for a beacon, which sends one 'M' frame per port: with two ports,
      // counting both would reach 2 on the first connection and end the run before the engine is
      // ever lost.
      if (f.Kind != c.setup || f.Port != 0) return;  // once per connection
      // The second setup frame arrives on the new connection, so the command has recovered and can
      // be interrupted. That makes the exit status kExitOk, unlike the --once case, where losing
      // the engine is the result.
      if (++setups == 2) return InterruptSoon();
      // Gone, and refusing for a while: two attempts fail before it is back.
      Later([&] {
        // The drop runs from a later callback, not from inside the handler that is still dealing
        // with the client's frame.
        if (c.reset)
          e.ResetClient();
        else
          e.CloseClient();
        // Listening must stop along with the connection, or the first attempt would succeed. By
        // the pauses in the messages, the attempt about 1 s after the loss is refused and
        // announces 2 s more; listening resumes at 1.5 s, so the attempt at about 3 s gets
        // through.
        e.StopListening();
        Later([&] { engine.ResumeListening(); }, std::chrono::milliseconds(1500));
      });
    });
    const Result r = Run(c.args);
    EXPECT_EQ(r.Status, kExitOk) << r.Err;
    EXPECT_EQ(setups, 2) << c.args[0];
    const std::string at = "the engine at 127.0.0.1:" + std::to_string(engine.Port());
    // Matched without the start of the line, because the words for the loss depend on whether the
    // engine closed or reset the connection.
    EXPECT_NE(r.Err.find("; trying again in 1 s\n"), std::string::npos) << r.Err;
    // The clock in these notices is the fixture's fixed one, which is why a reconnection that
    // takes seconds still prints 12:00:00.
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
    // This check has to come before the standard answers, or the second connection would be served
    // like the others. Connections() counts from the start of the test and includes the current
    // one: 1 is lost, 2 stays silent, 3 works.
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
  // The pause grows from attempt to attempt: 1 s after the loss, 2 s after the unanswered
  // connection.
  EXPECT_NE(r.Err.find("*** 12:00:00 " + at + " did not answer; trying again in 2 s\n"),
            std::string::npos)
      << r.Err;
  EXPECT_NE(r.Err.find("*** 12:00:00 reconnected to " + at + "\n"), std::string::npos) << r.Err;
}

TEST_F(StationTest, UsageErrorsNeverReachTheEngine) {
  struct Case {
    // Besides bad syntax, the cases hold three less obvious rules. An empty item in a --via list
    // is an error and is not skipped; callsigns are compared after folding to upper case, so
    // N0CALL-1 and n0call-1 are the same station; and files to read or write are opened before any
    // connection is made.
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
      {{"panel", "--shot", "/nonexistent/panel.png"},
       "ravelin: cannot write the picture file /nonexistent/panel.png: No such file or "
       "directory\n"},
  };
  for (const auto& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.Status, kExitUsage);
    EXPECT_EQ(r.Err, c.err);
  }
  // The count covers all the cases together, so a single one that connected before checking its
  // arguments would show here.
  EXPECT_EQ(engine.Connections(), 0u);
}

TEST_F(StationTest, VersionHelpAndTheOwnCallFromTheEnvironment) {
  EXPECT_EQ(Run({"--version"}).Out, VersionText() + "\n");
  // rfind with position 0 can match at the start only, which makes it a "starts with" test. The
  // same form is used further down.
  EXPECT_EQ(VersionText().rfind("ravelin ", 0), 0u);
  // The three spellings must print the same text: the word help first, the flag after the command,
  // and the flag before it.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"help", "digi"}, {"digi", "-h"}, {"-h", "digi"}}) {
    const Result r = Run(args);
    EXPECT_EQ(r.Status, kExitOk);
    EXPECT_EQ(r.Out, HelpText("digi"));
  }
  EXPECT_EQ(Run({"help"}).Out, HelpText(""));
  // Checked at this point because the unproto run below does connect.
  EXPECT_EQ(engine.Connections(), 0u);

  ::setenv(kOwnCallVariable, "n0call-3", 1);
  // With the variable set, the first positional argument is the destination, so CQ is not taken
  // for the own call. The variable is removed right after the run and ahead of the first ASSERT,
  // whose early return would otherwise leave it set for later tests.
  const Result r = Run({"unproto", "CQ", "hello", "there"});
  ::unsetenv(kOwnCallVariable);
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  const auto frames = engine.ReceivedOfKind('M');
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].From, "N0CALL-3");
  EXPECT_EQ(frames[0].To, "CQ");
  // The remaining words are joined with single spaces into one text.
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
    // The s suffix builds the string from the literal's full length, so the written \0 stays part
    // of the data. A plain C string would end before it. Frame ports count from 0, so port 0 here
    // is "port 1" in the printed report.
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
  // Checks that the command also took its leave of the engine, beyond printing the right text.
  EXPECT_TRUE(LeftTheEngine());

  // Like Dire Wolf: no heard list at all, made-up counts; and no queue answer (as ldsped).
  engine.OnFrame = [base = standard](ScriptedEngine& e, const EngineFrame& f) {
    // Swallowing 'y' leaves the queue question unanswered, so that column prints "-" and the
    // command still ends with success. The standard answers are copied into base by the init
    // capture, which keeps them usable after OnFrame is replaced.
    if (f.Kind != 'y') base(e, f);
  };
  r = Run({"info"});
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  // The connections and bytes columns, 0 and 10000 in the first run, turn into "-" as well, and
  // one line below the table explains the dash.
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
  // Builds the text the way the engine sends it, with the port counted from 1 in the text but from
  // 0 in the frame header: port 1 with "Fm A To B" becomes " 2:Fm A To B".
  const auto text = [&](char kind, std::uint8_t port, const std::string& body) {
    e.Send(kind, port, "", "", " " + std::to_string(port + 1) + ":" + body, 0);
  };
  // Len=6 covers "hi", the escape byte and "[0m"; the closing carriage return belongs to the
  // monitor text and not to the frame. The escape byte must come out as \x1B, so that a received
  // frame cannot drive the terminal.
  text('U', 0,
       "Fm N0CALL To CQ Via RELAY*,WIDE2-1 <UI pid=F0 Len=6 PF=0 >[12:00:00]\rhi\x1b[0m\r\0"s);
  text('S', 0, "Fm N0CALL-1 To N0CALL-2 <SABME P=1 >[12:00:00]\r\0"s);
  text('T', 0, "Fm N0CALL-2 To N0CALL-1 <UA F=1 >[12:00:00]\r\0"s);
  // The header says 27 bytes but two follow. The printed line takes len= from the header and the
  // info from what is there, giving "len=27: \x82\x80".
  text('S', 0, "Fm N0CALL-1 To N0CALL-2 <XID P=1 Len=27 >[12:00:00]\r\x82\x80\r\0"s);
  // Len=10 is the nine characters of "hello two" plus the frame's own carriage return; the second
  // one ends the monitor text. The hex dump later shows that inner 0D, while the plain line leaves
  // it out.
  text('I', 1, "Fm A To B <I S1 R0 pid=0xF0 Len=10 P=0 >[12:00:01]\rhello two\r\r\0"s);
  text('S', 1, "Fm B To A <RNR R2 F=1 >[12:00:01]\r\0"s);
  // Which letter stands in the text decides between command and response, whatever its value: F=0
  // still prints "res", just without the F.
  text('S', 1, "Fm B To A <SREJ R1 F=0 >[12:00:01]\r\0"s);
  text('S', 1, "Fm B To A <FRMR F=1 Len=3 >[12:00:01]\r\0"s);
  text('S', 1, "Fm B To A <TEST P=1 Len=4 >[12:00:01]\rping\r\0"s);
}

TEST_F(StationTest, MonitorShowsEveryFrameTypeTheEngineReports) {
  Script([this](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind != 'm') return;
    DireWolfMonitorTexts(e);
    // The monitor would run on without end, so the script interrupts it once the last text has
    // been sent.
    InterruptSoon();
  });
  const Result r = Run({"monitor"});
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  // The time printed is the station's own and not the one in brackets in the text: the frames
  // marked 12:00:01 print as 12:00:00 too.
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
    // The filter "relay,b" ignores case and matches an address in any position. The first frame
    // passes through its RELAY hop, the others with B as destination or source, and the frames
    // between N0CALL-1 and N0CALL-2 drop out. Different options narrow the result together, as in
    // the last two cases.
    std::vector<std::string> args;
    // In the --hex case the row is padded to 16 bytes: ten are real, six print as "--", and the
    // carriage return 0D shows as a dot in the text column.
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
  // The script set above stays in place, so every run receives the same nine texts and differs
  // only in its options.
  for (const auto& c : cases) {
    std::vector<std::string> args{"monitor"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Run(args);
    ASSERT_EQ(r.Status, kExitOk) << r.Err;
    EXPECT_EQ(r.Out, c.out) << c.args[0];
  }
  const Result bad = Run({"monitor", "--type", "I,BOGUS"});
  // A list is refused as a whole when one of its types is unknown, even though "I" on its own is
  // valid.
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
    // The fields run destination, source, path, control byte, next byte, info. 0x7F is SABME with
    // the poll bit set. An empty optional leaves out the byte after the control field, as this
    // frame carries no PID.
    test::KissFrameFields sabme{"N0CALL-2", "N0CALL-1", {}, 0x7F, none, ""};
    // The command bit in the destination address alone marks a command, in the source address
    // alone a response. Frames built below with neither print no "cmd" or "res".
    sabme.DestC = true;
    raw(BuildKissFrame(sabme));
    // In modulo 128 the control field has two bytes, so the place of the PID holds the second one
    // and the PID F0 moves to the front of the info. 0x02 gives N(S) 1, 0x00 gives N(R) 0, and
    // len=6 counts "hello" with its carriage return.
    test::KissFrameFields i{"N0CALL-2", "N0CALL-1", {}, 0x02, 0x00, "\xF0hello\r"};
    i.DestC = true;
    raw(BuildKissFrame(i));  // N(S) 1, N(R) 0, PID F0
    // The reply goes the other way, so the modulus learned from the SABME has to hold for both
    // directions. In 0x05 the low bit is the final bit and the rest, 2, is N(R).
    test::KissFrameFields rr{"N0CALL-1", "N0CALL-2", {}, 0x01, 0x05, ""};
    rr.SourceC = true;
    raw(BuildKissFrame(rr));  // N(R) 2, final
    // 0x2F is SABM, which opens this pair's session in modulo 8 while the other pair stays at 128.
    // The modulus is therefore kept per pair of stations.
    raw(BuildKissFrame("B", "A", {}, 0x2F, none));
    // One control byte holds both numbers here: 0x22 has 1 in bits 1 to 3 for N(S) and 1 in bits 5
    // to 7 for N(R). The byte after it is the PID again.
    raw(BuildKissFrame("B", "A", {}, 0x22, 0xF0, "x"));  // modulo 8: N(S) 1, N(R) 1
    // A session seen only from its middle: its RR (two control bytes) tells the modulus.
    raw(BuildKissFrame("D", "C", {}, 0x01, 0x08, ""));
    // Read with the modulus learned from the RR: 0x08 halved is N(S) 4 and 0x06 halved is N(R) 3,
    // with F0 as the PID after them.
    raw(BuildKissFrame("C", "D", {}, 0x08, 0x06, "\xF0y"));
    raw(BuildKissFrame("CQ", "N0CALL", {{"RELAY", true}, {"WIDE2-1"}}, 0x03, 0xF0, "ui"));
    // 0xAF is XID, which has no PID. The value in the PID's place is thus the first info byte, and
    // the frame prints two bytes, 82 and 80.
    raw(BuildKissFrame("CQ", "N0CALL", {}, 0xAF, 0x82, "\x80"));
    // Even a frame that cannot be parsed gets its line, "> ?", with both addresses empty, and must
    // not stop the monitor.
    raw("\x00\x01\x02"s);  // no address field
    e.Send('T', 0, "", "", " 1:Fm N0CALL-2 To N0CALL-1 <UA F=1 >[12:00:00]\r\0"s);
    // The text of a heard frame must add nothing to the output, because its raw form has already
    // been printed. The text of a sent frame, as in the line before, is the one source for it and
    // is shown.
    e.Send('S', 0, "", "", " 1:Fm N0CALL-1 To N0CALL-2 <SABME P=1 >[12:00:00]\r\0"s);
    // The engine's own SABME comes only as text, and sets the modulus all the same.
    e.Send('T', 0, "", "", " 1:Fm E To F <SABME P=1 >[12:00:00]\r\0"s);
    // Shows that the modulus came from the text: with 128 this is S2 R1 and PID F0. Read in modulo
    // 8, the same bytes would give S2 R0 and take 0x02 for the PID.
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
  // Raw mode needs both requests, 'k' for the raw frames and 'm' for the texts of the engine's own
  // frames.
  EXPECT_FALSE(engine.ReceivedOfKind('k').empty());
  EXPECT_FALSE(engine.ReceivedOfKind('m').empty());
}

// ---- unproto, beacon, digi ----------------------------------------------------------------------

TEST_F(StationTest, UnprotoSendsOneFrameAndWaitsUntilTheEngineHasIt) {
  const Result r = Run(
      {"unproto", "N0CALL", "CQ", "--via", "WIDE1-1,WIDE2-2", "--radio-port", "2", "hello", "all"});
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  const auto frames = engine.ReceivedOfKind('V');
  ASSERT_EQ(frames.size(), 1u);
  // The command line counts ports from 1 and the frames from 0, so --radio-port 2 arrives as 1.
  EXPECT_EQ(frames[0].Port, 1);
  EXPECT_EQ(frames[0].From, "N0CALL");
  EXPECT_EQ(frames[0].To, "CQ");
  EXPECT_EQ(frames[0].Pid, 0xF0);
  // The data starts with the number of digipeaters, followed by ten bytes for each. Two of them
  // put the text at 1 + 2 * 10 = 21; with the single one of the beacon test it is at 11.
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
    // The number of ports is known only once the engine has answered, so this usage error comes
    // after connecting. It keeps the usage status, and the command still has to leave the engine
    // properly.
    EXPECT_EQ(r.Status, kExitUsage);
    EXPECT_EQ(r.Err, "ravelin: " + c.what + ": the engine at 127.0.0.1:" +
                         std::to_string(engine.Port()) + " has 2 ports\n");
    // Nothing may go on the air before the refusal, not even for the valid 1:1 in the same
    // --repeat list.
    EXPECT_TRUE(engine.ReceivedOfKind('M').empty());
    EXPECT_TRUE(engine.ReceivedOfKind('K').empty());
    EXPECT_TRUE(LeftTheEngine());
  }
}

TEST_F(StationTest, LogFileHoldsTheComponentsAndTheLinksLines) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  test::TempDir dir;
  const std::string log = (dir.Path() / "station.log").string();
  // The temporary stream closes at the end of the statement, so the old line is on disk before the
  // command opens the file. Its absence afterwards shows that a run starts the log afresh.
  std::ofstream(log) << "left from an earlier run\n";
  const Result r = Run({"unproto", "N0CALL", "CQ", "hi", "--log", log, "--trace", "4"});
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  std::ifstream in(log);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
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

// An engine that stops reading fills the link: a beacon it refuses is no "sent" line but a notice.
TEST_F(StationTest, ABeaconTheLinkRefusesIsNotPrintedAsSent) {
  // Built and stepped by hand instead of through Run, because the test has to act on the link
  // between the first round and the next beacon.
  const auto station = Build({"beacon", "N0CALL-5", "on air"});
  Station& s = station->S;
  ArmBeacon(s, "N0CALL-5", "BEACON", {}, "on air", 60, nullptr, nullptr);
  s.Start();
  // Waiting for an answer from the engine makes sure the first round was handled on a working
  // link. The output saved next is then complete and can serve as the baseline.
  ASSERT_TRUE(s.RoundTrip());  // the first round has gone out
  const std::string before = station->Out.str();
  EXPECT_NE(before.find("[1] sent N0CALL-5>BEACON UI"), std::string::npos) << before;
  StallAndFill(s.Api);
  // Raises the beacon event directly instead of waiting for the interval to pass. The port in this
  // event counts from 1, as the notice shows.
  s.Api.OnBeacon(2, "N0CALL-5", "BEACON", "", "on air");
  EXPECT_EQ(station->Out.str(), before);
  EXPECT_EQ(station->Err.str(),
            "*** 12:00:00 beacon on port 2 not sent: the link to the engine did not take it\n");
}

// What the digipeater does with each path, in the order the frames arrive; an empty expectation
// means the frame is not repeated.
TEST_F(StationTest, DigiRepeatsForItsCallAliasesAndWideHops) {
  const std::vector<Hop> sevenRepeated(7, Hop{"R", true});
  // Seven used hops plus one make eight, the longest path an AX.25 address field holds here. There
  // is no room to insert the own call, so just the count is lowered: WIDE3-3 becomes WIDE3-2.
  std::vector<Hop> full = sevenRepeated, fullAfter = sevenRepeated;
  full.push_back({"WIDE3-3"});
  fullAfter.push_back({"WIDE3-2"});
  const struct {
    // The own call or an alias is replaced by N0CALL-7 marked as repeated. For WIDEn-N the call is
    // inserted in front and N drops by one: WIDE2-2 becomes N0CALL-7*,WIDE2-1, and WIDE2-1 becomes
    // N0CALL-7*,WIDE2*. The first hop not yet repeated decides, so OTHER unmarked blocks a frame
    // and OTHER marked does not.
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
    // The condition on the port keeps a 'y' for another port from sending the whole batch again,
    // which would upset the duplicate check.
    if (f.Kind != 'y' || f.Port != 0) return;
    for (const auto& c : cases)
      e.Send('K', 0, "", "", BuildKissFrame("CQ", "N0CALL", c.path, c.control, 0xF0, c.info));
    InterruptSoon();
  });
  const Result r = Run({"digi", "N0CALL-7", "--alias", "RELAY,WIDE1-1"});
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  // The expected frames are built with the same helper as the input, so the comparison covers
  // every byte and also the order of transmission.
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
  // The rule 1:2 means heard on port 1, sent on port 2. Of the four frames scripted above, the two
  // copies from port 1 go out; the one heard on port 2 has no rule, and --no-wide stops the
  // WIDE2-2 frame.
  const Result r = Run({"digi", "N0CALL-7", "--repeat", "1:2", "--dupe-window", "0", "--no-wide",
                        "--id-every", "60"});
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  const auto sent = engine.ReceivedOfKind('K');
  ASSERT_EQ(sent.size(), 2u);
  // Index 1 is the port printed as [2].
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
  // A new script is set because the old one would send its four frames again.
  Script([&](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind != 'y' || f.Port != 0) return;
    e.Send('K', 0, "", "", BuildKissFrame("CQ", "N0CALL", {{"N0CALL-7"}}, 0x03, 0xF0, "c"));
    InterruptSoon();
  });
  const Result cached = Run({"digi", "N0CALL-7", "--cache"});
  ASSERT_EQ(cached.Status, kExitOk) << cached.Err;
  // The interrupt comes before the cache's timer, so neither a frame nor a line may appear. What
  // the cache does when its timer fires is tested next.
  EXPECT_TRUE(engine.ReceivedOfKind('K').empty());
  EXPECT_TRUE(cached.Out.empty()) << cached.Out;
}

// The cache's transmissions are printed as its timer makes them: a line for each frame the link
// took, none for one it refused (an engine that stopped reading).
TEST_F(StationTest, DigiPrintsWhatTheCacheSendsAsItSendsIt) {
  const auto station = Build({"digi", "N0CALL-7", "--cache"});
  Station& s = station->S;
  s.Api.SetCallSign("N0CALL-7");
  DigiRules rules;
  rules.Cache = true;
  // Declared after the station it refers to, so it is destroyed first.
  Digipeater digi(s, rules);
  digi.Attach(true);
  TL2Digi& cache = *s.Api.L2Digi();
  // Small values bring the cache's timer within the 5 s limits of the waits below.
  cache.TimeOut = 200;
  cache.KeepAlive = 2;
  s.Start();
  ASSERT_TRUE(s.RoundTrip());
  ASSERT_TRUE(cache.Active());
  engine.Send('K', 0, "", "", BuildKissFrame("CQ", "N0CALL", {{"N0CALL-7"}}, 0x03, 0xF0, "c"));
  ASSERT_TRUE(s.Run([&] { return engine.ReceivedOfKind('K').size() == 1; }, 5s));
  const std::string once = "2026-01-02 12:00:00 [1] sent N0CALL>CQ,N0CALL-7* UI pid=F0 len=1: c\n";
  EXPECT_EQ(station->Out.str(), once);
  StallAndFill(s.Api);
  // The output is compared after the cache has let go of the frame. Looking earlier could miss a
  // line for a transmission that the filled link refuses.
  ASSERT_TRUE(s.Run([&] { return cache.SmartList() == nullptr; }, 5s));
  EXPECT_EQ(station->Out.str(), once);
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
  // The lengths passed to replace are those of the strings searched for, 17 here, then 16 and 13.
  // Each position is searched afresh after the previous change, because "True" is one character
  // shorter than "False" and moves what follows.
  form.replace(monitor, 17, "  Monitor = True");
  // A form that activates itself still goes to the engine the command line names.
  const std::size_t active = form.find("  Active = False");
  ASSERT_NE(active, std::string::npos);
  form.replace(active, 16, "  Active = True");
  const std::size_t port = form.find("  Port = 8000");
  ASSERT_NE(port, std::string::npos);
  // Port 1 is a deliberately wrong address: if the form's port won over the command line's, the
  // run could not reach the scripted engine.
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
  // Events printed by a station start with the kind of event, here "monitor", ahead of the line
  // the monitor command would print.
  EXPECT_NE(r.Out.find("monitor 2026-01-02 12:00:00 [1] heard N0CALL>CQ UI pid=F0 len=2: hi\n"),
            std::string::npos)
      << r.Out;
}

TEST_F(StationTest, StationFromAFormBeaconsAndPrintsItsEvents) {
  test::TempDir dir;
  const std::string file = (dir.Path() / "beacon.form").string();
  // #13 is a carriage return in the form's string syntax, and it comes out as a visible \r in the
  // printed event. The form names no destination, and the beacon goes to ID.
  std::ofstream(file) << "object Beacon1: TAGWAPI\n  CallSign = 'N0CALL'\n  Beacon = True\n"
                         "  BeaconText = 'on the air'#13\nend\n";
  int beacons = 0;
  Script([&](ScriptedEngine&, const EngineFrame& f) {
    // One round sends a beacon on each of the two ports, so the second 'M' marks its end and the
    // interrupt cannot cut the round short.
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

TEST_F(StationTest, BadFormFileIsOneLineAndExitStatus4) {
  test::TempDir dir;
  const std::string bad = dir.File("bad.form"), big = dir.File("big.form");
  // The unknown property stands on the third line, which the message has to name. The wording
  // after the line number is left open.
  std::ofstream(bad) << "object AGWAPI1: TAGWAPI\n  Port = 8000\n  NoSuchThing = 1\nend\n";
  // 5 << 20 bytes is 5 MiB, above the limit of 4 MiB named in the message. The content is blank,
  // so the size alone is at issue.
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
    // The first newline is also the last character, hence exactly one line. The check before it
    // rules out an empty text, for which both sides would be npos and compare equal.
    EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << r.Err;
  }
  EXPECT_EQ(engine.Connections(), 0u);
}

// ---- panel --------------------------------------------------------------------------------------

// Runs Step every 20 ms while the command runs, until it returns true.
class Steps {
 public:
  // Step runs on the command's own event loop, between its other events, so it may touch the
  // panel's controls directly. Returning false means "call me again".
  explicit Steps(std::function<bool()> Step) {
    FTimer.SetInterval(20);
    // The handler holds this, so the object must stay where it is and outlive the run. The tests
    // declare it ahead of Run and after the variables that its step captures.
    FTimer.OnTimer = [this, Step = std::move(Step)](TObject*) {
      // Once Step has returned true it is not called again, though the timer goes on ticking.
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
  // The command creates its form itself, so the first one shown is where the test gets hold of it.
  // Later windows, such as the About box, add their caption to the list but leave the pointer
  // alone.
  screen.Backend.OnShow = [&](TForm& form, const TBitmap&) {
    shown.push_back(form.Caption());
    if (panel == nullptr) panel = dynamic_cast<TPanelForm*>(&form);
  };
  int step = 0;
  Steps steps([&] {
    if (panel == nullptr) return false;
    // Each case waits for its condition by returning false, then checks the rest and sends what
    // the next case waits for. Nothing depends on how long the panel takes.
    switch (step) {
      case 0:  // up: the link, the registration, the version and both ports
        if (!panel->RegisteredLamp->LEDOn()) return false;
        EXPECT_TRUE(panel->LinkLamp->LEDOn());
        EXPECT_EQ(panel->RegisteredLabel->Caption(), "Registered as N0CALL-1");
        EXPECT_EQ(panel->VersionLabel->Caption(), "Engine version 2005.127");
        EXPECT_EQ(panel->PortsLabel->Caption(), "2 ports");
        EXPECT_EQ(panel->PortLamps.size(), 2u);
        EXPECT_FALSE(panel->SessionLamp->LEDOn());
        // Port index 1 belongs to the text " 2:" and to PortLamps[1], so the next step expects
        // that lamp lit and the first port's dark.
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
        ++step;                       // first: the box's modal loop below runs these steps too
        panel->AboutButton->Click();  // shown modally; with no input it closes again
        EXPECT_EQ(shown.back(), "About Ravelin");
        panel->Close();
        return false;
      default:
        return true;
    }
    ++step;
    return false;
  });
  const Result r = Run({"panel", "N0CALL-1"});
  EXPECT_EQ(r.Status, kExitOk) << r.Err;
  // The checks inside the steps count only if they were reached. A final value of 3 proves that
  // the run went through all of them and did not end early.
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
      // The flag makes the loss happen once. Later ticks wait for the link lamp to go dark before
      // looking at the rest.
      engine.CloseClient();
      lost = true;
      return false;
    }
    if (panel->LinkLamp->LEDOn()) return false;
    EXPECT_NE(panel->StatusLabel->Caption().find("closed the connection"), std::string::npos);
    // The window stays open after the loss with the reason in its status line. The command ends
    // when it is closed, and then still reports the loss with the engine's exit status.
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
  // No step closes the panel here: with --shot the command ends by itself once the picture is
  // saved.
  const Result r = Run({"panel", "--shot", dir.File("panel.png")});
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  TBitmap shot;
  ASSERT_TRUE(shot.LoadFromFile(dir.File("panel.png")));
  EXPECT_EQ(shot.Width(), 300);
  // A lit link lamp in the file shows that the picture was taken after the engine had answered,
  // not when the window first appeared.
  EXPECT_EQ(shot.Pixel(15, 16), clLime);  // the link lamp, lit
  EXPECT_TRUE(LeftTheEngine());
  const Result unwritable = Run({"panel", "--shot", dir.File("no/such/dir/panel.png")});
  EXPECT_EQ(unwritable.Status, kExitUsage);
}

}  // namespace
}  // namespace ravelin::station
