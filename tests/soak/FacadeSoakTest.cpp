// One million mixed engine frames from a loopback engine through the facade with every event
// assigned: each frame is accounted for, and the resident size stays flat once warmed up. The peak
// resident size is recorded as the test's "peak_rss_kb" property.
#include <gtest/gtest.h>

#include <fstream>

#include "FacadeFixture.h"
#include "FrameBuilder.h"

namespace ravelin::test {
namespace {

// AddressSanitizer holds freed memory back in a quarantine, so the resident size then tells
// nothing about leaks (its leak checker does that instead).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentSizeTells = false;
#elif defined(__has_feature)
constexpr bool kResidentSizeTells = !__has_feature(address_sanitizer);
#else
constexpr bool kResidentSizeTells = true;
#endif

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); 0 where there is none.
long StatusKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.compare(0, field.size() + 1, field + ":") == 0)
      return std::stol(line.substr(field.size() + 1));
  return 0;
}

// What an engine sends in a busy hour, once each: data, monitor texts of every kind, a raw frame,
// a connection opened and closed, and a frames-outstanding reply.
std::string MixedGroup(std::size_t& frames) {
  using namespace std::string_literals;
  const std::pair<char, std::string> mix[] = {
      {'D', "hello from W1AW\r"},
      {'U', " 1:Fm W1AW To CQ <UI pid=F0 Len=5 >[12:00:00]\rhello\r"s + '\0'},
      {'I', " 1:Fm W1AW To N0CALL <I S1 R2 pid=0xF0 Len=4 P=0 >[12:00:01]\rdata\r"s + '\0'},
      {'S', " 1:Fm W1AW To N0CALL <RR R3 P=1 >[12:00:02]\r"s + '\0'},
      {'T', " 1:Fm N0CALL To CQ <UI pid=F0 Len=4 >[12:00:03]\rtest\r"s + '\0'},
      {'K', BuildKissFrame("APRS", "W1AW", {{"WIDE2-1"}}, 0x03, 0xF0, ">status")},
      {'C', "*** CONNECTED With Station W1AW\r"s + '\0'},
      {'d', "*** DISCONNECTED From Station W1AW\r"s + '\0'},
      {'y', "\x01\x00\x00\x00"s},
  };
  std::string group;
  for (const auto& [kind, data] : mix)
    group += BuildEngineFrame(kind, 0, "W1AW", "N0CALL", data, 0xF0);
  frames = std::size(mix);
  return group;
}

using FacadeSoak = FacadeFixture;

TEST_F(FacadeSoak, MillionMixedFramesAllAccountedForWithFlatMemory) {
  api->SetKiss(true);
  api->SetMonitor(true);
  api->SetAX25(true);
  api->Digi = true;
  api->SetDigiCall("N0CALL-9");

  std::size_t reads = 0, others = 0;
  const auto count = [&others](auto&&...) { ++others; };
  api->OnRead = [&reads](std::int32_t, std::int32_t, const std::string&, const std::string&,
                         const std::string&, const std::string&) { ++reads; };
  api->OnConnect = api->OnDisconnect = api->OnRetryOut = count;
  api->OnData = api->OnUnproto = api->OnMonitor = count;
  api->OnRaw = count;
  api->OnMonitorData = count;
  api->OnPort = count;
  api->OnRawDecode = count;
  api->OnBeacon = count;
  api->OnDigi = count;
  api->OnError = count;
  api->OnReady = count;
  api->OnRegister = count;
  api->OnAX25Connect = api->OnAX25Disconnect = count;
  api->OnAX25Receive = count;
  Activate();
  ASSERT_FALSE(HasFatalFailure());
  api->SetDebug(false);  // logging off from here, as a station runs

  std::size_t perGroup = 0;
  const std::string group = MixedGroup(perGroup);
  constexpr std::size_t kTotal = 1000000, kBatchGroups = 1000;
  const std::size_t groups = kTotal / perGroup;
  std::string batch;
  for (std::size_t i = 0; i < kBatchGroups; ++i) batch += group;

  const std::size_t before = reads;
  long warmKb = 0;
  for (std::size_t sent = 0; sent < groups; sent += kBatchGroups) {
    engine.SendRaw(batch);
    const std::size_t want = before + (sent + kBatchGroups) * perGroup;
    ASSERT_TRUE(WaitFor([&] { return reads >= want; }, 30s)) << "frames read: " << reads - before;
    engine.ClearReceived();  // what the station wrote back is not the station's memory
    if (sent == 10 * kBatchGroups) warmKb = StatusKb("VmRSS");
  }
  const std::size_t sentFrames =
      (groups + kBatchGroups - 1) / kBatchGroups * kBatchGroups * perGroup;
  loop.RunFor(20ms);
  EXPECT_EQ(reads - before, sentFrames) << "every frame reaches OnRead once";
  EXPECT_GT(others, sentFrames) << "the other events fired too";

  const long endKb = StatusKb("VmRSS"), peakKb = StatusKb("VmHWM");
  RecordProperty("peak_rss_kb", std::to_string(peakKb));
  std::cout << "soak: " << sentFrames << " frames, resident " << warmKb << " kB warm, " << endKb
            << " kB at the end, peak " << peakKb << " kB\n";
  if (!kResidentSizeTells) return;
  ASSERT_GT(warmKb, 0) << "no resident size to compare";
  EXPECT_LT(endKb - warmKb, 8 * 1024) << "resident size grew with the traffic";
}

}  // namespace
}  // namespace ravelin::test
