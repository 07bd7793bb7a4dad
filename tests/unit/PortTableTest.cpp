// The port, parameter and heard tables: what the engine's replies fill in, the per-port queries a
// port list starts, the refresh timer, and the text listings.
#include <gtest/gtest.h>

#include "LinkFixture.h"
#include "ravelin/AGWL2.h"

namespace ravelin::test {
namespace {

using PortTable = LinkFixture;

// Builds the expected frame kinds, three for each port in the order H, g, y; Queries(0, 1) gives
// "HgyHgy". The ports are zero-based as on the wire. The counter is an int so that it can pass a
// last port of 255 and end the loop.
std::string Queries(std::uint8_t firstWirePort, std::uint8_t lastWirePort) {
  std::string kinds;
  for (int p = firstWirePort; p <= lastWirePort; ++p) kinds += "Hgy";
  return kinds;
}

TEST_F(PortTable, PortListFillsTheTableAndQueriesEachPort) {
  struct Case {
    // The port count, then the descriptions, separated by semicolons. The length of 26 in the
    // third row leaves out the final semicolon, so that description ends with the data itself.
    std::string data;
    std::int32_t portMax;
    std::vector<std::string> names;
    // The match ignores case, and the last matching port wins: "3;LOOPBACK A;LOOPBACK B;C;" gives
    // 2.
    std::int32_t loopBackPort;  // 0: none
  } cases[] = {
      // Dire Wolf: one port, then descriptions of channels it does not serve.
      {std::string("1;Port1 first soundcard mono;Port2 INVALID CHANNEL;Port3 INVALID CHANNEL;") +
           '\0',
       1,
       {"Port1 first soundcard mono"},
       0},
      {"2;Port1 radio;Port2 a LoopBack port;", 2, {"Port1 radio", "Port2 a LoopBack port"}, 2},
      // The original engine may leave bytes after the NUL that ends a description.
      {std::string("2;Port1 one\0junk;Port2 two;", 26), 2, {"Port1 one", "Port2 two"}, 0},
      {"3;LOOPBACK A;LOOPBACK B;C;", 3, {"LOOPBACK A", "LOOPBACK B", "C"}, 2},
  };
  for (const auto& c : cases) {
    // A new link for each case, so no description or loopback port is left over from the one
    // before.
    TL2 l;
    Configure(l);
    l.SetActive(true);
    // Connecting sends frames of its own. Waiting for two of them before clearing keeps them out
    // of the query counts below.
    ASSERT_TRUE(WaitFor([&] { return l.Active() && engine.Received().size() >= 2; }));
    engine.ClearReceived();
    l.ParsePort(c.data);
    const std::size_t count = static_cast<std::size_t>(c.portMax);
    ASSERT_TRUE(WaitFor([&] { return engine.Received().size() >= 3 * count; }));
    // Leaves time for surplus frames to arrive, so that the exact comparison of kinds can catch
    // them.
    loop.RunFor(20ms);
    EXPECT_EQ(engine.Kinds(), Queries(0, static_cast<std::uint8_t>(count - 1)));
    for (std::size_t i = 0; i < engine.Received().size(); ++i) {
      // Three frames for each port: indexes 0 to 2 carry wire port 0, indexes 3 to 5 wire port 1.
      // GetPort and PortRecord count from 1 instead.
      EXPECT_EQ(engine.Received()[i].Port, i / 3) << "H, g, y for port 1, then for port 2";
      EXPECT_TRUE(engine.Received()[i].Data.empty());
    }
    EXPECT_EQ(l.PortMax, c.portMax);
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(l.GetPort(static_cast<std::uint32_t>(i + 1)), c.names[i]);
      EXPECT_EQ(l.PortRecord(static_cast<std::uint32_t>(i + 1)).PortOn, 1);
    }
    // Port 0 and the port just past the count lie outside the list and read as empty text.
    EXPECT_EQ(l.GetPort(0), "");
    EXPECT_EQ(l.GetPort(static_cast<std::uint32_t>(c.portMax + 1)), "");
    EXPECT_EQ(l.LoopBack(), c.loopBackPort != 0);
    EXPECT_EQ(l.LoopBackPort(), c.loopBackPort);
    // Disconnect before clearing, so that the next case starts with no frames counted.
    l.SetActive(false);
    engine.ClearReceived();
  }
}

TEST_F(PortTable, PortListLogsEachPortAndTheLoopBackAsDetail) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  // Comparing with level == 5 checks both sides: the lines are absent at level 4 and present at
  // level 5.
  for (const std::int32_t level : {4, 5}) {
    log.Clear();
    log.Attach(link, level);
    link.ParsePort("2;Port1 radio;Port2 LoopBack;");
    EXPECT_EQ(log.Has("{L2} <ParsePort> Port(1) Port1 radio"), level == 5);
    EXPECT_EQ(log.Has("{L2} <ParsePort> Port(2) Port2 LoopBack"), level == 5);
    EXPECT_EQ(log.Has("{L2} <ParsePort> Port 2 detected as a LoopBack"), level == 5);
  }
}

