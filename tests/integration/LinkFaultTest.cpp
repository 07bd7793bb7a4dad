// The link when the engine misbehaves: it goes away in the middle of a frame, resets the
// connection, promises more data than it sends, floods, or refuses to connect. Whatever happens,
// every whole frame that arrived reaches the application, the link says through its events what
// became of the connection, and the next Open starts clean.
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
enum class Fault { Close, Reset, ResetAtOnce, Stall, Refuse };

struct FaultCase {
  const char* name;
  std::size_t whole;  // numbered frames sent in full
  std::string tail;   // bytes of an unfinished frame sent after them
  Fault fault;
  const char* event;     // what the link then reports
  bool blocked = false;  // the engine stops reading, so the link's writes back up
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
      {"flood of 100000 frames, then close", 100000, "", Fault::Close, "OnAGWDown"},
      {"connection refused", 0, "", Fault::Refuse, "OnAGWError"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Probe p(loop);
    if (c.fault == Fault::Refuse) p.engine.StopListening();
    p.link.SetActive(true);
    if (c.fault != Fault::Refuse) {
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
    EXPECT_EQ(p.States(), std::string(c.fault == Fault::Refuse ? "" : "OnAGWUp ") + c.event);
    EXPECT_FALSE(p.log.HasSubstring("Exception")) << "a handler failed";

    // A new Open on the same link: a fresh connection, and its first frame decoded as sent.
    if (c.fault == Fault::Refuse) p.engine.ResumeListening();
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

}  // namespace
}  // namespace ravelin::test
