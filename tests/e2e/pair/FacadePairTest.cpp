// One facade on each of two real Dire Wolf stations that hear each other: numbered AX.25 channels
// end to end, and the facade's digipeater repeating a frame over the air.
#include <gtest/gtest.h>

#include "RealEngine.h"
#include "ravelin/AGWAPI.h"
#include "ravelin/L2Digi.h"

namespace ravelin::test {
namespace {

// Runs two facades, a and b, each bound to its own engine, so what one does is checked by what the
// other reports. Callbacks are installed and options set before ActivateBoth, so early events are
// not missed; traffic starts after it, once each facade has its port count. The first test follows
// a channel from connect through paced data to its removal on both sides, the second a frame from
// raw reception through the digipeater back to its sender.
constexpr auto kAir = 30s;

class FacadePair : public RealEngineFixture {
 protected:
  std::size_t EnginesNeeded() const override { return 2; }

  void SetUp() override {
    RealEngineFixture::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so this stops before
    // engines is indexed.
    if (HasFatalFailure()) return;
    callA = engines[0].Call;
    callB = engines[1].Call;
    for (int i = 0; i < 2; ++i) {
      TAGWAPI& api = i == 0 ? a : b;
      api.Address = "127.0.0.1";
      api.Port = static_cast<std::int32_t>(engines[static_cast<std::size_t>(i)].Port);
      api.SetCallSign(engines[static_cast<std::size_t>(i)].Call);
    }
  }

  // Brings the stations up one after the other. ASSERT_TRUE leaves just this function, so callers
  // wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
  void ActivateBoth() {
    for (TAGWAPI* api : {&a, &b}) {
      api->SetActive(true);
      ASSERT_TRUE(WaitFor([&] { return api->Active() && api->PortMax() == 1; })) << api->CallSign();
    }
  }

