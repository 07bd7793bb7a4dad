#include "ravelin/HexStr.h"
#include "ravelin/ReqLib32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace ravelin {
namespace {

using namespace std::string_literals;

TEST(HexStr, Numbers) {
  EXPECT_EQ(HexByte(0x0A), "0A");
  EXPECT_EQ(HexByte(0xFF), "FF");
  EXPECT_EQ(HexWord(4660), "1234");
  EXPECT_EQ(HexWord(0x00F0), "00F0");
  EXPECT_EQ(HexLong(-1), "FFFFFFFF");
  EXPECT_EQ(HexLong(0x12AB00CD), "12AB00CD");
  EXPECT_EQ(HexLong(INT32_MIN), "80000000");
  static_assert(sizeof(HexDigit) == 16, "sixteen digits, no terminator");
  for (int v = 0; v < 16; ++v) EXPECT_EQ(HexByte(static_cast<std::uint8_t>(v))[1], HexDigit[v]);
}

TEST(HexStr, DumpShowsOnlySpaceToLowerZAsText) {
  const auto lines = HexDumpLines("\x00\x1F \x7A\x7B\x7E\x7F\xFF"s);
  ASSERT_EQ(lines.size(), 1u);
  std::string fillers;
  for (int i = 0; i < 8; ++i) fillers += "-- ";
  EXPECT_EQ(lines[0], " |00 1F 20 7A 7B 7E 7F FF " + fillers + "|.. z....        ");
}

TEST(HexStr, DumpBreaksEverySixteenBytesWithoutAnEmptyLastLine) {
  EXPECT_TRUE(HexDumpLines("").empty());
  const auto lines = HexDumpLines(std::string(32, 'A'));
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& line : lines) {
    EXPECT_EQ(line.size(), 2 + 16 * 3 + 1 + 16u);
    EXPECT_EQ(line.find("--"), std::string::npos);
  }
}

}  // namespace
}  // namespace ravelin
