// The link against one real Dire Wolf engine that hears nothing: what the engine answers by
// itself, and what it does when nobody answers on the air.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "RealEngine.h"

namespace ravelin::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr const char* kCall = "N0CALL-3";  // our client's callsign, not the engine's

class IdleEngine : public RealEngineFixture {
 protected:
  RecordedLink station;
  TL2& link = station.link;
};

TEST_F(IdleEngine, ConnectSequenceIsAnswered) {
  std::string parameters;  // the data of the engine's g reply
  link.OnRead = [&, record = link.OnRead](TObject* sender, std::uint32_t port, std::uint8_t pid,
                                          char kind, const std::string& from, const std::string& to,
                                          const std::string& data) {
    if (kind == 'g') parameters = data;
    record(sender, port, pid, kind, from, to, data);
  };
  ASSERT_NO_FATAL_FAILURE(Open(link, engines[0], kCall));
  ASSERT_TRUE(WaitFor([&] { return station.Has("Port"); })) << station.Trail();
  EXPECT_TRUE(link.Active());
  EXPECT_THAT(station.events, Contains("Version(2005,127)"));
  EXPECT_EQ(link.VersionHigh(), 2005);
  EXPECT_EQ(link.VersionLow(), 127);
  // The engine says one port, then lists descriptions of channels it does not serve.
  EXPECT_EQ(link.PortMax, 1);
  EXPECT_EQ(link.ListPort(), "P(001) Port1 first soundcard mono\r");

  // The port list makes the link ask about each port; the engine answers parameters and
  // outstanding frames (it serves no heard list).
  ASSERT_TRUE(WaitFor([&] { return station.Has("Parameter") && station.Has("PortFrames"); }))
      << station.Trail();
  EXPECT_THAT(station.events, Contains("PortFrames(1,0)"));
  EXPECT_EQ(link.PortRecord(1).PortOn, 1);

  // The parameter listing shows what the engine answered, byte for byte.
  ASSERT_GE(parameters.size(), 11u);
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(parameters[i]); };
  const auto line = [](const char* label, long value) {
    std::string digits = std::to_string(value);
    return label + std::string(digits.size() < 6 ? 6 - digits.size() : 0, '0') + digits + ")\r";
  };
  std::string expected = "Parameters for Port (001) Port1 first soundcard mono\r";
  const char* labels[] = {"OnAirBaud    (", "Traffic Level(", "TxDelay      (", "TxTail       (",
                          "Persist      (", "SlotTime     (", "MaxFrame     (", "AX25Channel  ("};
  for (std::size_t i = 0; i < 8; ++i) expected += line(labels[i], byte(i));
  expected += line("HowManyBytes (", byte(8) + 256L * byte(9) + 65536L * byte(10));
  EXPECT_EQ(link.ListParm(1), expected);
}

TEST_F(IdleEngine, RegistrationIsAnswered) {
  ASSERT_NO_FATAL_FAILURE(Open(link, engines[0], kCall));
  EXPECT_FALSE(link.Register());
  link.SetRegister(true);
  ASSERT_TRUE(WaitFor([&] { return station.Has("Register"); })) << station.Trail();
  EXPECT_THAT(station.Named("Register"), Contains("Register(N0CALL-3,\\x01)"));
  EXPECT_TRUE(link.Register());

  // The engine does not answer x; the link does not wait for it, so registering again works.
  link.SetRegister(false);
  EXPECT_FALSE(link.Register());
  link.SetRegister(true);
  ASSERT_TRUE(WaitFor([&] { return station.Named("Register").size() == 2; })) << station.Trail();
  EXPECT_EQ(station.Named("Register")[1], "Register(N0CALL-3,\\x01)");
  EXPECT_TRUE(link.Register());
  EXPECT_FALSE(station.Has("UnRegister")) << station.Trail();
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
  const std::string via = GetParam().via;
  link.SetMonitor("IUSC");  // written to the engine on connect
  ASSERT_NO_FATAL_FAILURE(Open(link, engines[0], kCall));
  ASSERT_TRUE(link.SendUNPROTO(&link, 1, 0xF0, kCall, "CQ", via, "hello world"));
  ASSERT_TRUE(WaitFor([&] { return station.Has("UIFrame"); })) << station.Trail();
  EXPECT_THAT(station.Named("UIFrame"),
              Contains("UIFrame(1,N0CALL-3,CQ," + via + ",UI,F0,11,hello world\\r)"));
  // Dire Wolf leaves the engine frame's PID 0 on monitor frames; the monitor text names it.
  EXPECT_THAT(station.Named("Monitor"), Contains(StartsWith("Monitor(1,N0CALL-3,CQ,240,")));
}

INSTANTIATE_TEST_SUITE_P(Paths, IdleEngineUnproto,
                         ::testing::Values(UnprotoCase{"Direct", ""},
                                           UnprotoCase{"ViaDigipeater", "WIDE1-1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The engine was started with a one-second acknowledgement timer and two retries, so a connect
// to a station that never answers gives up after a few seconds.
TEST_F(IdleEngine, ConnectToAbsentStationRetriesOut) {
  ASSERT_NO_FATAL_FAILURE(Open(link, engines[0], kCall));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(link.Connect(1, 0xF0, "N0CALL-9", ""));
  ASSERT_TRUE(WaitFor([&] { return station.Has("DisconnectExt"); }, 20s)) << station.Trail();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 2s) << "gave up before retrying";
  EXPECT_LE(took, 10s);

  EXPECT_THAT(station.events,
              Contains("RetryOut(1,N0CALL-9,*** DISCONNECTED RETRYOUT With N0CALL-9)"));
  EXPECT_THAT(station.events, Contains(StartsWith("Disconnect(1,N0CALL-9,")));
  EXPECT_THAT(station.events, Contains(StartsWith("DisconnectExt(1,N0CALL-9,N0CALL-3,")));
  EXPECT_FALSE(station.Has("Connect")) << station.Trail();
}

// A connect through digipeaters carries the path in a block of its own; the engine's echo of
// its connect request shows whether it read the block as meant. Each hop lengthens the engine's
// acknowledgement timer, so the retries take longer than without.
TEST_F(IdleEngine, ConnectThroughDigipeatersGoesOutWithThePath) {
  link.SetMonitor("IUSC");
  ASSERT_NO_FATAL_FAILURE(Open(link, engines[0], kCall));
  ASSERT_TRUE(link.Connect(1, 0xF0, "N0CALL-8", "WIDE1-1*, WIDE2-1"));
  ASSERT_TRUE(WaitFor([&] { return station.Has("DisconnectExt"); }, 30s)) << station.Trail();
  EXPECT_THAT(station.Named("Read"),
              Contains(HasSubstr("Fm N0CALL-3 To N0CALL-8 Via WIDE1-1,WIDE2-1 <SABM")));
  EXPECT_THAT(station.events,
              Contains("RetryOut(1,N0CALL-8,*** DISCONNECTED RETRYOUT With N0CALL-8)"));
}

}  // namespace
}  // namespace ravelin::test
