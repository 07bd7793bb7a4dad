// The station's commands run in process against the scripted engine: a fixture with the engine
// answering like Dire Wolf, a keyboard for converse sessions, and a runner that returns the exit
// status and what the command printed.
#pragma once

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "LoopFixture.h"
#include "ScriptedEngine.h"
#include "station/Cli.h"
#include "station/Input.h"
#include "station/Run.h"
#include "station/Session.h"

namespace ravelin::station {

inline constexpr auto kWatchdog = std::chrono::seconds(20);

struct Result {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// What the operator types in a converse session: a pipe, or a terminal (a pseudo-terminal of
// the given width) when the line editing is under test.
class Keyboard {
 public:
  explicit Keyboard(int TerminalWidth = 0) {
    int fds[2];
    if (TerminalWidth > 0) {
      winsize size{};
      size.ws_col = static_cast<unsigned short>(TerminalWidth);
      size.ws_row = 24;
      EXPECT_EQ(::openpty(&FWrite, &FRead, nullptr, nullptr, &size), 0);
    } else {
      EXPECT_EQ(::pipe(fds), 0);
      FRead = fds[0];
      FWrite = fds[1];
    }
  }
  ~Keyboard() {
    Close();
    ::close(FRead);
  }
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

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

// A command's station built in process, for a test that works its parts itself; it prints to Out
// and Err.
struct InProcessStation {
  InProcessStation(const std::vector<std::string>& Args, std::function<Stamp()> Now)
      : Opts(ParseCommandLine(Args)), Io{Out, Err, -1, std::move(Now), false}, S(Opts, Io) {}
  Options Opts;
  std::ostringstream Out, Err;
  Console Io;
  Station S;
};

class StationTest : public test::LoopFixture {
 protected:
  StationTest() : LoopFixture(EventLoop::ClockMode::Real), engine(loop) {
    engine.AnswerLikeEngine({"Port1 first soundcard mono", "Port2 second soundcard"});
    standard = engine.OnFrame;
  }

  // The standard answers, and then the test's own script for the same frame.
  void Script(std::function<void(test::ScriptedEngine&, const test::EngineFrame&)> extra) {
    engine.OnFrame = [base = standard, extra](test::ScriptedEngine& e, const test::EngineFrame& f) {
      base(e, f);
      extra(e, f);
    };
  }

  // Runs the command in process; the engine's port is added unless the test gives one. With
  // Terminal, the keyboard is a terminal that standard output shows: everything printed is in
  // Result.Out, in the order a terminal would show it.
  Result Run(std::vector<std::string> args, int inFd = -1, bool terminal = false) {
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
    Console io{out, terminal ? out : err, inFd, now, terminal};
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
    Later([] { RequestInterrupt(); });
  }
  // Runs what on the loop a little later.
  void Later(std::function<void()> what,
             std::chrono::milliseconds after = std::chrono::milliseconds(300)) {
    loop.AddTimer(after, std::move(what));
  }

  // The station of a command line, with the engine's port, built in process.
  std::unique_ptr<InProcessStation> Build(std::vector<std::string> args) {
    args.push_back("--port");
    args.push_back(std::to_string(engine.Port()));
    return std::make_unique<InProcessStation>(args, now);
  }

  // The engine stops reading and the link is filled to the last byte: not even the smallest frame
  // fits.
  void StallAndFill(TAGWAPI& api) {
    engine.PauseReading();
    for (const std::size_t size : {8000, 1})
      for (int i = 0;
           i < 100000 && api.SendUnproto(1, 240, "N0CALL", "CQ", "", std::string(size, 'u')); ++i) {
      }
  }

  // The command closed its connection (the engine sees that a moment later).
  bool LeftTheEngine() {
    return WaitFor([&] { return !engine.Connected(); }, std::chrono::seconds(2));
  }

  test::ScriptedEngine engine;
  std::function<void(test::ScriptedEngine&, const test::EngineFrame&)> standard;
  std::function<Stamp()> now = [] {
    return Stamp{"12:00:00", "2026-01-02T12:00:00Z", "2026-01-02"};
  };
};

// A remote station that accepts, answers every line and confirms the disconnect.
inline void AcceptingRemote(test::ScriptedEngine& e, const test::EngineFrame& f) {
  using namespace std::string_literals;
  if (f.Kind == 'C' || f.Kind == 'v')
    e.Send('C', f.Port, f.To, f.From, "*** CONNECTED With Station " + f.To + "\r\0"s);
  if (f.Kind == 'D') e.Send('D', f.Port, f.To, f.From, "got " + f.Data, 0xF0);
  if (f.Kind == 'Y') e.Send('Y', f.Port, f.From, f.To, std::string(4, '\0'));
  if (f.Kind == 'd')
    e.Send('d', f.Port, f.To, f.From, "*** DISCONNECTED From Station " + f.To + "\r\0"s);
}

}  // namespace ravelin::station
