// The link when the engine misbehaves: it goes away in the middle of a frame, resets the
// connection, promises more data than it sends, floods, refuses to connect, never answers a
// connection attempt, or stops reading. Whatever happens, every whole frame that arrived reaches
// the application, the link says through its events what became of the connection, nothing waits
// for ever, nothing grows without bound, and the next Open starts clean.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LinkFixture.h"
#include "ravelin/AGWL2.h"

namespace ravelin::test {
namespace {

// Kind-D frames numbered from 0, of varied lengths up to the largest an engine can send.
std::string NumberedFrames(std::size_t count) {
  std::string stream;
  for (std::size_t i = 0; i < count; ++i) {
    std::string data = "#" + std::to_string(i);
    const std::size_t pad[] = {0, 1, 200, 255, 256, 1000, 65535};
    data.resize(std::max(data.size(), count > 100 ? 0 : pad[i % 7]), static_cast<char>(i));
    stream += BuildEngineFrame('D', 0, "N0CALL-2", "N0CALL-1", data, 0xF0);
  }
  return stream;
}

// A frame of which only the first `sent` bytes go out; its length field says `length`.
std::string CutFrame(std::size_t length, std::size_t sent) {
  return BuildEngineFrame(
             EngineFrame{0, 'D', 0xF0, "N0CALL-2", "N0CALL-1", std::string(length, 'x')})
      .substr(0, sent);
}

// ResetAtOnce resets the connection right behind the frames, before the link has had a chance
// to read them: they wait in its kernel buffer together with the reset.
// Silence outlasts the link's frame timeout; Drop never answers the connection attempt.
enum class Fault { Close, Reset, ResetAtOnce, Stall, Silence, Refuse, Drop };

struct FaultCase {
  const char* name;
  std::size_t whole;  // numbered frames sent in full
  std::string tail;   // bytes of an unfinished frame sent after them
  Fault fault;
  const char* event;           // what the link then reports
  bool blocked = false;        // the engine stops reading, so the link's writes back up
  const char* line = nullptr;  // a line the link logs
};

// One link against one scripted engine; it tracks the frames delivered and the connection's
// events, in order.
struct Probe {
  explicit Probe(EventLoop& loop) : engine(loop) {
    PointAt(link, engine);
    link.OnData = [this](TObject*, std::uint32_t, const std::string&, const std::string&,
                         std::uint8_t, const std::string& data) {
      if (data.size() >= 2 && data[0] == '#') {
        const std::string number = data.substr(1, data.find_first_not_of("0123456789", 1) - 1);
        if (std::stoul(number) != delivered) ++outOfOrder;
      }
      ++delivered;
    };
    link.OnRead = [this](TObject*, std::uint32_t, std::uint8_t, char kind, const std::string&,
                         const std::string&, const std::string&) {
      if (kind != 'D') others += kind;
    };
    link.OnAGWUp = [this](TObject*) { states.push_back("OnAGWUp"); };
    link.OnAGWDown = [this](TObject*) { states.push_back("OnAGWDown"); };
    link.OnAGWError = [this](TObject*) { states.push_back("OnAGWError"); };
    log.Attach(link, 1);
  }

  std::string States() const {
    std::string out;
    for (const auto& s : states) out += (out.empty() ? "" : " ") + s;
    return out;
  }