TEST_F(PortTable, NonNumericCountChangesNothing) {
  Connect();
  // With Heard set, a valid port list would start the refresh timer, which gives the timer check
  // below its meaning.
  link.Heard = true;
  engine.ClearReceived();
  // A leading space or minus sign also makes the count non-numeric, even with a digit after it.
  for (const std::string data : {"x;Port1;", ";Port1;", "", " 1;Port1;", "-1;Port1;"}) {
    link.ParsePort(data);
    EXPECT_EQ(link.PortMax, 16) << data;
    EXPECT_EQ(link.GetPort(1), "") << data;
    EXPECT_FALSE(link.PortsTimerRunning()) << data;
  }
  loop.RunFor(20ms);
  EXPECT_EQ(engine.Kinds(), "");
}

TEST_F(PortTable, CountAboveSixteenServesTheFirstSixteen) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  Connect();
  log.Attach(link, 1);
  engine.ClearReceived();
  std::string data = "20;";
  for (int i = 1; i <= 20; ++i) data += "Port" + std::to_string(i) + ";";
  link.ParsePort(data);
  // Sixteen ports with three queries each; the four ports above the limit get none.
  ExpectFrames(48);
  EXPECT_EQ(link.PortMax, 16);
  EXPECT_EQ(link.GetPort(16), "Port16");
  EXPECT_EQ(link.GetPort(17), "");
  EXPECT_EQ(engine.Received().back().Port, 15);
  EXPECT_TRUE(log.Has("{L2} <ParsePort> Port count 20 above 16, only 16 kept"));
  // A huge count neither overflows nor reaches beyond the table.
  link.ParsePort("99999999999999999999999;A;");
  EXPECT_EQ(link.PortMax, 16);
  // The description replaces "Port1" from the first list, so an oversized count is cut to 16 and
  // the rest of the reply still used.
  EXPECT_EQ(link.GetPort(1), "A");
}

TEST_F(PortTable, HeardRefreshRereadsThePortListEveryMinute) {
  // Has to be set before Connect, so that the first request for the port list is already answered.
  engine.AnswerLikeEngine({"Port1 radio", "Port2 radio"});
  link.Heard = true;
  int portLists = 0;
  link.OnPort = [&](TObject*) { ++portLists; };
  Connect();
  // Two frames from connecting plus three queries for each of the two ports make eight.
  ASSERT_TRUE(WaitFor([&] { return portLists == 1 && engine.Received().size() >= 8; }));
  EXPECT_TRUE(link.PortsTimerRunning());
  link.ParseHeard(1, "N0CALL-5 heard");
  engine.ClearReceived();
  // Nothing may be sent after 59 seconds, and one more second triggers the refresh, which pins the
  // interval to a minute.
  loop.Advance(59s);
  loop.RunFor(20ms);
  EXPECT_EQ(engine.Kinds(), "");
  loop.Advance(1s);
  // One G frame asking for the list, then six queries once the reply has come.
  ASSERT_TRUE(WaitFor([&] { return portLists == 2 && engine.Received().size() >= 7; }));
  EXPECT_EQ(engine.Kinds().substr(0, 7), "G" + Queries(0, 1));
  EXPECT_TRUE(link.PortsTimerRunning()) << "the reply arms the timer again";
  EXPECT_FALSE(link.HaveHeard(1, "N0CALL-5")) << "heard lines start afresh at each refresh";
  link.SetActive(false);
  EXPECT_FALSE(link.PortsTimerRunning()) << "Close frees the timer";
}

// Heard keeps its default here, so even a valid list on a live connection starts no timer.
TEST_F(PortTable, WithoutHeardNoRefresh) {
  Connect();
  link.ParsePort("1;Port1;");
  EXPECT_FALSE(link.PortsTimerRunning());
}

