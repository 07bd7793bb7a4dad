/*
 * Runs monitor texts through GetHeader and compares all the outputs with expected values, then
 * checks what the call logs and how FormatVIA packs a digipeater list. Parse fills a Header with
 * junk before each call, so a result has to come from GetHeader and not from a default. The table
 * test compares whole Headers with the defaulted equality, and the stream operator makes a
 * mismatch readable. The tests that depend on log lines start with the skip macro, which has to
 * come before their first expectation.
 */
#include <gtest/gtest.h>

#include <string>

#include "CodecFixture.h"

namespace ravelin::test {
namespace {

// The table rows and the junk in Parse set these members by position, so their order is part of
// the tests. Swapping two of the strings would still compile and would silently compare the wrong
// fields.
struct Header {
  bool Ok = true;
  std::string Port, From, To, Via, FrameType, Pid;
  std::int32_t NR = 0, NS = 0;
  std::uint32_t Len = 0;
  std::string Info;
  bool operator==(const Header&) const = default;
};

// GoogleTest finds this operator through the argument's namespace and uses it to print both sides
// of a failed comparison.
std::ostream& operator<<(std::ostream& out, const Header& h) {
  return out << "Ok(" << h.Ok << ") Port(" << h.Port << ") From(" << h.From << ") To(" << h.To
             << ") Via(" << h.Via << ") Type(" << h.FrameType << ") Pid(" << h.Pid << ") NR("
             << h.NR << ") NS(" << h.NS << ") Len(" << h.Len << ") Info(" << h.Info << ")";
}

class MonitorHeaderTest : public CodecFixture {
 protected:
  Header Parse(const std::string& text) {
    // Ok starts false and the other outputs start as "x" or 9. The "empty" row, for example,
    // expects empty strings and zeros, so it passes only if GetHeader resets its outputs even when
    // it finds nothing.
    Header h{false, "x", "x", "x", "x", "x", "x", 9, 9, 9, "x"};
    h.Ok = link.GetHeader(text, h.Port, h.From, h.To, h.Via, h.FrameType, h.Pid, h.NR, h.NS, h.Len,
                          h.Info);
    return h;
  }
};

TEST_F(MonitorHeaderTest, Headers) {
  using namespace std::string_literals;
  // Longer than the 256 characters of information that the "long info" row expects back. Its Len
  // stays at the 300 stated in the header.
  const std::string longInfo(300, 'a');
  const struct {
    const char* name;
    // A std::string and not a char pointer, so that rows written with the s suffix keep their
    // trailing NUL.
    std::string text;
    Header expected;
  } cases[] = {
      {"UI",
       " 1:Fm N0CALL To CQ <UI pid=F0 Len=5 >[12:00:00]\rhello\r",
       {true, "0", "N0CALL", "CQ", "", "UI", "F0", 0, 0, 5, "hello\r"}},
      {"I",
       " 2:Fm A To B Via C,D <I R3 S4 pid=F0 Len=2 >[12:00:00]\rhi\r",
       {true, "1", "A", "B", "C D", "I", "F0", 3, 4, 2, "hi"}},
      {"RR", " 1:Fm A To B <RR R5 >[12:00:00]", {true, "0", "A", "B", "", "RR", "", 5, 0, 0, ""}},
      {"RR poll", " 1:Fm A To B <RR P R5 >", {true, "0", "A", "B", "", "RR", "", 5, 0, 0, ""}},
      {"REJ glued",
       " 1:Fm A To B <REJ R6>[12:00:00]",
       {true, "0", "A", "B", "", "REJ", "", 6, 0, 0, ""}},
      {"SABM",
       " 1:Fm A To B <SABM P>[12:00:00]",
       {true, "0", "A", "B", "", "SABM", "", 0, 0, 0, ""}},
      {"UI no Len",
       " 1:Fm A To B <UI pid=F0>[12:00:00]\rhi\r",
       {true, "0", "A", "B", "", "UI", "F0", 0, 0, 0, "hi\r"}},
      {"UI with a further field but no Len",
       " 1:Fm A To B <UI pid=F0 PF=1 >[12:00:00]\rhi\r",
       {true, "0", "A", "B", "", "UI", "F0", 0, 0, 0, "hi\r"}},
      {"UI empty info",
       " 1:Fm A To B <UI pid=F0 Len=0 >[12:00:00]\r",
       {true, "0", "A", "B", "", "UI", "F0", 0, 0, 1, "\r"}},
      {"UI bad Len",
       " 1:Fm A To B <UI pid=F0 Len=x >[12:00:00]\rhi\r",
       {true, "0", "A", "B", "", "UI", "F0", 0, 0, 1, "\r"}},
      {"I bad numbers",
       " 1:Fm A To B <I Rx S4 pid=F0 Len=2 >[12:00:00]\rhi\r",
       {true, "0", "A", "B", "", "I", "F0", 0, 4, 2, "hi"}},
      {"lower-case via",
       " 1:Fm A To B via C <UI pid=F0 Len=1 >\rx\r",
       {true, "0", "A", "B", "C", "UI", "F0", 0, 0, 1, "x\r"}},
      {"long info",
       " 1:Fm A To B <UI pid=F0 Len=300 >\r" + longInfo,
       {true, "0", "A", "B", "", "UI", "F0", 0, 0, 300, longInfo.substr(0, 256)}},
      {"NET/ROM CF",
       " 1:Fm A To B <I R0 S0 pid=CF Len=9 >\rNODE\nrest\rmore\r",
       {true, "0", "A", "B", "", "I", "CF", 0, 0, 9, "NODE"}},
      {"CD",
       " 1:Fm A To B <UI pid=CD Len=9 >\rL1\nL2\nL3\rmore\r",
       {true, "0", "A", "B", "", "UI", "CD", 0, 0, 9, "L1\rL2"}},
      {"other type",
       " 1:Fm A To B <SABME P=1 >[12:00:00]\r",
       {true, "0", "A", "B", "", "SABME", "", 0, 0, 0, ""}},
      {"no port", ":Fm A To B <UA F>", {true, "\0"s, "A", "B", "", "UA", "", 0, 0, 0, ""}},
      // Two-digit ports must not collide with single-digit ones.
      {"port 9", " 9:Fm A To B <UA>", {true, "8", "A", "B", "", "UA", "", 0, 0, 0, ""}},
      {"port 10", " 10:Fm A To B <UA>", {true, "9", "A", "B", "", "UA", "", 0, 0, 0, ""}},
      {"port 16", "16:Fm A To B <DM>", {true, "15", "A", "B", "", "DM", "", 0, 0, 0, ""}},
      // Dire Wolf: N(S) before N(R), "0x" PIDs in I frames, texts ended by CR and NUL.
      {"Dire Wolf UI",
       " 1:Fm N0CALL-1 To CQ <UI pid=F0 Len=11 PF=0 >[03:22:58]\rhello world\r\0"s,
       {true, "0", "N0CALL-1", "CQ", "", "UI", "F0", 0, 0, 11, "hello world\r"}},
      {"Dire Wolf I",
       " 1:Fm N0CALL-2 To N0CALL-1 <I S5 R2 pid=0xF0 Len=13 P=0 >[03:25:17]\rHello, World!\r\0"s,
       {true, "0", "N0CALL-2", "N0CALL-1", "", "I", "F0", 2, 5, 13, "Hello, World!"}},
      {"Dire Wolf RR",
       " 1:Fm N0CALL-2 To N0CALL-1 <RR R3 P=1 >[03:25:18]\r\0"s,
       {true, "0", "N0CALL-2", "N0CALL-1", "", "RR", "", 3, 0, 0, ""}},
      {"modulo 128",
       " 1:Fm A To B <RR R100 P=1 >",
       {true, "0", "A", "B", "", "RR", "", 100, 0, 0, ""}},
      {"RR with a sign",
       " 1:Fm A To B <RR R-1 >",
       {true, "0", "A", "B", "", "RR", "", 0, 0, 0, ""}},
      {"RR too many digits",
       " 1:Fm A To B <RR R99999 >",
       {true, "0", "A", "B", "", "RR", "", 0, 0, 0, ""}},
      // SoundModem marks repeated digipeaters with "*".
      {"SoundModem via",
       " 1:Fm N0CALL To APRS Via WIDE1-1*,WIDE2-1 <UI pid=F0 Len=5 >[12:00:00]\rhello\r",
       {true, "0", "N0CALL", "APRS", "WIDE1-1* WIDE2-1", "UI", "F0", 0, 0, 5, "hello\r"}},
      {"SoundModem I",
       " 2:Fm A To B Via C*,D* <I R1 S2 pid=F0 Len=2 >[12:00:00]\rhi\r",
       {true, "1", "A", "B", "C* D*", "I", "F0", 1, 2, 2, "hi"}},
      {"empty", "", {true, "\0"s, "", "", "", "", "", 0, 0, 0, ""}},
  };
  // EXPECT lets the remaining rows run after a failure, and the name tells which row failed. The
  // rows share one link, so a result must not depend on the text parsed before it.
  for (const auto& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.name;
}

// The fields of a header never come from the information that follows it.
TEST_F(MonitorHeaderTest, InformationNeverFeedsTheHeader) {
  // The header has no R or S field, while the information holds lookalikes for both. The nine
  // characters of Info also show that the text runs up to the CR and is not cut to Len=2.
  const Header h = Parse(" 1:Fm A To B <I pid=F0 Len=2 >\rR7 S6 x=1\r");
  EXPECT_EQ(h.NR, 0);
  EXPECT_EQ(h.NS, 0);
  EXPECT_EQ(h.Len, 2u);
  EXPECT_EQ(h.Info, "R7 S6 x=1");
}

TEST_F(MonitorHeaderTest, LogsTheText) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  const std::string text = " 1:Fm A To B <UA>";
  Parse(text);
  const auto lines = trace.Messages();
  // ASSERT and not EXPECT, because the next lines index the first two messages.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "{L2} GetHeader ->" + text);
  // The text begins with a space, which is 20 in hexadecimal.
  EXPECT_EQ(lines[1].substr(0, 5), " |20 ");
}

TEST_F(MonitorHeaderTest, FormatVIA) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  using namespace std::string_literals;
  // One count byte, then ten bytes for each callsign, filled up with NULs: 1 + 2 * 10 = 21 bytes.
  EXPECT_EQ(link.FormatVIA("WIDE1-1 WIDE2-2"), "\x02WIDE1-1\0\0\0WIDE2-2\0\0\0"s);
  // Runs of spaces and the closing CR produce no entries. The expected literal is split after \x02
  // because A is a hex digit and would otherwise become part of the escape.
  EXPECT_EQ(link.FormatVIA("  A   B-12\r"),
            "\x02"
            "A\0\0\0\0\0\0\0\0\0B-12\0\0\0\0\0\0"s);
  // Without a callsign the block is wholly empty; there is not even a count byte of zero.
  EXPECT_EQ(link.FormatVIA(""), "");
  EXPECT_EQ(link.FormatVIA("   "), "");
  // A callsign of more than 10 characters would run into the next entry.
  EXPECT_EQ(link.FormatVIA("ABCDEFGHIJKL X"),
            "\x02"
            "ABCDEFGHIJX\0\0\0\0\0\0\0\0\0"s);

  std::string many;
  for (int i = 1; i <= 30; ++i) many += "D" + std::to_string(i) + " ";
  const std::string block = link.FormatVIA(many);
  // 1 + 25 * 10 bytes. The last entry therefore starts at 1 + 24 * 10 = 241.
  ASSERT_EQ(block.size(), 251u);
  EXPECT_EQ(block[0], 25);
  EXPECT_EQ(block.substr(241, 10), "D25\0\0\0\0\0\0\0"s);
  EXPECT_TRUE(trace.Has("{L2} <FormatVIA> More than 25 digipeaters, the rest left out"));
}

}  // namespace
}  // namespace ravelin::test
