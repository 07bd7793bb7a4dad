// Converse sessions, run in process against the scripted engine: connect and listen, what is
// sent and how fast, what is printed and where, the command escape, the terminal's line editing,
// and how each session ends and with which status.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ChildProcess.h"
#include "StationFixture.h"
#include "TempDir.h"
#include "TempLog.h"
#include "station/Cli.h"

namespace ravelin::station {
namespace {

using test::EngineFrame;
using test::ScriptedEngine;
using namespace std::string_literals;

using ConverseTest = StationTest;

std::string Joined(const std::vector<EngineFrame>& frames) {
  std::string all;
  for (const auto& f : frames) all += f.Data;
  return all;
}

std::string Count(std::uint32_t n) {
  return {static_cast<char>(n & 0xFF), static_cast<char>(n >> 8), '\0', '\0'};
}

// ---- connect: the main paths --------------------------------------------------------------------

TEST_F(ConverseTest, ConnectSendsTypedLinesAndMarksWhatArrives) {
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
  EXPECT_EQ(r.Out, "N0CALL-1> got hello\nN0CALL-1> got second line\n");
  EXPECT_EQ(r.Err,
            "*** 12:00:00 connecting to N0CALL-1 via RELAY on port 2\n"
            "*** 12:00:00 connected to N0CALL-1\n"
            "*** 12:00:00 disconnected from N0CALL-1\n");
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

TEST_F(ConverseTest, ConnectSendsTheFileFirstWithTheChosenLineEndAndCapturesWhatArrives) {
  test::TempDir dir;
  const std::string file = dir.File("send.txt"), capture = dir.File("capture.txt");
  std::ofstream(file) << "from the file\r\n~. is no command here\n";
  std::ofstream(capture) << "earlier\n";
  Keyboard keyboard;
  Script([&](ScriptedEngine& e, const EngineFrame& f) {
    AcceptingRemote(e, f);
    if (f.Kind == 'C') {
      e.Send('D', f.Port, f.To, f.From, "raw \x1b[2J\rpart", 0xF0);
      e.Send('D', f.Port, f.To, f.From, "ial\r", 0xF0);
      keyboard.Type("typed\n");
      keyboard.Close();
    }
  });
  const Result r = Run(
      {"connect", "N0CALL-2", "N0CALL-1", "--send", file, "--eol", "crlf", "--capture", capture},
      keyboard.Fd());
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  EXPECT_EQ(Joined(engine.ReceivedOfKind('D')),
            "from the file\r\n~. is no command here\r\ntyped\r\n");
  // The capture has the bytes as they came, with the marks and LF line ends the screen shows.
  EXPECT_EQ(test::ReadFile(capture),
            "earlier\nN0CALL-1> raw \x1b[2J\nN0CALL-1> partial\n"
            "N0CALL-1> got from the file\nN0CALL-1> got ~. is no command here\n"
            "N0CALL-1> got typed\n");
  EXPECT_EQ(r.Out.find('\x1b'), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("N0CALL-1> raw \\x1B[2J\n"), std::string::npos) << r.Out;
}

TEST_F(ConverseTest, ConnectWaitsForQueuedFramesBeforeDisconnecting) {
  Keyboard keyboard;
  int queries = 0;
  Script([&](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind == 'Y') {
      // Two frames still on their way for the first two questions.
      e.Send('Y', f.Port, f.From, f.To, Count(++queries < 3 ? 2 : 0));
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

// Dire Wolf answers the version at once and the frames-outstanding count from its link thread, so
// the count may come after the version answer that was asked behind it. Here every count comes
// just after the next version answer: the session is not ended while the engine still reports
// frames to send.
TEST_F(ConverseTest, ConnectWaitsForACountThatComesAfterTheVersionAnswer) {
  Keyboard keyboard;
  std::vector<EngineFrame> unanswered;
  int counts = 0;
  std::uint32_t lastCount = 99;
  std::optional<std::uint32_t> countAtDisconnect;
  Script([&](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind == 'Y') {
      unanswered.push_back(f);
      return;
    }
    if (f.Kind == 'R')
      for (const EngineFrame& y : std::exchange(unanswered, {})) {
        lastCount = ++counts < 4 ? 3 : 0;  // three frames still on their way for a while
        e.Send('Y', y.Port, y.From, y.To, Count(lastCount));
      }
    if (f.Kind == 'd') countAtDisconnect = lastCount;
    AcceptingRemote(e, f);
    if (f.Kind == 'C') {
      keyboard.Type("one\ntwo\nthree\n");
      keyboard.Close();
    }
  });
  const Result r = Run({"connect", "N0CALL-2", "N0CALL-1"}, keyboard.Fd());
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  ASSERT_TRUE(countAtDisconnect.has_value());
  EXPECT_EQ(*countAtDisconnect, 0u) << "disconnected with frames outstanding";
}

// ---- connect: reading no faster than the engine takes it ----------------------------------------

TEST_F(ConverseTest, ConnectHoldsItsInputWhileTheEngineIsBehind) {
  Keyboard keyboard;
  std::string typed;
  for (int i = 0; i < 100; ++i) typed += "line " + std::to_string(i) + "\n";
  bool behind = true;
  std::size_t mostSentWhileBehind = 0;
  Script([&](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind == 'Y') {
      const std::size_t sent = engine.ReceivedOfKind('D').size();
      if (behind) mostSentWhileBehind = std::max(mostSentWhileBehind, sent);
      // Far behind for a while, then caught up at once.
      if (behind && engine.ReceivedOfKind('Y').size() >= 3) behind = false;
      e.Send('Y', f.Port, f.From, f.To, Count(behind ? 20 : 0));
      return;
    }
    AcceptingRemote(e, f);
    if (f.Kind == 'C') {
      keyboard.Type(typed);
      keyboard.Close();
    }
  });
  const Result r = Run({"connect", "N0CALL-2", "N0CALL-1"}, keyboard.Fd());
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  // The window of 8 and the frame that passed it, then nothing while 20 are outstanding.
  EXPECT_LE(mostSentWhileBehind, 9u);
  std::string sent = Joined(engine.ReceivedOfKind('D'));
  std::replace(sent.begin(), sent.end(), '\r', '\n');
  EXPECT_EQ(sent, typed);
}

TEST_F(ConverseTest, ConnectToAStalledEngineReadsLittleAndEndsWithWhatWasNotSent) {
  Keyboard keyboard;
  const std::string line(99, 'x');
  Script([&](ScriptedEngine& e, const EngineFrame& f) {
    AcceptingRemote(e, f);
    if (f.Kind != 'C') return;
    e.PauseReading();
    for (int i = 0; i < 500; ++i) keyboard.Type(line + "\n");  // 50 kB, within the pipe
  });
  const Result r = Run({"connect", "N0CALL-2", "N0CALL-1", "--timeout", "1"}, keyboard.Fd());
  EXPECT_EQ(r.Status, kExitEngine);
  int unread = 0;
  ASSERT_EQ(::ioctl(keyboard.Fd(), FIONREAD, &unread), 0);
  EXPECT_GE(unread, 50000 - 2 * static_cast<int>(kLineLimit)) << "read ahead of the engine";
  const std::string last = r.Err.substr(r.Err.find("ravelin:"));
  EXPECT_EQ(last.rfind("ravelin: the engine at 127.0.0.1:" + std::to_string(engine.Port()) +
                           " stopped answering (",
                       0),
            0u)
      << last;
  EXPECT_NE(last.find(" lines read and not sent"), std::string::npos) << last;
  EXPECT_EQ(last.find('\n'), last.size() - 1);
}

TEST_F(ConverseTest, ConnectEndsNonZeroWhenTheSessionEndsWithInputNotSent) {
  Keyboard keyboard;
  Script([&](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind == 'Y') {
      e.Send('Y', f.Port, f.From, f.To, Count(30));  // never catches up
      if (engine.ReceivedOfKind('Y').size() == 2)
        e.Send('d', f.Port, f.To, f.From, "*** DISCONNECTED From Station " + f.To + "\r\0"s);
      return;
    }
    AcceptingRemote(e, f);
    if (f.Kind == 'C')
      for (int i = 0; i < 40; ++i) keyboard.Type("line " + std::to_string(i) + "\n");
  });
  const Result r = Run({"connect", "N0CALL-2", "N0CALL-1"}, keyboard.Fd());
  EXPECT_EQ(r.Status, kExitSession);
  const std::string last = r.Err.substr(r.Err.find("ravelin:"));
  EXPECT_EQ(last.rfind("ravelin: N0CALL-1 disconnected before the engine took all input (", 0), 0u)
      << r.Err;
  EXPECT_NE(r.Err.find("*** 12:00:00 N0CALL-1 disconnected\n"), std::string::npos) << r.Err;
}

// ---- connect: how a session ends ----------------------------------------------------------------

TEST_F(ConverseTest, RemoteDisconnectEndsTheSession) {
  Keyboard keyboard;
  Script([&](ScriptedEngine& e, const EngineFrame& f) {
    AcceptingRemote(e, f);
    if (f.Kind != 'C') return;
    e.Send('D', f.Port, f.To, f.From, "73 and no line end", 0xF0);
    e.Send('d', f.Port, f.To, f.From, "*** DISCONNECTED From Station " + f.To + "\r\0"s);
  });
  const Result r = Run({"connect", "N0CALL-2", "N0CALL-1"}, keyboard.Fd());
  EXPECT_EQ(r.Status, kExitOk) << r.Err;
  EXPECT_NE(r.Err.find("*** 12:00:00 N0CALL-1 disconnected\n"), std::string::npos) << r.Err;
  EXPECT_EQ(r.Out, "N0CALL-1> 73 and no line end\n");
  EXPECT_TRUE(engine.ReceivedOfKind('d').empty());
}

TEST_F(ConverseTest, CtrlCDisconnectsAndASecondOneStopsWaitingForTheEngine) {
  for (const bool confirmed : {true, false}) {
    Keyboard keyboard;  // never closed: only the interrupt ends the session
    Script([&](ScriptedEngine& e, const EngineFrame& f) {
      if (f.Kind == 'd' && !confirmed) {
        InterruptSoon();
        return;
      }
      AcceptingRemote(e, f);
      if (f.Kind == 'D') RequestInterrupt();
      if (f.Kind == 'C') keyboard.Type("bye\n");
    });
    const Result r = Run({"connect", "N0CALL-2", "N0CALL-1"}, keyboard.Fd());
    EXPECT_EQ(engine.ReceivedOfKind('d').size(), 1u);
    if (confirmed) {
      EXPECT_EQ(r.Status, kExitOk) << r.Err;
      EXPECT_NE(r.Err.find("*** 12:00:00 disconnected from N0CALL-1\n"), std::string::npos)
          << r.Err;
    } else {
      EXPECT_EQ(r.Status, kExitEngine);
      EXPECT_EQ(r.Err.substr(r.Err.find("ravelin:")),
                "ravelin: interrupted before the engine confirmed the disconnect from N0CALL-1\n");
    }
    engine.ClearReceived();
  }
}

TEST_F(ConverseTest, CtrlCWhileConnectingGivesUpAtOnce) {
  Keyboard keyboard;
  Script([&](ScriptedEngine&, const EngineFrame& f) {
    if (f.Kind == 'C') InterruptSoon();  // the remote never answers; the retries would take long
  });
  // Waiting for a retry-out that never comes would end only by the runner's watchdog.
  const Result r = Run({"connect", "N0CALL-2", "N0CALL-9"}, keyboard.Fd());
  EXPECT_EQ(r.Status, kExitSession);
  EXPECT_EQ(r.Err.substr(r.Err.find("ravelin:")), "ravelin: gave up connecting to N0CALL-9\n");
  const auto disconnects = engine.ReceivedOfKind('d');
  ASSERT_EQ(disconnects.size(), 1u);  // the engine stops trying too
  EXPECT_EQ(disconnects[0].To, "N0CALL-9");
}

TEST_F(ConverseTest, RetryOutAndRefusalEndWithTheirOwnStatus) {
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

// The terminal closing (SIGHUP) ends a session as cleanly as Ctrl-C and SIGTERM: the remote
// station is told, and the exit status is 0.
TEST_F(ConverseTest, HangUpAndTerminateSignalsDisconnectTheSession) {
  for (const int signal : {SIGHUP, SIGTERM, SIGINT}) {
    engine.ClearReceived();
    Script(AcceptingRemote);
    test::ChildProcess station(
        {RAVELIN_TOOL, "connect", "N0CALL-2", "N0CALL-1", "--port", std::to_string(engine.Port())});
    ASSERT_TRUE(station.WaitForOutput(loop, "connected to N0CALL-1", kWatchdog, true))
        << station.Err();
    station.Signal(signal);
    ASSERT_TRUE(station.WaitForExit(loop, kWatchdog)) << station.Err();
    EXPECT_EQ(station.Status(), kExitOk) << signal << ": " << station.Err();
    EXPECT_EQ(engine.ReceivedOfKind('d').size(), 1u) << signal;
    EXPECT_NE(station.Err().find("disconnected from N0CALL-1\n"), std::string::npos)
        << station.Err();
  }
}

// Started as a background job ("ravelin connect ... &"), the station cannot read its terminal;
// brought to the foreground (fg: the terminal handed to its group, then SIGCONT) it must start
// reading, with the line editor, and what was typed meanwhile goes out.
TEST_F(ConverseTest, AConnectStartedInTheBackgroundReadsOnceBroughtToTheForeground) {
  Script(AcceptingRemote);
  int terminal = -1, station = -1;
  ASSERT_EQ(::openpty(&terminal, &station, nullptr, nullptr, nullptr), 0);
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  const std::string port = std::to_string(engine.Port());
  // A session leader with the terminal as its own, as a shell is; the station in a job of its own.
  const pid_t shell = ::fork();
  ASSERT_GE(shell, 0);
  if (shell == 0) {
    ::close(terminal);
    ::close(go[1]);
    if (::setsid() < 0 || ::ioctl(station, TIOCSCTTY, 0) != 0) ::_exit(120);
    const pid_t job = ::fork();
    if (job == 0) {
      ::setpgid(0, 0);
      for (const int fd : {0, 1, 2}) ::dup2(station, fd);
      ::execl(RAVELIN_TOOL, RAVELIN_TOOL, "connect", "N0CALL-2", "N0CALL-1", "--port", port.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::setpgid(job, job);
    char byte = 0;
    if (::read(go[0], &byte, 1) != 1) ::kill(job, SIGKILL);
    ::signal(SIGTTOU, SIG_IGN);  // a shell's fg from a group about to leave the foreground
    ::tcsetpgrp(station, job);
    ::kill(-job, SIGCONT);
    int status = 0;
    ::waitpid(job, &status, 0);
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 121);
  }
  ::close(station);
  ::close(go[0]);
  // However the test ends: the station hears its terminal hang up, the shell is reaped.
  struct Ending {
    int& terminal;
    int& go;
    pid_t shell;
    bool reaped = false;
    ~Ending() {
      if (go >= 0) ::close(go);
      if (terminal >= 0) ::close(terminal);
      if (reaped) return;
      ::kill(shell, SIGKILL);
      ::waitpid(shell, nullptr, 0);
    }
  } ending{terminal, go[1], shell};
  // What the station writes is drained, so that it never waits on a full terminal.
  std::string shown;
  TFdWatch screen(terminal);
  screen.OnReadable = [&](TObject*) {
    char bytes[512];
    const ssize_t n = ::read(terminal, bytes, sizeof bytes);
    if (n > 0) shown.append(bytes, static_cast<std::size_t>(n));
  };
  screen.Start();
  ASSERT_TRUE(
      WaitFor([&] { return shown.find("connected to N0CALL-1") != std::string::npos; }, kWatchdog))
      << shown;
  const std::string typed = "typed while in the background\r";
  ASSERT_EQ(::write(terminal, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  loop.RunFor(std::chrono::milliseconds(200));
  EXPECT_TRUE(engine.ReceivedOfKind('D').empty()) << "a background job does not read";
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  ASSERT_TRUE(WaitFor([&] { return !engine.ReceivedOfKind('D').empty(); }, kWatchdog)) << shown;
  EXPECT_EQ(Joined(engine.ReceivedOfKind('D')), "typed while in the background\r");
  ASSERT_EQ(::write(terminal, "~.\r", 3), 3);
  int status = -1;
  ASSERT_TRUE(WaitFor([&] { return ::waitpid(shell, &status, WNOHANG) == shell; }, kWatchdog))
      << shown;
  ending.reaped = true;
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kExitOk) << shown;
  EXPECT_EQ(engine.ReceivedOfKind('d').size(), 1u);
}

// A daemon started with its standard streams closed (by a supervisor, or "<&- >&- 2>&-"): the
// descriptors the station opens itself must not take their numbers, or standard input would read
// the signal pipe (a signal would go unnoticed) and the error stream would write into the engine
// connection.
TEST_F(ConverseTest, ListenWithItsStandardStreamsClosedStillEndsOnASignal) {
  for (const std::string closed : {"<&-", "<&- >&- 2>&-"}) {
    engine.ClearReceived();
    test::ChildProcess station({"/bin/sh", "-c", "exec \"$0\" \"$@\" " + closed, RAVELIN_TOOL,
                                "listen", "N0CALL-1", "--port", std::to_string(engine.Port())});
    ASSERT_TRUE(WaitFor([&] { return !engine.ReceivedOfKind('X').empty(); }, kWatchdog)) << closed;
    loop.RunFor(std::chrono::seconds(1));  // the station idles on its watches
    station.Signal(SIGTERM);
    ASSERT_TRUE(station.WaitForExit(loop, kWatchdog)) << closed;
    EXPECT_EQ(station.Status(), kExitOk) << closed;
    EXPECT_EQ(engine.RawReceived().find("listening as"), std::string::npos) << closed;
  }
}

// ---- the command escape and the terminal
// ---------------------------------------------------------

TEST_F(ConverseTest, TildeCommandsListDisconnectAndSendOneTilde) {
  Keyboard keyboard;
  Script([&](ScriptedEngine& e, const EngineFrame& f) {
    AcceptingRemote(e, f);
    if (f.Kind == 'C') keyboard.Type("~?\n~~tilde\n~.\nnot sent\n");
  });
  const Result r = Run({"connect", "N0CALL-2", "N0CALL-1"}, keyboard.Fd());
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  EXPECT_EQ(Joined(engine.ReceivedOfKind('D')), "~tilde\r");
  EXPECT_NE(r.Err.find("*** ~.  disconnect\n*** ~?  list these commands\n*** ~~  send a line that "
                       "starts with ~\n"),
            std::string::npos)
      << r.Err;
  EXPECT_EQ(engine.ReceivedOfKind('d').size(), 1u);
}

TEST_F(ConverseTest, OnATerminalWhatArrivesGoesAboveTheLineBeingTyped) {
  Keyboard keyboard(20);  // a terminal 20 columns wide
  termios before{};
  ASSERT_EQ(::tcgetattr(keyboard.Fd(), &before), 0);
  // The remote's data and the keys alternate, each a moment after the last.
  const auto remote = [&](const std::string& data) {
    engine.Send('D', 0, "N0CALL-1", "N0CALL-2", data, 0xF0);
  };
  Script([&](ScriptedEngine& e, const EngineFrame& f) {
    AcceptingRemote(e, f);
    if (f.Kind != 'C') return;
    Later([&] {
      keyboard.Type("hel");
      Later([&] {
        remote("news\rhalf");
        Later([&] {
          keyboard.Type("lo\r" + std::string(25, 'w'));  // longer than a row
          Later([&] {
            remote(" done\r");
            Later([&] { keyboard.Type("\x15~."); });  // Ctrl-U, then the escape without Enter
          });
        });
      });
    });
  });
  const Result r = Run({"connect", "N0CALL-2", "N0CALL-1"}, keyboard.Fd(), true);
  ASSERT_EQ(r.Status, kExitOk) << r.Out;
  EXPECT_EQ(Joined(engine.ReceivedOfKind('D')), "hello\r");
  const std::string wipe = "\r\x1B[J", wipeTwoRows = "\r\x1B[1A\x1B[J", w(25, 'w');
  const std::string expected =
      "hel" + wipe + "N0CALL-1> news\nN0CALL-1> halfhel" +  // the open line, then the typing
      wipe + "N0CALL-1> halfhello\n" + w +                  // Enter keeps the line as sent
      wipeTwoRows + "N0CALL-1> got hello\n" + w +           // longer than a row: two to wipe
      wipeTwoRows + "N0CALL-1>  done\n" + w + wipeTwoRows;  // and the last wipe is Ctrl-U's
  EXPECT_NE(r.Out.find(expected), std::string::npos) << r.Out;
  termios after{};
  ASSERT_EQ(::tcgetattr(keyboard.Fd(), &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);  // the terminal's own mode is back
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

// A station that never ends its line is shown in lines of a bounded length, not drawn again whole
// with every piece that follows.
TEST_F(ConverseTest, OnATerminalALineThatNeverEndsIsShownInBoundedPieces) {
  Keyboard keyboard(80);
  const std::string endless(3 * kLineLimit + 100, 'z');
  constexpr std::size_t kPiece = 200;
  Script([&](ScriptedEngine& e, const EngineFrame& f) {
    AcceptingRemote(e, f);
    if (f.Kind != 'C') return;
    for (std::size_t at = 0; at < endless.size(); at += kPiece)
      e.Send('D', 0, "N0CALL-1", "N0CALL-2", endless.substr(at, kPiece), 0xF0);
    InterruptSoon();
  });
  const Result r = Run({"connect", "N0CALL-2", "N0CALL-1"}, keyboard.Fd(), true);
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  // What each line shows in the end: its text after the last wipe of the bottom line.
  const std::string mark = "N0CALL-1> ";
  std::string shown;
  std::size_t start = 0;
  for (std::size_t end = r.Out.find('\n'); end != std::string::npos;
       start = end + 1, end = r.Out.find('\n', start)) {
    std::string line = r.Out.substr(start, end - start);
    if (const std::size_t wipe = line.rfind("\x1B[J"); wipe != std::string::npos)
      line.erase(0, wipe + 3);
    if (line.rfind(mark, 0) != 0) continue;
    EXPECT_LE(line.size(), kLineLimit + kPiece);
    shown += line.substr(mark.size());
  }
  EXPECT_EQ(shown, endless);
}

// ---- listen -------------------------------------------------------------------------------------

TEST_F(ConverseTest, ListenAcceptsSessionsAndEchoes) {
  bool up = false;
  Script([&](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind == 'R' && !up) {  // the station is up once this is answered
      up = true;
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
  EXPECT_NE(r.Err.find("*** 12:00:00 connected from N0CALL-2 on port 1\n"), std::string::npos)
      << r.Err;
  EXPECT_NE(r.Err.find("*** 12:00:00 N0CALL-2 disconnected\n"), std::string::npos) << r.Err;
  const auto registered = engine.ReceivedOfKind('X');
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0].From, "N0CALL-1");
  const auto echoed = engine.ReceivedOfKind('D');
  ASSERT_EQ(echoed.size(), 2u);
  EXPECT_EQ(echoed[0].Data, "hello there\r");
  EXPECT_EQ(echoed[0].From, "N0CALL-1");
  EXPECT_EQ(echoed[0].To, "N0CALL-2");
}

TEST_F(ConverseTest, ListenAnswersTheLatestStationGreetsAndSaysWhoHungUp) {
  Keyboard keyboard;
  const auto connected = [](const std::string& call) {
    return "*** CONNECTED To Station " + call + "\r\0"s;
  };
  const auto disconnected = [](const std::string& call) {
    return "*** DISCONNECTED From Station " + call + "\r\0"s;
  };
  Script([&](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind == 'X') {
      e.Send('C', 0, "N0CALL-2", "N0CALL-1", connected("N0CALL-2"));
      e.Send('C', 0, "N0CALL-3", "N0CALL-1", connected("N0CALL-3"));
      Later([&] { keyboard.Type("to three\n~.\n"); });
    }
    if (f.Kind == 'd' && f.To == "N0CALL-3") {
      e.Send('d', 0, "N0CALL-3", "N0CALL-1", disconnected("N0CALL-3"));
      Later([&] { keyboard.Type("to two\n"); });
    }
    if (f.Kind == 'D' && f.Data == "to two\n") {
      e.Send('d', 0, "N0CALL-2", "N0CALL-1", disconnected("N0CALL-2"));
      InterruptSoon();
    }
  });
  const Result r =
      Run({"listen", "N0CALL-1", "--greeting", "welcome", "--eol", "lf"}, keyboard.Fd());
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  std::vector<std::string> sent;
  for (const auto& f : engine.ReceivedOfKind('D')) sent.push_back(f.To + ":" + f.Data);
  EXPECT_EQ(sent, (std::vector<std::string>{"N0CALL-2:welcome\n", "N0CALL-3:welcome\n",
                                            "N0CALL-3:to three\n", "N0CALL-2:to two\n"}));
  EXPECT_NE(r.Err.find("*** 12:00:00 connected from N0CALL-3 on port 1\n"
                       "*** 12:00:00 what you type goes to N0CALL-3\n"),
            std::string::npos)
      << r.Err;
  EXPECT_NE(r.Err.find("*** 12:00:00 what you type goes to N0CALL-2\n"), std::string::npos);
  EXPECT_NE(r.Err.find("*** 12:00:00 disconnected from N0CALL-3\n"), std::string::npos);
  EXPECT_NE(r.Err.find("*** 12:00:00 N0CALL-2 disconnected\n"), std::string::npos);
}

TEST_F(ConverseTest, ListenDisconnectsOpenSessionsOnCtrlC) {
  Script([this](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind == 'X') {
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
  EXPECT_NE(r.Err.find("*** 12:00:00 disconnected from N0CALL-2\n"), std::string::npos) << r.Err;
}

TEST_F(ConverseTest, ListenEchoesALineThatNeverEndsInPieces) {
  const std::string endless(3 * kLineLimit + 100, 'z');
  Script([&](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind == 'X') {
      e.Send('C', 0, "N0CALL-2", "N0CALL-1", "*** CONNECTED To Station N0CALL-2\r\0"s);
      for (std::size_t at = 0; at < endless.size(); at += 200)
        e.Send('D', 0, "N0CALL-2", "N0CALL-1", endless.substr(at, 200), 0xF0);
    }
    if (f.Kind == 'Y') e.Send('Y', f.Port, f.From, f.To, Count(0));  // each piece delivered
    if (f.Kind == 'D' && Joined(engine.ReceivedOfKind('D')).size() == 3 * kLineLimit)
      InterruptSoon();
    if (f.Kind == 'd')
      e.Send('d', 0, "N0CALL-2", "N0CALL-1", "*** DISCONNECTED From Station N0CALL-2\r\0"s);
  });
  const Result r = Run({"listen", "N0CALL-1", "--echo"});
  ASSERT_EQ(r.Status, kExitOk) << r.Err;
  EXPECT_EQ(Joined(engine.ReceivedOfKind('D')), endless.substr(0, 3 * kLineLimit));
  EXPECT_EQ(r.Out, "N0CALL-2> " + endless + "\n");
}

TEST_F(ConverseTest, ListenReportsARefusedRegistration) {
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

// An engine that keeps the connection but stops answering ends the sessions as a lost engine does:
// listen starts over, or with --once ends.
TEST_F(ConverseTest, ListenStartsOverWhenTheEngineStopsAnswering) {
  for (const bool once : {false, true}) {
    engine.ClearReceived();
    const std::size_t first = engine.Connections() + 1;
    bool silent = false;
    engine.OnFrame = [&, base = standard](ScriptedEngine& e, const EngineFrame& f) {
      if (silent && engine.Connections() == first) return;  // still connected, answering nothing
      base(e, f);
      if (f.Kind == 'X' && engine.Connections() == first) {
        e.Send('C', 0, "N0CALL-2", "N0CALL-1", "*** CONNECTED To Station N0CALL-2\r\0"s);
        e.Send('D', 0, "N0CALL-2", "N0CALL-1", "hi\r", 0xF0);
      }
      if (f.Kind == 'D') silent = true;  // the echo was the last frame answered
      if (f.Kind == 'X' && engine.Connections() > first) InterruptSoon();
    };
    std::vector<std::string> args{"listen", "N0CALL-1", "--echo", "--timeout", "1"};
    if (once) args.push_back("--once");
    const Result r = Run(args);
    const std::string why =
        "the engine at 127.0.0.1:" + std::to_string(engine.Port()) + " stopped answering";
    if (once) {
      EXPECT_EQ(r.Status, kExitEngine);
      EXPECT_NE(r.Err.find("ravelin: " + why + "\n"), std::string::npos) << r.Err;
      EXPECT_EQ(engine.Connections(), first);
      continue;
    }
    EXPECT_EQ(r.Status, kExitOk) << r.Err;
    EXPECT_NE(r.Err.find("*** 12:00:00 lost the session with N0CALL-2 along with the engine\n"),
              std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find("*** 12:00:00 " + why + "; trying again in 1 s\n"), std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find("reconnected to the engine at"), std::string::npos) << r.Err;
    EXPECT_EQ(engine.ReceivedOfKind('X').size(), 2u) << "registered again";
  }
}

// Callsigns, data and the trace all quote the engine: none of it reaches the terminal raw.
TEST_F(ConverseTest, WhatTheEngineSendsIsEscapedEverywhereItIsPrinted) {
  const std::string hostile = "N\x1b[2J";
  Script([&](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind != 'X') return;
    e.Send('C', 0, hostile, "N0CALL-1", "*** CONNECTED To Station " + hostile + "\r\0"s);
    e.Send('D', 0, hostile, "N0CALL-1", "\x1b]0;title\x07\r", 0xF0);
    e.Send('d', 0, hostile, "N0CALL-1", "*** DISCONNECTED From Station " + hostile + "\r\0"s);
    InterruptSoon();
  });
  test::TempDir dir;
  const std::string form = dir.File("station.form");
  std::ofstream(form) << "object S: TAGWAPI\n  CallSign = 'N0CALL-1'\n  Register = True\nend\n";
  const struct {
    std::vector<std::string> args;
    std::string shown;  // the hostile call as printed
  } cases[] = {
      {{"listen", "N0CALL-1", "--trace", "5"}, "connected from N\\x1B[2J on port 1"},
      {{"station", form, "--trace", "5"}, "connect [1] N\\x1B[2J>N0CALL-1: "},
  };
  for (const auto& c : cases) {
    const Result r = Run(c.args);
    ASSERT_EQ(r.Status, kExitOk) << r.Err;
    EXPECT_EQ(r.Out.find('\x1b'), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.find('\x07'), std::string::npos) << r.Out;
    EXPECT_EQ(r.Err.find('\x1b'), std::string::npos) << c.args[0];
    EXPECT_EQ(r.Err.find('\x07'), std::string::npos) << c.args[0];
    EXPECT_NE((r.Out + r.Err).find(c.shown), std::string::npos) << r.Out << r.Err;
    if (kLoggingBuilt) {
      EXPECT_NE(r.Err.find("{L2} "), std::string::npos);  // the link's lines came through too
    }
  }
}

// Running out of memory in a command is said once, and ends it.
TEST_F(ConverseTest, OutOfMemoryIsOneLineAndAnEnd) {
  Keyboard keyboard;
  Script([&](ScriptedEngine&, const EngineFrame& f) {
    if (f.Kind == 'X') Later([&] { keyboard.Type("nobody is here\n"); });
  });
  now = []() -> Stamp { throw std::bad_alloc(); };
  const Result r = Run({"listen", "N0CALL-1"}, keyboard.Fd());
  EXPECT_EQ(r.Status, kExitEngine);
  EXPECT_EQ(r.Err.substr(r.Err.find("ravelin:")), "ravelin: out of memory\n");
  EXPECT_EQ(loop.UnhandledExceptions(), 0u);
}

}  // namespace
}  // namespace ravelin::station
