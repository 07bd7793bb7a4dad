// The link against one real Dire Wolf engine that hears nothing: what the engine answers by
// itself, and what it does when nobody answers on the air.
#include <gtest/gtest.h>

#include <chrono>

#include "LinkRecorder.h"
#include "RealEngine.h"

namespace ravelin::test {
namespace {

constexpr const char* kCall = "N0CALL-3";  // our client's callsign, not the engine's

const std::string kEchoedUI = " 1:Fm N0CALL-3 To CQ <UI pid=F0 Len=2 PF=0 >[00:00:00]\rhi\r";
const std::string kRetryOut = "*** DISCONNECTED RETRYOUT With N0CALL-9\r";

class IdleEngine : public RealEngineFixture {
 protected:
  TL2 link;
  LinkRecorder events{link};
};

TEST_F(IdleEngine, ConnectSequenceIsAnswered) {
  Open(link, engines[0], kCall);
  ASSERT_TRUE(WaitFor([&] { return events.Has("OnVersion") && events.Has("OnPort"); }))
      << "events: " << events.Names();
  EXPECT_TRUE(link.Active());
  const auto version = events.Find("OnVersion");
  EXPECT_EQ(version->A, 2005u);
  EXPECT_EQ(version->B, 127u);
  EXPECT_EQ(link.VersionHigh(), 2005);
  EXPECT_EQ(link.VersionLow(), 127);
  // The engine says one port, then lists descriptions of channels it does not serve.
  EXPECT_EQ(link.PortMax, 1);
  EXPECT_EQ(link.ListPort(), "P(001) Port1 first soundcard mono\r");

  // The port list makes the link ask about each port; the engine answers parameters and
  // outstanding frames (it serves no heard list).
  ASSERT_TRUE(WaitFor([&] { return events.Has("OnParameter") && events.Has("OnPortFrames"); }))
      << "events: " << events.Names();
  const auto frames = events.Find("OnPortFrames");
  EXPECT_EQ(frames->Port, 1u);
  EXPECT_EQ(frames->A, 0u);
  EXPECT_EQ(link.PortRecord(1).PortOn, 1);
}

TEST_F(IdleEngine, RegistrationIsAnswered) {
  Open(link, engines[0], kCall);
  EXPECT_FALSE(link.Register());
  link.SetRegister(true);
  ASSERT_TRUE(WaitFor([&] { return events.Has("OnRegister"); })) << "events: " << events.Names();
  const auto reply = events.Find("OnRegister");
  EXPECT_EQ(reply->From, kCall);
  EXPECT_EQ(reply->Text, std::string(1, '\x01'));
  EXPECT_TRUE(link.Register());
}

struct UnprotoCase {
  const char* name;
  const char* via;
  friend void PrintTo(const UnprotoCase& c, std::ostream* os) { *os << c.name; }
};

class IdleEngineUnproto : public IdleEngine, public ::testing::WithParamInterface<UnprotoCase> {};

// With monitoring on, the engine echoes each frame it transmits as a T frame, which the link
// reports as its own UI frame.
TEST_P(IdleEngineUnproto, OwnFrameIsEchoedWhileMonitoring) {
  if (!LinkFires('T', kEchoedUI, "OnUIFrame")) GTEST_SKIP() << "the link ignores T frames so far";
  link.SetMonitor("IUSC");  // written to the engine on connect
  Open(link, engines[0], kCall);
  ASSERT_TRUE(WaitFor([&] { return events.Has("OnVersion"); }));
  ASSERT_TRUE(link.SendUNPROTO(&link, 1, 0xF0, kCall, "CQ", GetParam().via, "hello world"));
  ASSERT_TRUE(WaitFor([&] { return events.Has("OnUIFrame"); })) << "events: " << events.Names();
  const auto ui = events.Find("OnUIFrame");
  EXPECT_EQ(ui->Port, 1u);
  EXPECT_EQ(ui->From, kCall);
  EXPECT_EQ(ui->To, "CQ");
  EXPECT_EQ(ui->Via, GetParam().via);
  EXPECT_EQ(ui->Type, "UI");
  EXPECT_EQ(ui->Pid, "F0");
  EXPECT_EQ(ui->Len, 11u);
  EXPECT_EQ(ui->Text, "hello world\r");
  const auto monitor = events.Find("OnMonitor");
  ASSERT_TRUE(monitor.has_value()) << "events: " << events.Names();
  EXPECT_EQ(monitor->From, kCall);
  EXPECT_EQ(monitor->To, "CQ");
}

INSTANTIATE_TEST_SUITE_P(Paths, IdleEngineUnproto,
                         ::testing::Values(UnprotoCase{"Direct", ""},
                                           UnprotoCase{"ViaDigipeater", "WIDE1-1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The engine was started with a one-second acknowledgement timer and two retries, so a connect
// to a station that never answers gives up after a few seconds.
TEST_F(IdleEngine, ConnectToAbsentStationRetriesOut) {
  if (!LinkFires('d', kRetryOut, "OnRetryOut")) GTEST_SKIP() << "the link ignores d frames so far";
  Open(link, engines[0], kCall);
  ASSERT_TRUE(WaitFor([&] { return events.Has("OnVersion"); }));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(link.Connect(1, 0xF0, "N0CALL-9", ""));
  ASSERT_TRUE(WaitFor([&] { return events.Has("OnDisconnectExt"); }, 20s))
      << "events: " << events.Names();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 2s) << "gave up before retrying";
  EXPECT_LE(took, 10s);

  const auto retry = events.Find("OnRetryOut");
  ASSERT_TRUE(retry.has_value()) << "events: " << events.Names();
  EXPECT_EQ(retry->Port, 1u);
  EXPECT_EQ(retry->From, "N0CALL-9");
  EXPECT_EQ(retry->Text, "*** DISCONNECTED RETRYOUT With N0CALL-9");
  EXPECT_TRUE(events.Has("OnDisconnect"));
  EXPECT_FALSE(events.Has("OnConnect"));
  const auto ext = events.Find("OnDisconnectExt");
  EXPECT_EQ(ext->From, "N0CALL-9");
  EXPECT_EQ(ext->To, kCall);
}

}  // namespace
}  // namespace ravelin::test
