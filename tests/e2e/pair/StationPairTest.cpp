// Two real Dire Wolf stations that hear each other over relayed audio (1200 baud AFSK): a
// connected session between them, and unproto frames heard off the air.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "RealEngine.h"

namespace ravelin::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::StartsWith;

// At 1200 baud with Dire Wolf's default timing each frame and its answer take one to two seconds.
constexpr auto kAir = 20s;

class StationPair : public RealEngineFixture {
 protected:
  std::size_t EnginesNeeded() const override { return 2; }

  // Each client takes its engine's own callsign: station A's, then station B's.
  void OpenBoth() {
    callA = engines[0].Call;
    callB = engines[1].Call;
    ASSERT_NO_FATAL_FAILURE(Open(a.link, engines[0], callA));
    ASSERT_NO_FATAL_FAILURE(Open(b.link, engines[1], callB));
  }

  // What station got as connected data from sender to receiver, joined, as the recorder shows it.
  static std::string Received(const RecordedLink& station, const std::string& sender,
                              const std::string& receiver) {
    const std::string head = "Data(1," + sender + "," + receiver + ",240,";
    std::string all;
    for (const std::string& line : station.Named("Data"))
      if (line.rfind(head, 0) == 0) all += line.substr(head.size(), line.size() - head.size() - 1);
    return all;
  }

  std::string Trails() const { return "\nA:" + a.Trail() + "\nB:" + b.Trail(); }

  RecordedLink a, b;
  std::string callA, callB;
};

TEST_F(StationPair, ConnectedSessionCarriesDataBothWaysAndDisconnects) {
  b.link.SetMonitor("IUSC");
  ASSERT_NO_FATAL_FAILURE(OpenBoth());
  // B's engine hands an incoming connection only to a client that registered the callsign.
  b.link.SetRegister(true);
  ASSERT_TRUE(WaitFor([&] { return b.link.Register(); })) << Trails();

  ASSERT_TRUE(a.link.Connect(1, 0xF0, callB, ""));
  ASSERT_TRUE(WaitFor([&] { return a.Has("Connect") && b.Has("Connect"); }, kAir)) << Trails();
  EXPECT_THAT(a.events,
              Contains("MyConnect(1," + callB + ",*** CONNECTED With Station " + callB + ")"));
  EXPECT_THAT(b.events,
              Contains("HisConnect(1," + callA + ",*** CONNECTED To Station " + callA + ")"));

  // Longer than one engine frame and one AX.25 frame: the link splits it into 255-byte frames,
  // the engine into packets, and B must get all of it, in order.
  std::string toB;
  for (int line = 0; toB.size() < 300; ++line) toB += "line " + std::to_string(line) + " from A\r";
  ASSERT_TRUE(a.link.SendData(1, 0xF0, callB, toB));
  ASSERT_TRUE(
      WaitFor([&] { return Received(b, callA, callB).size() >= Visible(toB).size(); }, kAir))
      << Trails();
  EXPECT_EQ(Received(b, callA, callB), Visible(toB));

  // B's monitor saw the first I frame on the air: N(R) 0, N(S) 0, the start of the text.
  const std::vector<std::string> heard = b.Args("IFrame", 10);
  ASSERT_EQ(heard.size(), 10u) << Trails();
  EXPECT_THAT(std::vector(heard.begin(), heard.begin() + 5),
              ElementsAre("1", callA, callB, "", "I"));
  EXPECT_EQ(heard[6], "0");
  EXPECT_EQ(heard[7], "0");
  EXPECT_THAT(Visible(toB), StartsWith(heard[9]));

  const std::string toA = "hello from B\r";
  ASSERT_TRUE(b.link.SendData(1, 0xF0, callA, toA));
  ASSERT_TRUE(
      WaitFor([&] { return Received(a, callB, callA).size() >= Visible(toA).size(); }, kAir))
      << Trails();
  EXPECT_EQ(Received(a, callB, callA), Visible(toA));

  ASSERT_TRUE(a.link.Disconnect(1, callB));
  ASSERT_TRUE(WaitFor([&] { return a.Has("Disconnect") && b.Has("Disconnect"); }, kAir))
      << Trails();
  EXPECT_THAT(a.events, Contains(StartsWith("Disconnect(1," + callB + ",")));
  EXPECT_THAT(b.events, Contains("HisDisconnect(1," + callA + ",*** DISCONNECTED From Station " +
                                 callA + ")"));
  EXPECT_FALSE(a.Has("RetryOut")) << Trails();
}

