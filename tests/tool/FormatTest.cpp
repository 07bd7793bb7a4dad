/*
 * Pins down the text that the station's formatters produce for a terminal and for JSON, mostly by
 * comparing exact strings, so a changed space, field order or escape fails a test. Random and
 * exhaustive byte strings back up the hand-picked escaping cases. Frames start from a small helper
 * and each test then sets further fields, so the expected lines show which output depends on which
 * field. The tests share only constant data and can run in any order.
 */
#include "station/Format.h"

#include <gtest/gtest.h>

#include <string>

namespace ravelin::station {
namespace {

using namespace std::string_literals;

// The local time and the UTC time lie an hour apart, so a formatter that picks the wrong one shows
// up in the result.
const Stamp kAt{"12:00:00", "2026-01-02T11:00:00Z", "2026-01-02"};

TEST(StationFormat, SafeTextKeepsPrintableAndEscapesEverythingElse) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"hello world", "hello world"},
      {"a\\b", "a\\\\b"},
      {"l1\rl2\n\t", "l1\\rl2\\n\\t"},
      {"\x1b[2J"s, "\\x1B[2J"},  // no terminal escape gets through
      {"\x00\x7f"s, "\\x00\\x7F"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},  // well-formed UTF-8 stays readable
      {"\xc2\x9b"s, "\\xC2\\x9B"},     // C1 control (CSI) in UTF-8 form
      {"\xc3"s, "\\xC3"},              // truncated sequence
      {"\xe2\x82"s, "\\xE2\\x82"},
      {"\xed\xa0\x80"s, "\\xED\\xA0\\x80"},  // surrogate
      {"\xf0\x9f\x93\xbb", "\xf0\x9f\x93\xbb"},
      {"\xff\xfe"s, "\\xFF\\xFE"},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeText(c.in), c.out) << c.out;
}

// Whatever arrives, no control character reaches the terminal: none below 32, no DEL, and no C1
// control in its UTF-8 form; the escaped text is valid UTF-8.
TEST(StationFormat, SafeTextOfAnyBytesHoldsNoControlCharacter) {
  // The fixed seed makes each run produce the same bytes, so a failing round can be repeated. The
  // unsigned arithmetic wraps by definition, and the result is taken from bits 16 to 23 because
  // the low bits of such a generator repeat quickly.
  std::uint32_t seed = 12345;
  const auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<char>((seed >> 16) & 0xFF);
  };
  for (int round = 0; round < 2000; ++round) {
    // Lengths run from 0 to 39, each of them 50 times, so the empty string is covered too.
    std::string bytes(static_cast<std::size_t>(round % 40), '\0');
    for (auto& b : bytes) b = next();
    const std::string shown = SafeText(bytes);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      // Where char is signed, a byte such as 0xC3 would be negative and fail the comparison with
      // 0x20.
      const auto c = static_cast<unsigned char>(shown[i]);
      ASSERT_TRUE(c >= 0x20 && c != 0x7F) << round;
      ASSERT_FALSE(c == 0xC2 && i + 1 < shown.size() &&
                   static_cast<unsigned char>(shown[i + 1]) < 0xA0)
          << round;
    }
    // Valid UTF-8: the escaper passes through only whole sequences, so escaping again is a no-op
    // for every byte it let through.
    EXPECT_EQ(SafeText(shown), [&] {
      std::string doubled;
      // The second pass may change nothing but backslashes: an escape byte shown as \x1B comes
      // back as \\x1B.
      for (const char c : shown) doubled += c == '\\' ? std::string("\\\\") : std::string(1, c);
      return doubled;
    }()) << round;
  }
}

TEST(StationFormat, SafeLinesTurnsEveryLineEndIntoOneNewline) {
  EXPECT_EQ(SafeLines("one\rtwo\r\nthree\nfour"), "one\ntwo\nthree\nfour");
  EXPECT_EQ(SafeLines("\r\r"), "\n\n");
  EXPECT_EQ(SafeLines("tab\there\x07"s), "tab\there\\x07");
  // Unlike SafeText, SafeLines leaves a backslash single, so its output does not tell a typed \x07
  // from an escaped control byte.
  EXPECT_EQ(SafeLines("a\\b"), "a\\b");
}

// Fields not set here keep the defaults of FrameView, which is how the tests get frames without a
// direction, path or PID.
FrameView Frame(std::string type, std::string info = "") {
  FrameView f;
  f.Port = 1;
  f.From = "A";
  f.To = "B";
  f.Type = std::move(type);
  f.Info = std::move(info);
  return f;
}

