// The beacon in virtual time: a round on every port at start and every Every ms, handed to the
// event when one is assigned, and what a handler may do to it from inside.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "FrameBuilder.h"
#include "LinkFixture.h"
#include "ravelin/L2Beacon.h"
#include "ravelin/framework/TypeInfo.h"

namespace ravelin::test {
namespace {

constexpr auto kEvery = 60000ms;

struct BeaconCall {
  TObject* sender;
  std::uint32_t port;
  std::string from, to, via, data;
  bool operator==(const BeaconCall&) const = default;
};

class Beacon : public LinkFixture {
 protected:
  Beacon() {
    trace.Attach(beacon);
    beacon.Every = static_cast<std::uint32_t>(kEvery.count());
    beacon.CallSign = "N0CALL-5";
    beacon.Id = "BEACON";
    beacon.Message = "QRV 144.800";
    beacon.SetAGWL2(&link);
  }
  void SetUp() override {
    Connect();
    link.PortMax = 2;
    engine.ClearReceived();
  }
  void Record() {
    beacon.OnL2Beacon = [this](TObject* sender, std::uint32_t port, const std::string& from,
                               const std::string& to, const std::string& via,
                               const std::string& data) {
      calls.push_back({sender, port, from, to, via, data});
    };
  }
  // The wire ports of the frames written so far.
  std::string Ports() const {
    std::string out;
    for (const EngineFrame& f : engine.Received()) out += std::to_string(f.Port);
    return out;
  }

  TempLog trace;
  TL2Beacon beacon;
  std::vector<BeaconCall> calls;
};

TEST_F(Beacon, StartingSendsARoundAtOnceHighestPortFirst) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  beacon.SetActive(true);
  ExpectFrames(2);
  EXPECT_EQ(Ports(), "10");
  for (const EngineFrame& f : engine.Received()) {
    EXPECT_EQ(f.Kind, 'M');
    EXPECT_EQ(f.Pid, 240);
    EXPECT_EQ(f.From, "N0CALL-5");
    EXPECT_EQ(f.To, "BEACON");
    EXPECT_EQ(f.Data, "QRV 144.800");
  }
  EXPECT_TRUE(trace.Has("{L2Beacon} Post Performed for Port(2)"));
  EXPECT_TRUE(trace.Has("{L2Beacon} L2 BroadCast Object started"));
}

TEST_F(Beacon, AViaListGivesVFramesWithTheDigipeaterBlock) {
  beacon.VIA = "WIDE1-1 WIDE2-2";
  beacon.PID = 0xCF;
  beacon.SetActive(true);
  ExpectFrames(2);
  for (const EngineFrame& f : engine.Received()) {
    EXPECT_EQ(f.Kind, 'V');
    EXPECT_EQ(f.Pid, 0xCF);
    EXPECT_EQ(f.Data, ViaBlock({"WIDE1-1", "WIDE2-2"}) + "QRV 144.800");
  }
}

// Blanks only make no block, and a V frame without one would have the engine misread the data.
TEST_F(Beacon, AViaListOfBlanksOnlyGivesAnMFrame) {
  EXPECT_TRUE(beacon.Post(&link, 1, "A", "B", "   ", "data"));
  ExpectFrames(1);
  EXPECT_EQ(engine.Received()[0].Kind, 'M');
  EXPECT_EQ(engine.Received()[0].Data, "data");
}

TEST_F(Beacon, WithTheEventAssignedItIsHandedEveryBeaconAndWritesNothing) {
  Record();
  beacon.VIA = "WIDE1-1";
  beacon.SetActive(true);
  ExpectFrames(0);
  const std::vector<BeaconCall> round{{&link, 2, "N0CALL-5", "BEACON", "WIDE1-1", "QRV 144.800"},
                                      {&link, 1, "N0CALL-5", "BEACON", "WIDE1-1", "QRV 144.800"}};
  EXPECT_EQ(calls, round);
}

TEST_F(Beacon, RoundsFollowEveryAsReadAfterEachRound) {
  beacon.SetActive(true);
  ExpectFrames(2);
  loop.Advance(kEvery - 1ms);
  ExpectFrames(2);
  loop.Advance(1ms);
  ExpectFrames(4);
  beacon.Every = 1000;
  loop.Advance(kEvery);
  ExpectFrames(6);
  loop.Advance(1000ms);
  ExpectFrames(8);
}

TEST_F(Beacon, StoppingFreesTheTimerAndStartingAgainSendsAtOnce) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  beacon.SetActive(true);
  ExpectFrames(2);
  beacon.SetActive(false);
  EXPECT_EQ(beacon.Timer(), nullptr);
  EXPECT_TRUE(trace.Has("{L2Beacon} L2 BroadCast Object stopped"));
  loop.Advance(kEvery * 3);
  ExpectFrames(2);
  beacon.SetActive(true);
  EXPECT_NE(beacon.Timer(), nullptr);
  ExpectFrames(4);
  beacon.SetActive(true);  // no change, no round
  ExpectFrames(4);
}

