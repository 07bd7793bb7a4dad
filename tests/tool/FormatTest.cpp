#include "station/Format.h"

#include <gtest/gtest.h>

#include <string>

namespace ravelin::station {
namespace {

using namespace std::string_literals;

const Stamp kAt{"12:00:00", "2026-01-02T12:00:00Z"};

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
  std::uint32_t seed = 12345;
  const auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<char>((seed >> 16) & 0xFF);
  };
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(static_cast<std::size_t>(round % 40), '\0');
    for (auto& b : bytes) b = next();
    const std::string shown = SafeText(bytes);
    for (std::size_t i = 0; i < shown.size(); ++i) {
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
      for (const char c : shown) doubled += c == '\\' ? std::string("\\\\") : std::string(1, c);
      return doubled;
    }()) << round;
  }
}

TEST(StationFormat, SafeLinesTurnsEveryLineEndIntoOneNewline) {
  EXPECT_EQ(SafeLines("one\rtwo\r\nthree\nfour"), "one\ntwo\nthree\nfour");
  EXPECT_EQ(SafeLines("\r\r"), "\n\n");
  EXPECT_EQ(SafeLines("tab\there\x07"s), "tab\there\\x07");
  EXPECT_EQ(SafeLines("a\\b"), "a\\b");
}

TEST(StationFormat, MonitorLineShowsTheFieldsEachFrameTypeCarries) {
  FrameView ui{1,     "N0CALL", "CQ",     {"WIDE1-1", "WIDE2-2"}, "UI", 0, 0, "F0",
               false, false,    "hello\r"};
  EXPECT_EQ(MonitorLine(kAt, ui), "12:00:00 [1] N0CALL>CQ,WIDE1-1,WIDE2-2 UI pid=F0: hello");

  FrameView i{2, "A", "B", {}, "I", 3, 4, "F0", false, false, "hi"};
  EXPECT_EQ(MonitorLine(kAt, i), "12:00:00 [2] A>B I R3 S4 pid=F0: hi");

  FrameView rr{1, "A", "B", {}, "RR", 5, 0, "", true, true, ""};
  EXPECT_EQ(MonitorLine(kAt, rr), "12:00:00 [1] A>B RR R5 P/F");

  FrameView odd{1, "A\x1b", "B", {}, "", 0, 0, "", true, false, "x\ry\r"};
  EXPECT_EQ(MonitorLine(kAt, odd), "12:00:00 [1] A\\x1B>B ?: x\\ry");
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
  for (int b = 0; b < 256; ++b) {
    if (b == '"' || b == '\\' || b == '\n' || b == '\r' || b == '\t')
      expected += 2;
    else
      expected += (b >= 0x20 && b < 0x7F) ? 1 : 6;
  }
  EXPECT_EQ(json.size(), expected);
}

TEST(StationFormat, JsonFrameHoldsEveryField) {
  FrameView i{2, "A", "B", {"C"}, "I", 3, 4, "F0", true, false, "hi\r"};
  EXPECT_EQ(JsonFrame(kAt, i),
            R"({"time":"2026-01-02T12:00:00Z","port":2,"from":"A","to":"B","via":["C"],)"
            R"("type":"I","nr":3,"ns":4,"pf":false,"pid":"F0","info":"hi\r"})");
  FrameView ui{1, "N0CALL", "CQ", {}, "UI", 0, 0, "F0", false, false, "x"};
  EXPECT_EQ(JsonFrame(kAt, ui),
            R"({"time":"2026-01-02T12:00:00Z","port":1,"from":"N0CALL","to":"CQ","via":[],)"
            R"("type":"UI","pid":"F0","info":"x"})");
}

TEST(StationFormat, SplitPathTakesCommasOrSpaces) {
  EXPECT_EQ(SplitPath("WIDE1-1,WIDE2-2"), (std::vector<std::string>{"WIDE1-1", "WIDE2-2"}));
  EXPECT_EQ(SplitPath(" WIDE1-1  WIDE2-2 "), (std::vector<std::string>{"WIDE1-1", "WIDE2-2"}));
  EXPECT_TRUE(SplitPath("").empty());
  EXPECT_TRUE(SplitPath(", ,").empty());
}

}  // namespace
}  // namespace ravelin::station