  TAGWAPI a, b;
  std::string callA, callB;
};

TEST_F(FacadePair, ChannelCarriesDataBothWaysAndEnds) {
  // B's engine hands an incoming connection only to a client that registered the callsign.
  b.SetRegister(true);
  bool registered = false;
  b.OnRegister = [&](const std::string&, bool ok) { registered = ok; };
  // Lists rather than flags, so that an event raised twice for a channel fails the comparisons
  // with {1}.
  std::vector<std::int32_t> upA, upB, downA, downB;
  std::string gotA, gotB;
  a.OnAX25Connect = [&](std::int32_t id) { upA.push_back(id); };
  b.OnAX25Connect = [&](std::int32_t id) { upB.push_back(id); };
  a.OnAX25Disconnect = [&](std::int32_t id) { downA.push_back(id); };
  b.OnAX25Disconnect = [&](std::int32_t id) { downB.push_back(id); };
  a.OnAX25Receive = [&](std::int32_t, const std::string& data) { gotA += data; };
  b.OnAX25Receive = [&](std::int32_t, const std::string& data) { gotB += data; };
  ASSERT_NO_FATAL_FAILURE(ActivateBoth());
  ASSERT_TRUE(WaitFor([&] { return registered; }));
  a.SetAX25(true);
  b.SetAX25(true);

  const std::int32_t channel = a.AX25Connect(1, callA, callB, "");
  ASSERT_EQ(channel, 1);
  ASSERT_TRUE(WaitFor([&] { return !upA.empty() && !upB.empty(); }, kAir));
  EXPECT_EQ(upA, std::vector<std::int32_t>{1});
  EXPECT_EQ(upB, std::vector<std::int32_t>{1}) << "the called side numbers its own channels";
  std::int32_t port = 0, status = 0, r1 = 0, r2 = 0;
  std::string mine, his, reserved;
  ASSERT_TRUE(a.AX25Info(channel, port, mine, his, reserved, status, r1, r2));
  EXPECT_EQ(status, 4);
  EXPECT_EQ(port, 1);
  EXPECT_EQ(mine, callA);
  EXPECT_EQ(his, callB);

  // A stream from A, paced by the engine's own count: at most one frame outstanding.
  const std::vector<std::string> chunks = {"hello from A\r", "two\r", "three\r", "four\r"};
  std::string toB;
  for (const std::string& chunk : chunks) toB += chunk;
  std::size_t next = 0, readies = 0, reports = 0;
  // Sends until the channel is not ready or refuses a chunk. The index moves on after an accepted
  // send, so a refused chunk is tried again by the next call and the order holds.
  const auto pump = [&] {
    while (next < chunks.size() && a.AX25Ready(channel) && a.AX25Send(channel, chunks[next]))
      ++next;
  };
  // With a window of 1 the first pump stops before all four chunks are out, and OnAX25Ready has to
  // call pump again for the rest.
  a.AX25Window = 1;
  a.OnAX25Ready = [&](std::int32_t id) {
    ++readies;
    if (id == channel) pump();
  };
  a.Trace = 3;
  a.OnDebug = [&](const std::string& line) {
    if (line.find("{AGW} <AX25Frames>") != std::string::npos) ++reports;
  };
  a.SetDebug(true);
  pump();
  EXPECT_LT(next, chunks.size()) << "held by the window";
  // Waits for at least the 28 bytes of the four chunks (13 + 4 + 6 + 5); the exact comparison
  // after it catches wrong or surplus data.
  ASSERT_TRUE(WaitFor([&] { return gotB.size() >= toB.size(); }, 2 * kAir));
  EXPECT_EQ(gotB, toB);
  EXPECT_GT(readies, 0u);
  if (kLoggingBuilt) {
    EXPECT_GT(reports, 0u) << "the engine answered the asks for its count";
  }
  a.SetDebug(false);
  const std::string toA = "and from B\r";
  // B answers on the number its own OnAX25Connect reported, not on A's channel variable.
  ASSERT_TRUE(b.AX25Send(upB.front(), toA));
  ASSERT_TRUE(WaitFor([&] { return gotA.size() >= toA.size(); }, kAir));
  EXPECT_EQ(gotA, toA);

  ASSERT_TRUE(a.AX25Disconnect(channel));
  ASSERT_TRUE(WaitFor([&] { return !downA.empty() && !downB.empty(); }, kAir));
  EXPECT_EQ(downA, std::vector<std::int32_t>{1});
  EXPECT_EQ(downB, std::vector<std::int32_t>{1});
  EXPECT_EQ(a.LinkHead(), nullptr);
  EXPECT_EQ(b.LinkHead(), nullptr);
  // An ended channel can no longer be looked up, in line with the empty link lists.
  EXPECT_FALSE(a.AX25Info(channel, port, mine, his, reserved, status, r1, r2));
}

TEST_F(FacadePair, DigipeaterRepeatsAFrameThroughItsCall) {
  b.SetKiss(true);
  b.Digi = true;
  b.SetDigiCall(callB);
  std::vector<std::string> raw, digied;
  // Raw frames reach the digipeater through this handler alone: without the DigiPost call here,
  // OnDigi would have nothing to work on.
  b.OnRaw = [&](std::int32_t port, const std::string& frame) {
    raw.push_back(frame);
    b.DigiPost(port, "", "", frame);
  };
  b.OnDigi = [&](std::int32_t port, const std::string& from, const std::string& to,
                 const std::string& hop, const std::string& frame) {
    digied.push_back(hop);
    // Repeats just the frames whose hop is B's callsign; other hops are recorded but not sent.
    if (hop == callB)
      b.L2Digi()->Send(b.L2Digi(), b.L2(), static_cast<std::uint32_t>(port), from, to, hop, frame);
  };
  // A's own transmissions reach it only as monitor echoes; a U frame from A is B's repeat.
  std::vector<std::string> repeatedToA;
  a.OnUnproto = [&](std::int32_t, const std::string& from, const std::string&, std::int32_t,
                    const std::string& data) {
    if (from == callA) repeatedToA.push_back(data);
  };
  ASSERT_NO_FATAL_FAILURE(ActivateBoth());
  // A frame sent before the digipeater is active could go by unrepeated, and the test sends it
  // once.
  ASSERT_TRUE(WaitFor([&] { return b.L2Digi()->Active(); })) << "started by the port report";

  ASSERT_TRUE(a.SendUnproto(1, 240, callA, "CQ", callB, "through B"));
  ASSERT_TRUE(WaitFor([&] { return !digied.empty(); }, kAir));
  EXPECT_FALSE(raw.empty());
  EXPECT_EQ(digied.front(), callB);
  ASSERT_TRUE(WaitFor([&] { return !repeatedToA.empty(); }, kAir));
  // The monitor data ends in a carriage return that was not part of the text sent.
  EXPECT_EQ(repeatedToA.front(), "through B\r");
}

}  // namespace
}  // namespace ravelin::test