TEST(StationFormat, MonitorLineShowsTheFieldsEachFrameTypeCarries) {
  FrameView ui = Frame("UI", "hello\r");
  ui.Direction = "heard";
  ui.From = "N0CALL";
  ui.To = "CQ";
  ui.Via = {{"RELAY", true}, {"WIDE2-1", false}};
  ui.Pid = "F0";
  FrameView i = Frame("I", "hi");
  i.Port = 2;
  i.Direction = "sent";
  i.CR = 'C';
  i.NS = 4;
  i.NR = 3;
  i.Pid = "F0";
  i.Length = 10;  // the engine's count, where its text was cut short
  FrameView rr = Frame("RR");
  rr.CR = 'R';
  // The poll/final bit is named by the frame's role: F in a response, P in a command, and P/F
  // where CR is unset, as in the DM case below.
  rr.NR = 5;
  rr.HasPF = rr.PF = true;
  FrameView sabme = Frame("SABME");
  sabme.CR = 'C';
  sabme.HasPF = sabme.PF = true;
  FrameView pf = Frame("DM");
  pf.HasPF = pf.PF = true;
  FrameView xid = Frame("XID", "\x82\x80");
  // An empty type prints as a question mark. Only the last carriage return is dropped from the
  // shown text, the inner one is escaped, and len=4 still counts both.
  FrameView odd = Frame("", "x\ry\r");
  odd.From = "A\x1b";
  const struct {
    FrameView frame;
    std::string line;
  } cases[] = {
      {ui, "[1] heard N0CALL>CQ,RELAY*,WIDE2-1 UI pid=F0 len=6: hello"},
      {i, "[2] sent A>B I cmd S4 R3 pid=F0 len=10: hi"},
      {rr, "[1] A>B RR res R5 F"},
      {sabme, "[1] A>B SABME cmd P"},
      {pf, "[1] A>B DM P/F"},
      {xid, "[1] A>B XID len=2: \\x82\\x80"},
      {odd, "[1] A\\x1B>B ? len=4: x\\ry"},
  };
  for (const auto& c : cases) EXPECT_EQ(MonitorLine("12:00:00", c.frame), "12:00:00 " + c.line);
  EXPECT_EQ(StampText(kAt, false), "2026-01-02 12:00:00");
  EXPECT_EQ(StampText(kAt, true), "2026-01-02 11:00:00");
  EXPECT_EQ(StampText({"12:00:00", "", ""}, false), "12:00:00");
}

TEST(StationFormat, JsonEscapesAnyByteAsOneCharacter) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string json = JsonString(all);
  for (const char c : json) {
    EXPECT_GE(static_cast<unsigned char>(c), 0x20);
    EXPECT_LT(static_cast<unsigned char>(c), 0x7F);
  }
  EXPECT_EQ(JsonString("\"\\/\x01\x7f\xe9"s), R"("\"\\/\u0001\u007f\u00e9")");
  EXPECT_EQ(JsonString("a\r\n\t"), R"("a\r\n\t")");
  EXPECT_EQ(JsonString(""s + '\0'), R"("\u0000")");
  // Every byte appears once: 256 characters between the quotes after unescaping, which the
  // length of the escaped form shows (printables 1, short escapes 2, \u00XX 6).
  std::size_t expected = 2;
  // The sum is 2 quotes, 93 plain printables, 5 short escapes of 2 and 158 long ones of 6, which
  // makes 1053.
  for (int b = 0; b < 256; ++b) {
    if (b == '"' || b == '\\' || b == '\n' || b == '\r' || b == '\t')
      expected += 2;
    else
      expected += (b >= 0x20 && b < 0x7F) ? 1 : 6;
  }
  EXPECT_EQ(json.size(), expected);
}

TEST(StationFormat, JsonFrameHoldsEveryField) {
  FrameView i = Frame("I", "hi\r");
  i.Port = 2;
  i.Direction = "heard";
  i.Via = {{"C", true}};
  i.CR = 'R';
  i.NS = 4;
  i.NR = 3;
  // PF itself stays false: the key appears because HasPF is set, and its value is written even
  // when false.
  i.HasPF = true;
  i.Modulo = 128;
  i.Pid = "F0";
  EXPECT_EQ(JsonFrame(kAt, i),
            R"({"time":"2026-01-02T11:00:00Z","port":2,"direction":"heard","from":"A","to":"B",)"
            R"("via":[{"call":"C","repeated":true}],"type":"I","cr":"response","ns":4,"nr":3,)"
            R"("pf":false,"modulo":128,"pid":"F0","len":3,"info":"hi\r"})");
  FrameView ui = Frame("UI", "x");
  ui.From = "N0CALL";
  ui.To = "CQ";
  ui.Pid = "F0";
  // Unset fields leave out their keys altogether, except via, which remains as an empty array.
  EXPECT_EQ(JsonFrame(kAt, ui),
            R"({"time":"2026-01-02T11:00:00Z","port":1,"from":"N0CALL","to":"CQ","via":[],)"
            R"("type":"UI","pid":"F0","len":1,"info":"x"})");
  // The explicit length is needed because the first byte is NUL, which would otherwise end the
  // string at once.
  ui.Bytes = std::string("\x00\xF0x", 3);
  // The two outputs are equal up to the closing brace, so cutting at the shorter one's size minus
  // one leaves just the added hex key and the brace.
  EXPECT_EQ(JsonFrame(kAt, ui, true).substr(JsonFrame(kAt, ui).size() - 1), R"(,"hex":"00F078"})");
}

TEST(StationFormat, SplitPathTakesCommasOrSpaces) {
  EXPECT_EQ(SplitPath("WIDE1-1,WIDE2-2"), (std::vector<std::string>{"WIDE1-1", "WIDE2-2"}));
  EXPECT_EQ(SplitPath(" WIDE1-1  WIDE2-2 "), (std::vector<std::string>{"WIDE1-1", "WIDE2-2"}));
  EXPECT_TRUE(SplitPath("").empty());
  // Runs of separators yield no empty elements.
  EXPECT_TRUE(SplitPath(", ,").empty());
  // The trailing asterisk marks a hop as repeated and is removed from the call; an asterisk alone
  // leaves no call and so gives no hop.
  EXPECT_EQ(ViaHops("RELAY*, WIDE2-1"), (std::vector<ViaHop>{{"RELAY", true}, {"WIDE2-1", false}}));
  EXPECT_TRUE(ViaHops("*").empty());
}

}  // namespace
}  // namespace ravelin::station
