// The monitor's two readers on what engines really write and on anything at all.
#include "station/Frames.h"

#include <gtest/gtest.h>

#include <string>

#include "FrameBuilder.h"

namespace ravelin::station {
namespace {

using namespace std::string_literals;

TEST(StationFrames, MonitorTextsOfOtherEnginesAndOddOnes) {
  const struct {
    std::string text;
    std::string line;
  } cases[] = {
      // The original engine: no P= or F=, N(R) before N(S), no Len.
      {" 2:Fm A To B Via C, D* <I R3 S4 pid=F0 >[12:00:00]\rhi\r",
       "[2] heard A>B,C,D* I S4 R3 pid=F0 len=2: hi"},
      {" 1:Fm A To B <SABM P>[12:00:00]", "[2] heard A>B SABM cmd P"},
      {" 1:Fm A To B <UA F >", "[2] heard A>B UA res F"},
      {"1:Fm A To B <RR P R5 >", "[2] heard A>B RR cmd R5 P"},
      {" 1:Fm A To B <UI pid=F0 Len=99 >\rshort\r\0"s, "[2] heard A>B UI pid=F0 len=99: short"},
      {"Fm A To B", "[2] heard A>B ?"},
      {"no header at all", "[2] heard > ?"},
      {"<x:y>", "[2] heard > x:y"},
      {"", "[2] heard > ?"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MonitorLine("", ParseMonitorText(2, 'I', c.text)), " " + c.line) << c.text;
}

// No text or frame, however broken, is read beyond its end (the sanitizer builds check), and a
// raw frame's information is always its own tail.
TEST(StationFrames, AnyBytesAreReadSafely) {
  RawFrames raw;
  const std::string whole =
      test::BuildKissFrame("CQ", "N0CALL", {{"WIDE1-1", true}, {"WIDE2-1"}}, 0x03, 0xF0, "hi");
  for (std::size_t size = 0; size <= whole.size(); ++size) raw.Decode(1, whole.substr(0, size));
  const std::string text = " 1:Fm A To B Via C* <I S1 R2 pid=0xF0 Len=3 P=1 >[12:00:00]\rabc\r\0"s;
  for (std::size_t size = 0; size <= text.size(); ++size)
    ParseMonitorText(1, 'S', text.substr(0, size));
  std::uint32_t seed = 4711;
  const auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<char>((seed >> 16) & 0xFF);
  };
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(static_cast<std::size_t>(round % 60), '\0');
    for (auto& b : bytes) b = next();
    const FrameView f = raw.Decode(1, bytes);
    EXPECT_LE(f.Info.size(), bytes.size());
    EXPECT_EQ(bytes.compare(bytes.size() - f.Info.size(), f.Info.size(), f.Info), 0);
    EXPECT_LE(f.Via.size(), 8u);
    ParseMonitorText(1, 'T', bytes);
    ParseMonitorText(1, 'T', " 1:Fm " + bytes + " <" + bytes + ">\r" + bytes);
  }
}

}  // namespace
}  // namespace ravelin::station