TEST_F(StationPair, UnprotoFrameIsHeardByTheOtherStation) {
  b.link.SetMonitor("IUSC");
  ASSERT_NO_FATAL_FAILURE(OpenBoth());
  ASSERT_TRUE(a.link.SendUNPROTO(&a.link, 1, 0xF0, callA, "CQ", "WIDE1-1", "hello world"));
  ASSERT_TRUE(WaitFor([&] { return b.Has("DataUI"); }, kAir)) << Trails();
  EXPECT_THAT(b.Named("DataUI"), ElementsAre("DataUI(1," + callA + ",CQ,240,hello world\\r)"));
  // Heard frames come as U, which the link reports only as unproto data.
  EXPECT_FALSE(b.Has("UIFrame")) << Trails();
}

// With raw frames on, B gets A's frame as it came over the air, and the link's own decoder takes
// it apart into what A sent.
TEST_F(StationPair, RawFrameDecodesToWhatWasSent) {
  a.link.KISS = true;
  b.link.KISS = true;
  std::vector<std::string> rawA, rawB;
  a.link.OnKissBefore = [&](TObject*, std::uint32_t, const std::string& data) {
    rawA.push_back(data);
  };
  b.link.OnKissBefore = [&](TObject*, std::uint32_t, const std::string& data) {
    rawB.push_back(data);
  };
  ASSERT_NO_FATAL_FAILURE(OpenBoth());
  // The first raw frame one station heard from the other that holds text, or empty.
  const auto heard = [](const std::vector<std::string>& frames, const std::string& text) {
    for (const std::string& f : frames)
      if (f.find(text) != std::string::npos) return f;
    return std::string();
  };

  ASSERT_TRUE(a.link.SendUNPROTO(&a.link, 1, 0xF0, callA, "CQ", "WIDE1-1,WIDE2-2", "hello raw"));
  ASSERT_TRUE(WaitFor([&] { return !heard(rawB, "hello raw").empty(); }, kAir)) << Trails();
  const std::string ui = heard(rawB, "hello raw");
  std::string from, to, via, type, info;
  char kind = 'x';
  std::uint8_t nr = 9, ns = 9, pid = 0;
  bool pf = true;
  std::uint32_t length = 0;
  b.link.KissDecode(ui, from, to, via, kind, nr, ns, type, pf, pid, length, info);
  EXPECT_EQ(from, callA);
  EXPECT_EQ(to, "CQ");
  EXPECT_EQ(via, "WIDE1-1,WIDE2-2");
  EXPECT_EQ(type, "UI");
  EXPECT_EQ(pid, 0xF0);
  EXPECT_EQ(info, "hello raw");
  EXPECT_EQ(length, 9u);
  EXPECT_EQ(kind, '\0');
  EXPECT_FALSE(pf);
  // Dire Wolf sends the UI frames of M and V requests with both command/response bits set, the
  // form of AX.25 before version 2, which the rule reads as neither command nor response.
  EXPECT_EQ(b.link.KissCmdRsp(ui), 0) << Visible(ui.substr(0, 16));

  // Its connected-mode frames follow version 2: A's connect request is a command, B's
  // acknowledgement a response.
  const std::string toB = b.link.XCallSign(callB).substr(0, 6);
  const std::string toA = a.link.XCallSign(callA).substr(0, 6);
  b.link.SetRegister(true);
  ASSERT_TRUE(WaitFor([&] { return b.link.Register(); })) << Trails();
  ASSERT_TRUE(a.link.Connect(1, 0xF0, callB, ""));
  ASSERT_TRUE(WaitFor([&] { return a.Has("Connect"); }, kAir)) << Trails();
  const auto sentTo = [](const std::vector<std::string>& frames, const std::string& address) {
    for (const std::string& f : frames)
      if (f.compare(1, 6, address) == 0) return f;
    return std::string();
  };
  const std::string request = sentTo(rawB, toB), answer = sentTo(rawA, toA);
  ASSERT_FALSE(request.empty()) << Trails();
  ASSERT_FALSE(answer.empty()) << Trails();
  EXPECT_EQ(b.link.KissCmdRsp(request), 1) << Visible(request.substr(0, 16));
  EXPECT_EQ(a.link.KissCmdRsp(answer), 2) << Visible(answer.substr(0, 16));

  ASSERT_TRUE(a.link.Disconnect(1, callB));
  ASSERT_TRUE(WaitFor([&] { return a.Has("Disconnect") && b.Has("Disconnect"); }, kAir))
      << Trails();
}

}  // namespace
}  // namespace ravelin::test