TEST_F(PortTable, ParametersAndTheirListing) {
  link.ParsePort("2;Port1 first soundcard mono;Port2 other;");
  // As Dire Wolf answers g: 12 bytes, the received-byte count 24-bit little-endian.
  link.ParseParam(1, std::string("\x03\x00\x19\x05\x3f\x0a\x04\x00\x10\x27\x01\x00", 12));
  // The count bytes 10 27 01 read as 0x012710, which is 75536. Values are padded with zeros to six
  // digits and the port number to three.
  EXPECT_EQ(link.ListParm(1),
            "Parameters for Port (001) Port1 first soundcard mono\r"
            "OnAirBaud    (000003)\r"
            "Traffic Level(000000)\r"
            "TxDelay      (000025)\r"
            "TxTail       (000005)\r"
            "Persist      (000063)\r"
            "SlotTime     (000010)\r"
            "MaxFrame     (000004)\r"
            "AX25Channel  (000000)\r"
            "HowManyBytes (075536)\r");
  // A short reply updates what it carries and reads nothing beyond.
  link.ParseParam(2, std::string("\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x01", 9));
  // A reference into the table, so the expectations after later ParseParam calls see the new
  // values without another lookup.
  const PCB& two = link.PortRecord(2);
  EXPECT_EQ(two.OnAirBaud, 7);
  EXPECT_EQ(two.AX25Channel, 14);
  EXPECT_EQ(two.HowManyBytes, 1);
  link.ParseParam(2, std::string("\x05", 1));
  EXPECT_EQ(two.OnAirBaud, 5);
  EXPECT_EQ(two.TrafficLevel, 8) << "fields the reply does not carry keep their values";
  // An empty reply, then ports 0 and 17 on either side of the table of sixteen. No expectation is
  // tied to these calls directly; they have to return without harm.
  link.ParseParam(2, "");
  link.ParseParam(0, "\x01");
  link.ParseParam(17, "\x01");
  // Numbers wider than the padding stay whole.
  link.ParseParam(1, std::string("\0\0\0\0\0\0\0\0\xff\xff\xff", 11));
  // 0xffffff, the largest value three bytes can hold, has eight digits.
  EXPECT_NE(link.ListParm(1).find("HowManyBytes (16777215)\r"), std::string::npos);
}

TEST_F(PortTable, ListingsOutsideThePortsLogAndGiveOneCarriageReturn) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  log.Attach(link, 4);
  link.ParsePort("1;Port1;");
  EXPECT_EQ(link.ListHeard(0), "\r");
  EXPECT_EQ(link.ListParm(2), "\r");
  EXPECT_EQ(link.ListHeard(17), "\r");
  EXPECT_TRUE(log.Has("{L2} ListHeard for port (0) skipped MaxPort(1)"));
  EXPECT_TRUE(log.Has("{L2} ListParm for port (2) skipped MaxPort(1)"));
  // PortMax is a plain field; a value beyond the table still never reads outside it.
  link.PortMax = 40;
  EXPECT_EQ(link.ListHeard(17), "\r");
  EXPECT_EQ(link.GetPort(17), "");
  EXPECT_FALSE(link.HaveHeard(17, "X"));
  // One line although PortMax is now 40: only the port named by the list is shown.
  EXPECT_EQ(link.ListPort(), "P(001) Port1\r");
}

TEST_F(PortTable, HeardLinesAndTheirListing) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  log.Attach(link, 4);
  link.ParsePort("2;Port1 radio;Port2 radio;");
  // The original engine pads heard lines with NULs before their time stamps.
  link.ParseHeard(1, std::string("N0CALL-5  12:00:00\0\0 junk", 26));
  link.ParseHeard(1, "AB1CD    12:01:00");
  // The text after the first NUL in a heard line does not reach the listing.
  EXPECT_EQ(link.ListHeard(1),
            "Stations Heard on Port (001) Port1 radio\r"
            "N0CALL-5  12:00:00\r"
            "AB1CD    12:01:00\r");
  EXPECT_EQ(link.ListHeard(2), "Stations Heard on Port (002) Port2 radio\r");
  // Slots are compared in the order they were filled, so the log shows the mismatch with N0CALL-5
  // before AB1CD is found.
  EXPECT_TRUE(link.HaveHeard(1, "AB1CD"));
  EXPECT_TRUE(log.Has("{L2} Comparing Call(AB1CD) Heard(N0CALL-5)"));
  EXPECT_FALSE(link.HaveHeard(1, "ab1cd")) << "case-sensitive";
  EXPECT_FALSE(link.HaveHeard(1, "12:00:00")) << "only the first word counts";
  EXPECT_FALSE(link.HaveHeard(1, "N0CALL")) << "whole words only";
  EXPECT_FALSE(link.HaveHeard(2, "AB1CD"));
  EXPECT_FALSE(link.HaveHeard(0, "AB1CD"));
  EXPECT_FALSE(link.HaveHeard(3, "AB1CD"));
  EXPECT_FALSE(link.HaveHeard(1, "")) << "an empty slot is no station";
  // Two slots are already taken, so each number in a name equals the line's position: CALL20 fills
  // the last slot and CALL21 finds none.
  for (int i = 3; i <= 21; ++i) link.ParseHeard(1, "CALL" + std::to_string(i) + " x");
  EXPECT_TRUE(link.HaveHeard(1, "CALL20"));
  EXPECT_FALSE(link.HaveHeard(1, "CALL21")) << "the 21st line is dropped";
  link.ParseHeard(0, "X");
  link.ParseHeard(17, "X");
  EXPECT_EQ(link.ListPort(), "P(001) Port1 radio\rP(002) Port2 radio\r");
}

}  // namespace
}  // namespace ravelin::test