  ScriptedEngine engine;
  TL2 link;
  TempLog log;
  std::size_t delivered = 0;
  std::size_t outOfOrder = 0;
  std::string others;  // kinds other than D that reached OnRead
  std::vector<std::string> states;
};

using LinkFaults = LoopFixture;

TEST_F(LinkFaults, WholeFramesSurviveAndTheNextOpenStartsClean) {
  const FaultCase cases[] = {
      {"close in a header", 7, CutFrame(10, 20), Fault::Close, "OnAGWDown"},
      {"close in a data part", 7, CutFrame(300, 36 + 100), Fault::Close, "OnAGWDown"},
      {"close in a 65535-byte data part", 7, CutFrame(65535, 36 + 40000), Fault::Close,
       "OnAGWDown"},
      {"reset after whole frames", 7, "", Fault::Reset, "OnAGWError"},
      {"reset in a data part", 7, CutFrame(300, 36 + 100), Fault::Reset, "OnAGWError"},
      // Short frames only: a longer write would not reach the link's kernel within the call.
      {"reset before the link has read", 6, "", Fault::ResetAtOnce, "OnAGWError"},
      // The failed write is seen first; the frames read with the reset must still come out.
      {"reset while the link's writes are blocked", 6, "", Fault::ResetAtOnce, "OnAGWError", true},
      // The engine promises 65535 bytes and falls silent: the link waits, and the application's
      // Close ends the connection as usual.
      {"length 65535, then silence", 3, CutFrame(65535, 36 + 10), Fault::Stall, "OnAGWDown"},
      // Past the frame timeout the link gives up on the frame and the connection.
      {"length 65535, then silence for 30 s", 3, CutFrame(65535, 36 + 10), Fault::Silence,
       "OnAGWError", false, "{L2} ERROR Data part incomplete for 30000 ms, connection dropped"},
      {"flood of 100000 frames, then close", 100000, "", Fault::Close, "OnAGWDown"},
      {"connection refused", 0, "", Fault::Refuse, "OnAGWError"},
      {"connection attempt never answered", 0, "", Fault::Drop, "OnAGWError", false,
       "{L2} <AGWError> No answer to the connection attempt within 5000 ms"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Probe p(loop);
    const bool unconnected = c.fault == Fault::Refuse || c.fault == Fault::Drop;
    if (c.fault == Fault::Refuse) p.engine.StopListening();
    if (c.fault == Fault::Drop) p.engine.DropConnects();
    p.link.SetActive(true);
    if (!unconnected) {
      ASSERT_TRUE(WaitFor([&] { return p.link.Active() && p.engine.Received().size() >= 2; }));
      if (c.blocked) {
        p.engine.PauseReading();
        for (int i = 0; i < 5000; ++i)
          p.link.SendDataExt(1, 0xF0, "N0CALL", "N0CALL-2", std::string(4000, 'w'));
        loop.RunFor(50ms);  // until the kernel's buffers are full
      }
      p.engine.SendRaw(NumberedFrames(c.whole) + c.tail);
      // Every byte sent must be with the link's kernel before the fault, or "received" would
      // depend on timing. On loopback a short write reaches it within the call.
      if (c.fault != Fault::ResetAtOnce) {
        ASSERT_TRUE(WaitFor([&] { return p.engine.Flushed(); }));
      }
    }
    switch (c.fault) {
      case Fault::Close:
        p.engine.CloseClient();
        break;
      case Fault::Reset:
      case Fault::ResetAtOnce:
        p.engine.ResetClient();
        break;
      case Fault::Stall:
        ASSERT_TRUE(WaitFor([&] { return p.delivered == c.whole && p.link.Pending(); }));
        loop.RunFor(50ms);
        EXPECT_TRUE(p.link.Active()) << "a slow engine is not a dead one";
        p.link.SetActive(false);
        break;
      case Fault::Silence:
        ASSERT_TRUE(WaitFor([&] { return p.delivered == c.whole && p.link.Pending(); }));
        loop.Advance(29s);
        EXPECT_TRUE(p.link.Active()) << "a generous bound";
        loop.Advance(1s);
        break;
      case Fault::Drop:
        loop.RunFor(50ms);
        EXPECT_TRUE(p.states.empty()) << "still trying";
        loop.Advance(5s);
        break;
      case Fault::Refuse:
        break;
    }
    ASSERT_TRUE(WaitFor(
        [&] { return !p.link.Active() && !p.states.empty() && p.states.back() != "OnAGWUp"; }, 10s))
        << "states: " << p.States();
    loop.RunFor(20ms);
    EXPECT_EQ(p.delivered, c.whole) << "whole frames delivered";
    EXPECT_EQ(p.outOfOrder, 0u);
    EXPECT_EQ(p.others, "") << "no frame made from a fragment";
    EXPECT_EQ(p.States(), std::string(unconnected ? "" : "OnAGWUp ") + c.event);
    EXPECT_FALSE(p.log.HasSubstring("Exception")) << "a handler failed";
    if (c.line != nullptr && kLoggingBuilt) {
      EXPECT_TRUE(p.log.Has(c.line)) << c.line;
    }

    // A new Open on the same link: a fresh connection, and its first frame decoded as sent.
    if (unconnected) p.engine.ResumeListening();
    p.engine.ClearReceived();
    p.states.clear();
    p.delivered = 0;
    p.link.SetActive(true);
    ASSERT_TRUE(WaitFor([&] { return p.link.Active() && p.engine.Received().size() >= 2; }));
    EXPECT_EQ(p.engine.Kinds(), "GR");
    p.engine.SendRaw(NumberedFrames(2));
    ASSERT_TRUE(WaitFor([&] { return p.delivered == 2; }));
    loop.RunFor(20ms);
    EXPECT_EQ(p.delivered, 2u);
    EXPECT_EQ(p.outOfOrder, 0u);
    EXPECT_EQ(p.others, "");
    EXPECT_EQ(p.States(), "OnAGWUp");
  }
}

// "#n" and filler up to size bytes.
std::string Numbered(std::size_t n, std::size_t size) {
  std::string data = "#" + std::to_string(n) + ";";
  data.resize(size, static_cast<char>('a' + n % 26));
  return data;
}

// An engine that stops reading: each request is queued whole or refused whole (a long data part
// over several frames too), the link holds no more than its write limit, and once the engine reads
// again OnWriteReady says so and exactly the accepted requests arrive, in order and whole.
TEST_F(LinkFaults, AnEngineThatStopsReadingGetsWholeRequestsOrNone) {
  Probe p(loop);
  p.log.Attach(p.link, 2);
  p.link.SetActive(true);
  ASSERT_TRUE(WaitFor([&] { return p.link.Active() && p.engine.Received().size() >= 2; }));
  p.engine.ClearReceived();
  p.engine.PauseReading();
  std::size_t ready = 0;
  p.link.OnWriteReady = [&](TObject* sender) {
    EXPECT_EQ(sender, &p.link);
    ++ready;
  };
  struct Request {
    char kind;
    std::size_t size;
    std::function<bool(const std::string&)> send;
  };
  const Request requests[] = {
      {'D', 600,
       [&](const std::string& data) {
         return p.link.SendDataExt(1, 0xF0, "N0CALL", "N0CALL-2", data);
       }},
      {'M', 200,
       [&](const std::string& data) {
         return p.link.SendUNPROTO(&p.link, 1, 0xF0, "N0CALL", "CQ", "", data);
       }},
      {'K', 65535, [&](const std::string& data) { return p.link.SendKiss(1, data); }},
  };
  std::vector<std::pair<char, std::string>> expected;  // each frame the engine must see
  std::size_t refused = 0, peak = 0;
  for (std::size_t n = 0; refused < 30 && n < 100000; ++n) {
    const Request& r = requests[n % std::size(requests)];
    const std::string data = Numbered(n, r.size);
    if (!r.send(data)) {
      ++refused;
      continue;
    }
    const std::size_t chunk = r.kind == 'K' ? data.size() : 255;
    for (std::size_t at = 0; at < data.size(); at += chunk)
      expected.emplace_back(r.kind, data.substr(at, chunk));
    peak = std::max(peak, p.link.WriteQueued());
  }
  ASSERT_EQ(refused, 30u) << "the link never refused";
  EXPECT_LE(peak, p.link.WriteLimit());
  EXPECT_GT(peak, p.link.WriteLimit() / 2);
  EXPECT_EQ(ready, 0u);
  if (kLoggingBuilt) {
    EXPECT_TRUE(p.log.HasSubstring("{L2} Frame not sent: the engine is not reading ("));
  }

  p.engine.ResumeReading();
  ASSERT_TRUE(WaitFor([&] { return p.engine.Received().size() >= expected.size(); }, 20s));
  loop.RunFor(20ms);
  EXPECT_EQ(ready, 1u);
  EXPECT_EQ(p.link.WriteQueued(), 0u);
  ASSERT_EQ(p.engine.Received().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const EngineFrame& got = p.engine.Received()[i];
    ASSERT_EQ(got.Kind, expected[i].first) << "frame " << i;
    ASSERT_EQ(got.Data, expected[i].second) << "frame " << i;
  }
  // Room again: the next request goes through.
  EXPECT_TRUE(p.link.SendKiss(1, Numbered(0, 65535)));
}

}  // namespace
}  // namespace ravelin::test
