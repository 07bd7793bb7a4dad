// The station program against two Dire Wolf stations that hear each other, several commands at
// once as an operator runs them: a digipeater on B with a raw monitor on A, and a session from A
// to B watched by a raw monitor on B and a plain one on A. Each engine serves three clients; no
// test here uses more than two on either.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "RealEngine.h"
#include "StationProcess.h"
#include "TempDir.h"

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

  std::unique_ptr<StationProcess> Start(const std::string& name, std::vector<std::string> args,
                                        const std::string& input = "") {
#ifdef RAVELIN_TOOL
    return std::make_unique<StationProcess>(RAVELIN_TOOL, dir.Path().string(), name, args, input);
#else
    (void)name, (void)args, (void)input;
    return nullptr;
#endif
  }

  // The loop sleeps until one of its handlers runs, and what the programs write is no handler of
  // it: their files are looked at every 100 ms.
  bool Soon(const std::function<bool()>& done, std::chrono::milliseconds limit = kAir) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      Settle(100ms);
    }
    return true;
  }
  void Settle(std::chrono::milliseconds time) {
    loop.RunUntil([] { return false; }, time);
  }

  // Until the command says on its error stream that it runs.
  bool Running(const StationProcess& p, const std::string& status) {
    return Soon([&] { return Has(p.Err(), "*** " + status); }, 10s);
  }

  TempDir dir;
};

TEST_F(StationToolPair, DigipeaterRepeatsMarkedAndOnceAndTheRawMonitorShowsIt) {
  const std::string callA = engines[0].Call, callB = engines[1].Call;
  auto digi = Start("digi", On(1, {"digi", callB, "--alias", "RELAY"}));
  auto monitor = Start("monitor", On(0, {"monitor", "--raw"}));
  ASSERT_TRUE(Running(*digi, "digipeating as " + callB)) << digi->Err();
  ASSERT_TRUE(Running(*monitor, "monitoring")) << monitor->Err();
  TL2 a;
  ASSERT_NO_FATAL_FAILURE(Open(a, engines[0], callA));
  // The digipeater starts with the engine's port report, a moment after the command is up.
  Settle(1s);

  const std::string viaAlias = "heard " + callA + ">CQ," + callB + "* UI pid=F0 len=8: by alias";
  ASSERT_TRUE(a.SendUNPROTO(&a, 1, 0xF0, callA, "CQ", "RELAY", "by alias"));
  EXPECT_TRUE(Soon([&] { return Has(monitor->Out(), viaAlias); }, kAir))
      << monitor->Out() << digi->Out() << digi->Err();

  ASSERT_TRUE(a.SendUNPROTO(&a, 1, 0xF0, callA, "CQ", "WIDE2-2", "two hops"));
  EXPECT_TRUE(Soon(
      [&] {
        return Has(monitor->Out(),
                   "heard " + callA + ">CQ," + callB + "*,WIDE2-1 UI pid=F0 len=8: two hops");
      },
      kAir))
      << monitor->Out() << digi->Out() << digi->Err();

  // The first frame again, within the duplicate window: not repeated.
  ASSERT_TRUE(a.SendUNPROTO(&a, 1, 0xF0, callA, "CQ", "RELAY", "by alias"));
  EXPECT_TRUE(Soon([&] { return Has(digi->Err(), "*** not repeated on port 1"); }, kAir))
      << digi->Err();
  Settle(2s);  // a repeat would be on the air by now
  EXPECT_EQ(Count(monitor->Out(), viaAlias), 1u) << monitor->Out();
  EXPECT_EQ(Count(monitor->Out(), "sent " + callA + ">CQ,RELAY UI"), 2u) << monitor->Out();
  EXPECT_EQ(Count(digi->Out(), " sent "), 2u) << digi->Out();
  EXPECT_TRUE(Has(digi->Out(), "[1] sent " + callA + ">CQ," + callB + "*,WIDE2-1 UI"))
      << digi->Out();
  EXPECT_EQ(digi->Interrupt(), 0) << digi->Err();
  EXPECT_EQ(monitor->Interrupt(), 0) << monitor->Err();
}

TEST_F(StationToolPair, SessionFramesDecodeInTheRawMonitorAndXidShowsInThePlainOne) {
  const std::string callA = engines[0].Call, callB = engines[1].Call;
  auto listen = Start("listen", On(1, {"listen", callB}));
  auto raw = Start("raw", On(1, {"monitor", "--raw"}));
  auto plain = Start("plain", On(0, {"monitor"}));
  ASSERT_TRUE(Running(*listen, "listening as " + callB)) << listen->Err();
  ASSERT_TRUE(Running(*raw, "monitoring")) << raw->Err();
  ASSERT_TRUE(Running(*plain, "monitoring")) << plain->Err();

  auto connect =
      Start("connect", On(0, {"connect", callA, callB, "--linger", "3"}), "hello one\nhello two\n");
  ASSERT_EQ(connect->Wait(60s), 0) << connect->Err();
  EXPECT_TRUE(Soon([&] { return Has(listen->Out(), callA + "> hello two"); }, kAir))
      << listen->Out();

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

  EXPECT_EQ(listen->Interrupt(), 0) << listen->Err();
  EXPECT_EQ(raw->Interrupt(), 0) << raw->Err();
  EXPECT_EQ(plain->Interrupt(), 0) << plain->Err();
}

}  // namespace
}  // namespace ravelin::test
