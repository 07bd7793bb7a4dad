// Two real Dire Wolf stations that hear each other over relayed audio (1200 baud AFSK): a
// connected session between them, and unproto frames heard off the air.
#include <gtest/gtest.h>

#include "LinkRecorder.h"
#include "RealEngine.h"

namespace ravelin::test {
namespace {

// At 1200 baud with Dire Wolf's default timing each frame and its answer take one to two seconds.
constexpr auto kAir = 20s;

bool LinkDispatchesSessions() {
  return LinkFires('C', "*** CONNECTED With Station N0CALL-2\r", "OnConnect") &&
         LinkFires('d', "*** DISCONNECTED From Station N0CALL-2\r", "OnDisconnect") &&
         LinkFires('I', " 1:Fm N0CALL-1 To N0CALL-2 <I S0 R0 pid=0xF0 Len=3 P=0 >[00:00:00]\rhi\r",
                   "OnIFrame");
}

class StationPair : public RealEngineFixture {
 protected:
  std::size_t EnginesNeeded() const override { return 2; }

  // Each client takes its engine's own callsign: station A's, then station B's.
  void OpenBoth() {
    ASSERT_NO_FATAL_FAILURE(Open(a, engines[0], engines[0].Call));
    ASSERT_NO_FATAL_FAILURE(Open(b, engines[1], engines[1].Call));
    callA = engines[0].Call;
    callB = engines[1].Call;
  }

  // Everything recorder got from OnData, in order.
  static std::string Received(const LinkRecorder& recorder) {
    std::string all;
    for (const LinkEvent& e : recorder.Named("OnData")) all += e.Text;
    return all;
  }

  TL2 a, b;
  LinkRecorder eventsA{a}, eventsB{b};
  std::string callA, callB;
};

TEST_F(StationPair, ConnectedSessionCarriesDataBothWaysAndDisconnects) {
  if (!LinkDispatchesSessions()) GTEST_SKIP() << "the link ignores C, d or I frames so far";
  b.SetMonitor("IUSC");
  ASSERT_NO_FATAL_FAILURE(OpenBoth());
  // B's engine hands an incoming connection only to a client that registered the callsign.
  b.SetRegister(true);
  ASSERT_TRUE(WaitFor([&] { return b.Register(); })) << "B: " << eventsB.Names();

  ASSERT_TRUE(a.Connect(1, 0xF0, callB, ""));
  ASSERT_TRUE(WaitFor([&] { return eventsA.Has("OnConnect") && eventsB.Has("OnConnect"); }, kAir))
      << "A: " << eventsA.Names() << "\nB: " << eventsB.Names();
  const auto mine = eventsA.Find("OnMyConnect");
  ASSERT_TRUE(mine.has_value()) << "A: " << eventsA.Names();
  EXPECT_EQ(mine->From, callB);
  EXPECT_EQ(mine->Text, "*** CONNECTED With Station " + callB);
  const auto his = eventsB.Find("OnHisConnect");
  ASSERT_TRUE(his.has_value()) << "B: " << eventsB.Names();
  EXPECT_EQ(his->From, callA);
  EXPECT_EQ(his->Text, "*** CONNECTED To Station " + callA);

  // Longer than one engine frame and one AX.25 frame: the link splits it into 255-byte frames,
  // the engine into packets, and B must get all of it, in order.
  std::string toB;
  for (int line = 0; toB.size() < 300; ++line) toB += "line " + std::to_string(line) + " from A\r";
  ASSERT_TRUE(a.SendData(1, 0xF0, callB, toB));
  ASSERT_TRUE(WaitFor([&] { return Received(eventsB).size() >= toB.size(); }, kAir))
      << "B got " << Received(eventsB).size() << " of " << toB.size() << " bytes";
  EXPECT_EQ(Received(eventsB), toB);
  const auto data = eventsB.Find("OnData");
  EXPECT_EQ(data->Port, 1u);
  EXPECT_EQ(data->From, callA);
  EXPECT_EQ(data->To, callB);
  EXPECT_EQ(data->PidByte, 0xF0);

  // B's monitor saw the I frames on the air.
  const auto heard = eventsB.Find("OnIFrame");
  ASSERT_TRUE(heard.has_value()) << "B: " << eventsB.Names();
  EXPECT_EQ(heard->From, callA);
  EXPECT_EQ(heard->To, callB);
  EXPECT_EQ(heard->Type, "I");
  EXPECT_EQ(heard->B, 0u) << "N(S) of the first I frame";
  EXPECT_EQ(toB.rfind(heard->Text, 0), 0u) << "information: " << heard->Text;

  const std::string toA = "hello from B\r";
  ASSERT_TRUE(b.SendData(1, 0xF0, callA, toA));
  ASSERT_TRUE(WaitFor([&] { return Received(eventsA).size() >= toA.size(); }, kAir))
      << "A: " << eventsA.Names();
  EXPECT_EQ(Received(eventsA), toA);

  ASSERT_TRUE(a.Disconnect(1, callB));
  ASSERT_TRUE(
      WaitFor([&] { return eventsA.Has("OnDisconnect") && eventsB.Has("OnDisconnect"); }, kAir))
      << "A: " << eventsA.Names() << "\nB: " << eventsB.Names();
  EXPECT_EQ(eventsA.Find("OnDisconnect")->From, callB);
  EXPECT_EQ(eventsB.Find("OnDisconnect")->From, callA);
  const auto gone = eventsB.Find("OnHisDisconnect");
  ASSERT_TRUE(gone.has_value()) << "B: " << eventsB.Names();
  EXPECT_EQ(gone->Text, "*** DISCONNECTED From Station " + callA);
  EXPECT_FALSE(eventsA.Has("OnRetryOut"));
}

TEST_F(StationPair, UnprotoFrameIsHeardByTheOtherStation) {
  if (!LinkFires('U', " 1:Fm N0CALL-1 To CQ <UI pid=F0 Len=2 PF=0 >[00:00:00]\rhi\r", "OnDataUI"))
    GTEST_SKIP() << "the link ignores U frames so far";
  b.SetMonitor("IUSC");
  ASSERT_NO_FATAL_FAILURE(OpenBoth());
  ASSERT_TRUE(a.SendUNPROTO(&a, 1, 0xF0, callA, "CQ", "WIDE1-1", "hello world"));
  ASSERT_TRUE(WaitFor([&] { return eventsB.Has("OnDataUI"); }, kAir)) << "B: " << eventsB.Names();
  const auto ui = eventsB.Find("OnDataUI");
  EXPECT_EQ(ui->Port, 1u);
  EXPECT_EQ(ui->From, callA);
  EXPECT_EQ(ui->To, "CQ");
  EXPECT_EQ(ui->PidByte, 0xF0);
  EXPECT_EQ(ui->Text, "hello world\r");
  // Heard frames come as U, which the link reports only as unproto data.
  EXPECT_FALSE(eventsB.Has("OnUIFrame"));
}

}  // namespace
}  // namespace ravelin::test