TEST_F(Beacon, WithoutALinkEachTickLogsAndWritesNothing) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  auto other = std::make_unique<TL2>();
  beacon.SetAGWL2(other.get());
  other.reset();  // a destroyed link reads as none
  EXPECT_EQ(beacon.AGWL2(), nullptr);
  const std::string error = "{L2Beacon} ERROR No L2 Object Assigned (AGWL2 property)";
  beacon.SetActive(true);
  beacon.Every = 1000;
  loop.Advance(kEvery);
  ExpectFrames(0);
  EXPECT_EQ(trace.Count(error), 2u);
  // No round went out, so the timer keeps its period: Every is read again only after a round.
  loop.Advance(1000ms);
  EXPECT_EQ(trace.Count(error), 2u);
  loop.Advance(kEvery - 1000ms);
  EXPECT_EQ(trace.Count(error), 3u);
}

TEST_F(Beacon, PostThroughSomethingThatIsNoLinkIsRefused) {
  EXPECT_FALSE(beacon.Post(&beacon, 1, "A", "B", "", "data"));
  ExpectFrames(0);
  // A link that writes nothing is no beacon sent.
  link.SetActive(false);
  EXPECT_FALSE(beacon.Post(&link, 1, "A", "B", "", "data"));
  if (!kLoggingBuilt) return;
  EXPECT_TRUE(trace.Has("{L2Beacon} ERROR Invalid Reference to L2 Object"));
  EXPECT_TRUE(trace.Has("{L2Beacon} Post not sent for Port(1)"));
  EXPECT_FALSE(trace.Has("{L2Beacon} Post Performed for Port(1)"));
}

TEST_F(Beacon, AHandlerMayStopOrDestroyTheBeaconMidRound) {
  int fired = 0;
  beacon.OnL2Beacon = [&](TObject*, std::uint32_t, const std::string&, const std::string&,
                          const std::string&, const std::string&) {
    ++fired;
    beacon.SetActive(false);
  };
  beacon.SetActive(true);
  EXPECT_EQ(fired, 1) << "the stop ends the round";
  EXPECT_EQ(beacon.Timer(), nullptr);

  auto owned = std::make_unique<TL2Beacon>();
  owned->SetAGWL2(&link);
  owned->OnL2Beacon = [&](TObject*, std::uint32_t, const std::string&, const std::string&,
                          const std::string&, const std::string&) {
    ++fired;
    owned.reset();
  };
  owned->SetActive(true);
  EXPECT_EQ(owned, nullptr);
  EXPECT_EQ(fired, 2);
}

TEST_F(Beacon, AFailingHandlerEndsTheRoundButNotTheBeacon) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  int fired = 0;
  beacon.OnL2Beacon = [&](TObject*, std::uint32_t, const std::string&, const std::string&,
                          const std::string&, const std::string&) {
    ++fired;
    throw std::runtime_error("handler failed");
  };
  beacon.SetActive(true);
  EXPECT_EQ(fired, 1);
  loop.Advance(kEvery);
  EXPECT_EQ(fired, 2) << "the timer is still armed";
  EXPECT_EQ(trace.Count("{L2Beacon} Exception on module BeaconTimerTick"), 2u);
  // TearDown checks that nothing reached the loop.
}

TEST_F(Beacon, TracesEachStepAtItsLevel) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  ExpectTrace(trace,
              [&](std::int32_t level) {
                TL2Beacon fresh;
                trace.Attach(fresh, level);
                fresh.Message = "hello";
                fresh.SetAGWL2(&link);
                fresh.SetActive(true);
                fresh.SetActive(false);
                fresh.Post(nullptr, 1, "A", "B", "", "data");
              },
              {{4, "{L2Beacon} Beacon Timer Tick"},
               {4, "{L2Beacon} Post Performed for Port(2)"},
               {4, "{L2Beacon} Post Performed for Port(1)"},
               {1, "{L2Beacon} L2 BroadCast Object started"},
               {1, "{L2Beacon} L2 BroadCast Object stopped"},
               {1, "{L2Beacon} ERROR Invalid Reference to L2 Object"},
               {5, "<dump>"},
               {5, "{L2Beacon} L2 BroadCast Object Released"}});
}

TEST_F(Beacon, PublishedPropertiesInOrderWithTheirDefaults) {
  const TL2Beacon fresh;
  EXPECT_EQ(PropertyNames(fresh),
            (std::vector<std::string>{"DEBUG", "TRACE", "LogFileName", "Active", "Every", "Message",
                                      "Id", "CallSign", "VIA", "PID", "OnL2Beacon"}));
  const std::pair<const char*, const char*> defaults[] = {
      {"DEBUG", "NOT"},    {"TRACE", "1"},         {"LogFileName", "L2Digi.LOG"},
      {"Active", "False"}, {"Every", "240000"},    {"Message", "*** Beacon ****"},
      {"Id", "ID"},        {"CallSign", "NOBODY"}, {"VIA", ""},
      {"PID", "240"}};
  for (const auto& [name, value] : defaults) EXPECT_EQ(GetPropValue(fresh, name), value) << name;
  EXPECT_EQ(fresh.AGWL2(), nullptr);
}

}  // namespace
}  // namespace ravelin::test
