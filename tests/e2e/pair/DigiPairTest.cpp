// The digipeater on the air: station A sends an unproto frame through B's callsign; B's client
// takes the raw frame, the digipeater raises its event and the handler repeats it; A then hears the
// frame again with B's hop marked as repeated.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrameBuilder.h"
#include "RealEngine.h"
#include "ravelin/L2Digi.h"

namespace ravelin::test {
namespace {

constexpr auto kAir = 20s;

class DigiPair : public RealEngineFixture {
 protected:
  std::size_t EnginesNeeded() const override { return 2; }

  TL2 a, b;
  TL2Digi digi;
};

TEST_F(DigiPair, BRepeatsAFrameAddressedThroughIt) {
  digi.DEBUG = "NOT";
  a.KISS = true;  // raw frames, so A sees the path exactly as it came over the air
  a.SetMonitor("U");
  b.KISS = true;
  ASSERT_NO_FATAL_FAILURE(Open(a, engines[0], engines[0].Call));
  ASSERT_NO_FATAL_FAILURE(Open(b, engines[1], engines[1].Call));
  const std::string callA = engines[0].Call, callB = engines[1].Call;

  digi.CallSign = callB;
  digi.SetActive(true);
  b.OnKissBefore = [&](TObject* sender, std::uint32_t port, const std::string& data) {
    digi.Post(sender, port, data);
  };
  std::string repeated;
  int raised = 0;
  digi.OnDigi = [&](TObject*, TL2* link, std::uint32_t port, const std::string& from,
                    const std::string& to, const std::string& hop, const std::string& data,
                    std::uint32_t& code) {
    ++raised;
    std::string digied, next;
    digi.DigiPath(link, data, digied, next);
    if (digied != digi.CallSign) return;
    repeated = data;
    digi.Send(&digi, link, port, from, to, hop, data);
    code = 1;
  };
  std::string heardByA;
  a.OnKissBefore = [&](TObject*, std::uint32_t, const std::string& data) {
    // A's own transmission, should the engine hand it back, still has the hop unmarked.
    if (data.size() > SsidOffset(2) && IsRepeated(data, 0)) heardByA = data;
  };

  // A's monitor: a UI frame from A itself can only be heard when someone repeated it.
  std::vector<std::string> monitored;
  a.OnDataUI = [&](TObject*, std::uint32_t, const std::string& from, const std::string& to,
                   std::uint8_t,
                   const std::string& data) { monitored.push_back(from + ">" + to + ":" + data); };

  ASSERT_TRUE(a.SendUNPROTO(&a, 1, 0xF0, callA, "CQ", callB, "through the digi"));
  ASSERT_TRUE(WaitFor([&] { return !heardByA.empty(); }, kAir))
      << "B's digipeater raised its event " << raised << " times";
  EXPECT_EQ(raised, 1);
  // Everything after the KISS byte is as B sent it: addresses, control, PID, information.
  EXPECT_EQ(heardByA.substr(1), repeated.substr(1));
  EXPECT_EQ(a.FCallSign(heardByA.substr(AddressOffset(2), 7)), callB);
  EXPECT_TRUE(HasEndMark(heardByA, 2));
  EXPECT_EQ(heardByA.substr(heardByA.size() - 16), "through the digi");
  ASSERT_TRUE(WaitFor([&] { return !monitored.empty(); }, 5s));
  EXPECT_EQ(monitored[0].rfind(callA + ">CQ:through the digi", 0), 0u) << monitored[0];
}

}  // namespace
}  // namespace ravelin::test
