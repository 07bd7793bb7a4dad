// The station program against two Dire Wolf stations that hear each other, several commands at
// once as an operator runs them: a digipeater on B with a raw monitor on A, and a session from A
// to B watched by a raw monitor on B and a plain one on A. Each engine serves three clients; no
// test here uses more than two on either.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>

#include "ChildProcess.h"
#include "RealEngine.h"

namespace ravelin::test {
namespace {

constexpr auto kAir = 30s;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class StationToolPair : public RealEngineFixture {
 protected:
  std::size_t EnginesNeeded() const override { return 2; }

  void SetUp() override {
#ifndef RAVELIN_TOOL
    GTEST_SKIP() << "built without the station program";
#endif
    RealEngineFixture::SetUp();
  }

  std::vector<std::string> On(std::size_t engine, std::vector<std::string> args) const {
    args.push_back("--port");
    args.push_back(std::to_string(engines[engine].Port));
    return args;
  }

  // Input, when given, is the program's whole standard input.
  std::unique_ptr<ChildProcess> Start(std::vector<std::string> args,
                                      const std::string& input = "") {
#ifdef RAVELIN_TOOL
    args.insert(args.begin(), RAVELIN_TOOL);
    auto p = std::make_unique<ChildProcess>(args);
    if (!input.empty()) {
      p->Write(input);
      p->CloseInput();
    }
    return p;
#else
    (void)args, (void)input;
    return nullptr;
#endif
  }

  bool Soon(ChildProcess& p, const std::string& text, bool error = false) {
    return p.WaitForOutput(loop, text, kAir, error);
  }
  void Settle(std::chrono::milliseconds time) {
    loop.RunUntil([] { return false; }, time);
  }

  // Until the command says on its error stream that it runs.
  bool Running(ChildProcess& p, const std::string& status) {
    return p.WaitForOutput(loop, "*** " + status, 10s, true);
  }

  // Ctrl-C, as an operator ends a command; its exit status, -1 when it did not end.
  int Interrupt(ChildProcess& p) {
    p.Signal(SIGINT);
    return p.WaitForExit(loop, 40s) ? p.Status().value_or(-1) : -1;
  }
};

TEST_F(StationToolPair, DigipeaterRepeatsMarkedAndOnceAndTheRawMonitorShowsIt) {
  const std::string callA = engines[0].Call, callB = engines[1].Call;
  auto digi = Start(On(1, {"digi", callB, "--alias", "RELAY"}));
  auto monitor = Start(On(0, {"monitor", "--raw"}));
  ASSERT_TRUE(Running(*digi, "digipeating as " + callB)) << digi->Err();
  ASSERT_TRUE(Running(*monitor, "monitoring")) << monitor->Err();
  TL2 a;
  ASSERT_NO_FATAL_FAILURE(Open(a, engines[0], callA));
  // The digipeater starts with the engine's port report, a moment after the command is up.
  Settle(1s);

  const std::string viaAlias = "heard " + callA + ">CQ," + callB + "* UI pid=F0 len=8: by alias";
  ASSERT_TRUE(a.SendUNPROTO(&a, 1, 0xF0, callA, "CQ", "RELAY", "by alias"));
  EXPECT_TRUE(Soon(*monitor, viaAlias)) << monitor->Out() << digi->Out() << digi->Err();

  ASSERT_TRUE(a.SendUNPROTO(&a, 1, 0xF0, callA, "CQ", "WIDE2-2", "two hops"));
  EXPECT_TRUE(
      Soon(*monitor, "heard " + callA + ">CQ," + callB + "*,WIDE2-1 UI pid=F0 len=8: two hops"))
      << monitor->Out() << digi->Out() << digi->Err();

  // The first frame again, within the duplicate window: not repeated.
  ASSERT_TRUE(a.SendUNPROTO(&a, 1, 0xF0, callA, "CQ", "RELAY", "by alias"));
  EXPECT_TRUE(Soon(*digi, "*** not repeated on port 1", true)) << digi->Err();
  Settle(2s);  // a repeat would be on the air by now
  EXPECT_EQ(Count(monitor->Out(), viaAlias), 1u) << monitor->Out();
  EXPECT_EQ(Count(monitor->Out(), "sent " + callA + ">CQ,RELAY UI"), 2u) << monitor->Out();
  EXPECT_EQ(Count(digi->Out(), " sent "), 2u) << digi->Out();
  EXPECT_TRUE(Has(digi->Out(), "[1] sent " + callA + ">CQ," + callB + "*,WIDE2-1 UI"))
      << digi->Out();
  EXPECT_EQ(Interrupt(*digi), 0) << digi->Err();
  EXPECT_EQ(Interrupt(*monitor), 0) << monitor->Err();
}

TEST_F(StationToolPair, SessionFramesDecodeInTheRawMonitorAndXidShowsInThePlainOne) {
  const std::string callA = engines[0].Call, callB = engines[1].Call;
  auto listen = Start(On(1, {"listen", callB}));
  auto raw = Start(On(1, {"monitor", "--raw"}));
  auto plain = Start(On(0, {"monitor"}));
  ASSERT_TRUE(Running(*listen, "listening as " + callB)) << listen->Err();
  ASSERT_TRUE(Running(*raw, "monitoring")) << raw->Err();
  ASSERT_TRUE(Running(*plain, "monitoring")) << plain->Err();

  auto connect = Start(On(0, {"connect", callA, callB, "--linger", "3"}), "hello one\nhello two\n");
  ASSERT_TRUE(connect->WaitForExit(loop, 60s)) << connect->Err();
  ASSERT_EQ(connect->Status(), 0) << connect->Err();
  EXPECT_TRUE(Soon(*listen, callA + "> hello two")) << listen->Out();

  // Dire Wolf opens with SABME: a modulo-128 session, whose I frames carry two control bytes.
  const std::string rawOut = raw->Out();
  const std::string ab = "heard " + callA + ">" + callB;
  EXPECT_TRUE(Has(rawOut, ab + " SABME cmd P\n")) << rawOut;
  EXPECT_TRUE(Has(rawOut, ab + " I cmd S0 R0 pid=F0 len=10: hello one\n")) << rawOut;
  EXPECT_TRUE(Has(rawOut, ab + " I cmd S1 R0 pid=F0 len=10: hello two\n")) << rawOut;
  EXPECT_TRUE(Has(rawOut, "sent " + callB + ">" + callA + " UA res F\n")) << rawOut;

  // The XID exchange after the connect, both ways, in the plain monitor.
  const std::string plainOut = plain->Out();
  EXPECT_TRUE(Has(plainOut, "sent " + callA + ">" + callB + " XID cmd P len=27")) << plainOut;
  EXPECT_TRUE(Has(plainOut, "heard " + callB + ">" + callA + " XID res F len=27")) << plainOut;

  EXPECT_EQ(Interrupt(*listen), 0) << listen->Err();
  EXPECT_EQ(Interrupt(*raw), 0) << raw->Err();
  EXPECT_EQ(Interrupt(*plain), 0) << plain->Err();
}

}  // namespace
}  // namespace ravelin::test
