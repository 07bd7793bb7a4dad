// The link against an engine that misbehaves on loopback: a flood of frames, and connections that
// end in the middle of a frame. In every case the whole frames received before the fault reach
// OnRead, the fault reaches the link's events, and the next Open works.
#include <gtest/gtest.h>

#include "LinkFixture.h"

namespace ravelin::test {
namespace {

class LinkFault : public LinkFixture {
 protected:
  // Data of frame i: its number, then filler up to a length that walks across the split size.
  static std::string Numbered(std::size_t i) {
    std::string data = std::to_string(i) + ":";
    data.resize(data.size() + i % 300, static_cast<char>('a' + i % 26));
    return data;
  }
};

TEST_F(LinkFault, FloodOfFramesArrivesWholeAndInOrder) {
  constexpr std::size_t kFrames = 100000;
  std::size_t seen = 0, outOfOrder = 0;
  link.OnRead = [&](TObject*, std::uint32_t, std::uint8_t, char kind, const std::string&,
                    const std::string&, const std::string& data) {
    if (kind != 'D') return;
    if (data != Numbered(seen)) ++outOfOrder;
    ++seen;
  };
  Connect();
  std::string burst;
  for (std::size_t i = 0; i < kFrames; ++i) {
    burst += BuildEngineFrame('D', 0, "N0CALL-2", "N0CALL", Numbered(i), 0xF0);
    if (burst.size() > (1u << 20)) engine.SendRaw(std::exchange(burst, std::string()));
  }
  engine.SendRaw(burst);
  ASSERT_TRUE(WaitFor([&] { return seen == kFrames; }, 60s)) << seen << " frames";
  EXPECT_EQ(outOfOrder, 0u);
  EXPECT_EQ(link.BufferedBytes(), 0u);
  EXPECT_FALSE(link.Pending());
}

TEST_F(LinkFault, ConnectionEndingInsideAFrameLosesNoWholeFrame) {
  const std::string whole = BuildEngineFrame('D', 0, "A", "B", "first") +
                            BuildEngineFrame('D', 0, "A", "B", std::string(255, 'x'));
  const struct {
    const char* where;
    std::string tail;
  } cuts[] = {
      {"inside a header", BuildEngineFrame('D', 0, "A", "B", "cut").substr(0, 20)},
      {"inside a data part",
       BuildEngineFrame('D', 0, "A", "B", std::string(100, 'y')).substr(0, 60)},
      // A length of 65535 and then nothing more.
      {"after a header of 65535",
       BuildEngineFrame({0, 'K', 0, "", "", std::string(100, 'k')}, 65535)},
  };
  std::vector<std::string> reads;
  int down = 0, errors = 0;
  link.OnRead = [&](TObject*, std::uint32_t, std::uint8_t, char kind, const std::string&,
                    const std::string&,
                    const std::string& data) { reads.push_back(kind + data.substr(0, 5)); };
  link.OnAGWDown = [&](TObject*) { ++down; };
  link.OnAGWError = [&](TObject*) { ++errors; };
  for (const auto& cut : cuts) {
    for (bool reset : {false, true}) {
      SCOPED_TRACE(std::string(cut.where) + (reset ? ", reset" : ", closed"));
      reads.clear();
      engine.ClearReceived();
      if (link.Active()) {
        link.SetActive(false);
        ASSERT_TRUE(WaitFor([&] { return !link.Active(); }));
      }
      Connect();
      down = errors = 0;
      engine.SendRaw(whole + cut.tail);
      ASSERT_TRUE(WaitFor([&] { return reads.size() == 2 && link.BufferedBytes() > 0; }));
      if (reset)
        engine.ResetClient();
      else
        engine.CloseClient();
      ASSERT_TRUE(WaitFor([&] { return !link.Active(); }));
      EXPECT_EQ(reads, (std::vector<std::string>{"Dfirst", "Dxxxxx"}));
      EXPECT_EQ(down + errors, 1) << "the end reaches one event";
      EXPECT_EQ(link.BufferedBytes(), 0u) << "the cut frame is not kept for the next connection";

      // A new connection starts clean: its first frame is read as a frame.
      reads.clear();
      engine.ClearReceived();
      Connect();
      engine.Send('R', 0, "", "", std::string(8, '\0'));
      ASSERT_TRUE(WaitFor([&] { return reads.size() == 1; }));
      EXPECT_EQ(reads[0], "R" + std::string(5, '\0'));
    }
  }
}

}  // namespace
}  // namespace ravelin::test
