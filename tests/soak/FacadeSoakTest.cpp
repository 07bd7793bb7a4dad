// A million mixed frames from a loopback engine through the facade, with every event assigned:
// each frame must come out as the events its kind makes, the frames the application and the
// facade write back must reach the engine, and the process must not grow while it runs.
//
// RAVELIN_SOAK_FRAMES overrides the number of frames (a multiple of the cycle below).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "FacadeFixture.h"
#include "FrameBuilder.h"
#include "ravelin/AGWL2.h"

namespace ravelin::test {
namespace {

// AddressSanitizer keeps freed blocks out of use for a while, so resident size grows under it
// whatever the code does.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kFreedMemoryIsReused = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kFreedMemoryIsReused = false;
#else
constexpr bool kFreedMemoryIsReused = true;
#endif
#else
constexpr bool kFreedMemoryIsReused = true;
#endif

constexpr const char* kUs = "N0CALL";
constexpr const char* kHim = "N0CALL-2";

// Resident and peak resident size of this process, in KiB, from /proc/self/status.
struct Memory {
  long rss = 0, peak = 0;
};

Memory ReadMemory() {
  Memory m;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    const auto value = [&] { return std::atol(line.c_str() + line.find(':') + 1); };
    if (line.rfind("VmRSS:", 0) == 0) m.rss = value();
    if (line.rfind("VmHWM:", 0) == 0) m.peak = value();
  }
  return m;
}

// One cycle of engine frames, and the application events it must give.
struct Cycle {
  std::string bytes;
  std::size_t frames = 0;
  std::map<std::string, std::size_t> events;  // per cycle
};

Cycle MakeCycle() {
  Cycle c;
  const auto add = [&](char kind, const std::string& from, const std::string& to,
                       const std::string& data, std::uint8_t pid,
                       std::initializer_list<const char*> events) {
    c.bytes += BuildEngineFrame(kind, 0, from, to, data, pid);
    ++c.frames;
    ++c.events["OnRead"];
    for (const char* e : events) ++c.events[e];
  };
  const std::string end("\r\0", 2);
  // A connected session from him: the channel opens, carries data and closes again.
  add('C', kHim, kUs, "*** CONNECTED To Station N0CALL-2" + end, 0, {"OnConnect", "OnAX25Connect"});
  add('D', kHim, kUs, "hello there\r", 0xF0, {"OnData", "OnAX25Receive"});
  add('D', kHim, kUs, "", 0xF0, {"OnData", "OnAX25Receive"});
  add('D', kHim, kUs, std::string(255, 'd'), 0xF0, {"OnData", "OnAX25Receive"});
  add('d', kHim, kUs, "*** DISCONNECTED From Station N0CALL-2" + end, 0,
      {"OnDisconnect", "OnAX25Disconnect"});
  // A retry-out of a session that was never ours: no channel to close.
  add('d', "N0CALL-9", kUs, "*** DISCONNECTED RETRYOUT With N0CALL-9" + end, 0, {"OnRetryOut"});
  // Monitored traffic.
  add('U', kHim, "CQ", " 1:Fm N0CALL-2 To CQ <UI pid=F0 Len=5 PF=0 >[03:22:58]\rhello\r" + end, 0,
      {"OnUnproto"});
  add('I', kHim, "N0CALL-1",
      " 1:Fm N0CALL-2 To N0CALL-1 <I S0 R0 pid=0xF0 Len=5 P=0 >[03:25:17]\rhello\r" + end, 0xF0,
      {"OnMonitor", "OnMonitorData"});
  add('S', kHim, "N0CALL-1", " 1:Fm N0CALL-2 To N0CALL-1 <RR R0 P=1 >[03:25:18]\r" + end, 0,
      {"OnMonitor", "OnMonitorData"});
  add('T', kUs, "CQ",
      " 1:Fm N0CALL To CQ Via WIDE1-1 <UI pid=F0 Len=2 PF=0 >[03:25:19]\rhi\r" + end, 0,
      {"OnMonitor", "OnMonitorData"});
  // Raw frames: one with a hop to repeat (the application sends it back out), one without.
  add('K', "", "", BuildKissFrame("CQ", kHim, {{"WIDE1-1", false}}, 0x03, 0xF0, "via a digi"), 0,
      {"OnRaw", "OnRawDecode", "OnDigi"});
  add('K', "", "", BuildKissFrame("CQ", kHim, {}, 0x03, 0xF0, "direct"), 0,
      {"OnRaw", "OnRawDecode"});
  // Replies to requests, asked or not.
  add('y', "", "", std::string(4, '\0'), 0, {"OnPort"});
  add('X', kUs, "", std::string(1, '\x01'), 0, {"OnRegister"});
  std::string version(8, '\0');
  version[0] = static_cast<char>(2005 & 0xFF);
  version[1] = static_cast<char>(2005 >> 8);
  version[4] = 127;
  add('R', "", "", version, 0, {"OnReady"});
  add('G', "", "", std::string("1;Port1 first soundcard mono;\0", 30), 0, {});
  return c;
}

// Kinds the link writes to the engine for each cycle: the port list makes it ask for the port's
// heard list, parameters and outstanding frames; the application repeats one raw frame.
const std::map<char, std::size_t> kWrittenPerCycle = {{'H', 1}, {'g', 1}, {'y', 1}, {'K', 1}};

using FacadeSoak = FacadeFixture;

TEST_F(FacadeSoak, MillionMixedFramesAllAccountedForInFlatMemory) {
  const Cycle cycle = MakeCycle();
  std::size_t total = 1000000;
  if (const char* env = std::getenv("RAVELIN_SOAK_FRAMES")) total = std::strtoul(env, nullptr, 10);
  ASSERT_EQ(total % cycle.frames, 0u) << "frames come in cycles of " << cycle.frames;
  const std::size_t cycles = total / cycle.frames;

  std::map<std::string, std::size_t> seen;
  std::size_t beacons = 0;
  TAGWAPI& a = *api;
  // Every event assigned. The handlers only count; the raw one hands frames to the digipeater,
  // whose offer is sent straight back out.
  const auto count = [&seen](const char* name) {
    return [&seen, name](auto&&...) { ++seen[name]; };
  };
  a.OnConnect = count("OnConnect");
  a.OnDisconnect = count("OnDisconnect");
  a.OnData = count("OnData");
  a.OnRaw = [&](std::int32_t port, const std::string& data) {
    ++seen["OnRaw"];
    a.DigiPost(port, "", "", data);
  };
  a.OnUnproto = count("OnUnproto");
  a.OnMonitor = count("OnMonitor");
  a.OnMonitorData = count("OnMonitorData");
  a.OnRetryOut = count("OnRetryOut");
  a.OnPort = count("OnPort");
  a.OnRead = count("OnRead");
  a.OnRawDecode = count("OnRawDecode");
  a.OnBeacon = [&](auto&&...) { ++beacons; };
  a.OnDigi = [&](std::int32_t port, const std::string&, const std::string&, const std::string&,
                 const std::string& data) {
    ++seen["OnDigi"];
    a.SendRaw(port, data);
  };
  a.OnError = count("OnError");
  a.OnReady = count("OnReady");
  a.OnRegister = count("OnRegister");
  a.OnAX25Connect = count("OnAX25Connect");
  a.OnAX25Disconnect = count("OnAX25Disconnect");
  a.OnAX25Receive = count("OnAX25Receive");
  a.SetKiss(true);
  a.SetMonitor(true);
  a.SetAX25(true);
  a.Beacon = true;
  a.Digi = true;
  a.DigiAuto = false;  // the application sends what the digipeater offers
  Activate();
  // From here on the engine only sends what the test gives it, and logging is off.
  engine.OnFrame = nullptr;
  a.SetDebug(false);
  std::size_t debugLines = 0;
  a.OnDebug = [&](const std::string&) { ++debugLines; };
  loop.RunFor(50ms);  // what activation wrote, the first beacon among it, reaches the engine
  seen.clear();
  beacons = 0;
  engine.ClearReceived();

  std::map<char, std::size_t> written;
  const auto tally = [&] {
    for (const auto& f : engine.Received()) ++written[f.Kind];
    engine.ClearReceived();
  };
  const std::size_t perBatch = std::max<std::size_t>(1, 10000 / cycle.frames);
  std::string batch;
  for (std::size_t i = 0; i < perBatch; ++i) batch += cycle.bytes;

  const auto start = std::chrono::steady_clock::now();
  Memory warm;
  long highest = 0;
  std::size_t sent = 0;
  std::size_t batches = 0;
  while (sent < cycles) {
    const std::size_t n = std::min(perBatch, cycles - sent);
    engine.SendRaw(n == perBatch ? batch : batch.substr(0, n * cycle.bytes.size()));
    sent += n;
    const std::size_t frames = sent * cycle.frames;
    ASSERT_TRUE(WaitFor([&] { return seen["OnRead"] >= frames; }, 30s))
        << seen["OnRead"] << " of " << frames << " frames";
    // The repeated frames and the requests the port lists make are on their way back.
    ASSERT_TRUE(WaitFor([&] {
      const auto& back = engine.Received();
      const auto k = std::count_if(back.begin(), back.end(),
                                   [](const EngineFrame& f) { return f.Kind == 'K'; });
      return written['K'] + static_cast<std::size_t>(k) >= sent * kWrittenPerCycle.at('K');
    }));
    tally();
    // A beacon round between batches, on the loop's virtual clock.
    loop.Advance(std::chrono::milliseconds(a.BeaconEvery()));
    ++batches;
    const Memory m = ReadMemory();
    if (sent * 10 >= cycles && warm.rss == 0) warm = m;  // after a tenth of the run
    highest = std::max(highest, m.rss);
  }
  ASSERT_TRUE(WaitFor([&] {
    tally();
    return written['M'] >= beacons && written['y'] >= cycles;
  }));
  loop.RunFor(20ms);
  tally();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  for (const auto& [name, perCycle] : cycle.events)
    EXPECT_EQ(seen[name], perCycle * cycles) << name;
  for (const auto& [name, n] : seen)
    EXPECT_TRUE(cycle.events.count(name)) << name << " fired " << n << " times, unexpected";
  EXPECT_EQ(seen["OnError"], 0u);
  for (const auto& [kind, perCycle] : kWrittenPerCycle)
    EXPECT_EQ(written[kind], perCycle * cycles) << "frames of kind " << kind << " written";
  EXPECT_GE(beacons, batches) << "one beacon round per batch, at least";
  EXPECT_EQ(written['M'], beacons) << "every beacon offered went out";
  EXPECT_EQ(debugLines, 0u) << "logging is off";
  EXPECT_EQ(a.LinkHead(), nullptr) << "every channel closed again";

  const Memory end = ReadMemory();
  const long growth = highest - warm.rss;
  std::printf(
      "soak: %zu frames in %.1f s (%.0f frames/s); resident %ld KiB after a tenth, %ld KiB "
      "at most after that, %ld KiB at the end; peak resident %ld KiB\n",
      total, seconds, total / seconds, warm.rss, highest, end.rss, end.peak);
  RecordProperty("frames", static_cast<int>(total));
  RecordProperty("peak_rss_kib", static_cast<int>(end.peak));
  RecordProperty("rss_growth_kib", static_cast<int>(growth));
  // Flat: what the first tenth of the run needed is what the rest needs, give or take the
  // allocator's slack.
  if (kFreedMemoryIsReused) {
    EXPECT_LE(growth, 8 * 1024) << "resident size grew by " << growth << " KiB";
  }
}

}  // namespace
}  // namespace ravelin::test
