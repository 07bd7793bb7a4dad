// The AX.25 channel table: identifiers, matching, the channel states, and the list primitives,
// against the scripted engine.
#include <gtest/gtest.h>

#include "FacadeFixture.h"

namespace ravelin::test {
namespace {

class LinkManager : public FacadeFixture {
 protected:
  // The engine's connect notice, connected data or disconnect notice, on the link's port number;
  // returns once the facade's handler has run.
  void Report(char kind, std::uint8_t port, const std::string& from, const std::string& to,
              const std::string& data = "") {
    const char* entry = kind == 'C'   ? "{AGW} <OnConnect>"
                        : kind == 'd' ? "{AGW} <OnDisconnect>"
                                      : "{AGW} <OnData>";
    const std::size_t before = CountLines(entry);
    const std::string text = !data.empty() ? data
                             : kind == 'C' ? "*** CONNECTED With Station " + from + "\r"
                                           : "*** DISCONNECTED From Station " + from + "\r";
    engine.Send(kind, static_cast<std::uint8_t>(port - 1), from, to, text, kind == 'D' ? 240 : 0);
    ASSERT_TRUE(WaitFor([&] { return CountLines(entry) > before; })) << kind << " " << from;
  }
  std::int32_t Status(std::int32_t id) {
    std::int32_t port = -1, status = -1, r1 = -1, r2 = -1;
    std::string mine, his, reserved = "x";
    if (!api->AX25Info(id, port, mine, his, reserved, status, r1, r2)) {
      EXPECT_EQ(port + status + r1 + r2, 0) << "a missing channel reads as zeros";
      EXPECT_EQ(mine + his + reserved, "");
      return -1;
    }
    return status;
  }
  // Waits until the engine has seen n frames of kind.
  void Expect(char kind, std::size_t n) {
    ASSERT_TRUE(WaitFor([&] { return engine.ReceivedOfKind(kind).size() >= n; })) << kind;
    loop.RunFor(10ms);
    EXPECT_EQ(engine.ReceivedOfKind(kind).size(), n) << kind;
  }

  std::vector<std::string> events;
  void Watch() {
    api->OnAX25Connect = [this](std::int32_t id) {
      events.push_back("connect " + std::to_string(id));
    };
    api->OnAX25Disconnect = [this](std::int32_t id) {
      events.push_back("disconnect " + std::to_string(id));
    };
    api->OnAX25Receive = [this](std::int32_t id, const std::string& data) {
      events.push_back("receive " + std::to_string(id) + " " + data);
    };
  }
};

TEST_F(LinkManager, ChannelLifecycle) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  Activate();
  Watch();
  EXPECT_EQ(api->AX25Connect(1, "N0CALL", "W1AW", ""), 0) << "closed";
  api->SetAX25(true);
  EXPECT_EQ(api->AX25Connect(1, "N0CALL", "W1AW", ""), 1);
  EXPECT_EQ(api->AX25Connect(1, "N0CALL", "K1ABC", "W2XYZ"), 2);
  EXPECT_EQ(api->AX25Connect(1, "N0CALL", "W1AW", ""), 0);
  EXPECT_EQ(api->AX25Connect(3, "W1AW", "N0CALL", ""), 0) << "crosswise, on any port";
  EXPECT_EQ(CountLines("{AGW} <AX25Connect> Link is already established"), 2u);
  Expect('C', 1);
  Expect('v', 1);
  EXPECT_EQ(Status(1), 1);
  EXPECT_FALSE(api->AX25Send(1, "early"));
  EXPECT_TRUE(Logged("{AGW} <AX25Send> Link status is not connected"));

  // The engine names the remote station first, here on another port.
  Report('C', 2, "W1AW", "N0CALL");
  EXPECT_EQ(Status(1), 4);
  Report('C', 2, "W1AW", "N0CALL");  // already connected: no event
  EXPECT_TRUE(Logged("{AGW} <AX25Conn> Link status is not trying to connect"));
  EXPECT_TRUE(api->AX25Send(1, "hello"));
  Expect('D', 1);
  const EngineFrame sent = engine.ReceivedOfKind('D')[0];
  EXPECT_EQ(sent.Port, 0);
  EXPECT_EQ(sent.From, "N0CALL");
  EXPECT_EQ(sent.To, "W1AW");
  EXPECT_EQ(sent.Data, "hello");
  EXPECT_EQ(sent.Pid, 240);

  // A station connects to us: a new channel, already connected.
  Report('C', 1, "K9XYZ", "N0CALL");
  Report('D', 1, "K9XYZ", "N0CALL", "hi there");
  Report('D', 1, "NOBODY", "N0CALL", "dropped");
  Report('D', 1, "K1ABC", "N0CALL", "not yet connected");
  EXPECT_TRUE(Logged("{AGW} <AX25Get> Channel not found"));
  EXPECT_TRUE(Logged("{AGW} <AX25Get> Link status is not connected"));

  EXPECT_TRUE(api->AX25Disconnect(1));
  Expect('d', 1);
  EXPECT_EQ(Status(1), 4) << "kept until the engine reports the end";
  Report('d', 1, "W1AW", "N0CALL");
  EXPECT_EQ(Status(1), -1);
  EXPECT_FALSE(api->AX25Disconnect(1));
  EXPECT_FALSE(api->AX25Send(1, "gone"));
  EXPECT_EQ(events, (std::vector<std::string>{"connect 1", "connect 3", "receive 3 hi there",
                                              "disconnect 1"}));

  // Closing sends a disconnect for each remaining channel, removes them and tells nobody.
  EXPECT_EQ(api->AX25Connect(1, "N0CALL", "W5ABC", ""), 4);
  api->SetAX25(false);
  Expect('d', 4);
  EXPECT_EQ(api->LinkHead(), nullptr);
  EXPECT_EQ(events.size(), 4u);
  std::int32_t port = 7;
  std::string mine = "kept", his, reserved;
  std::int32_t status = 7, r1 = 7, r2 = 7;
  EXPECT_FALSE(api->AX25Info(2, port, mine, his, reserved, status, r1, r2));
  EXPECT_EQ(mine, "kept") << "closed: outputs untouched";
  api->SetAX25(true);
  EXPECT_EQ(api->AX25Connect(1, "N0CALL", "W1AW", ""), 5) << "identifiers are never reused";
  // A connect attempt that the engine gives up on ends like any disconnect.
  Report('d', 1, "W1AW", "N0CALL", "*** DISCONNECTED RETRYOUT With W1AW\r");
  EXPECT_EQ(events.back(), "disconnect 5");
  EXPECT_EQ(api->LinkHead(), nullptr);
}

TEST_F(LinkManager, IdentifiersSurviveClosingAndConnectWhileInactiveWaits) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  api->SetAX25(true);
  EXPECT_EQ(api->AX25Connect(1, "N0CALL", "W1AW", ""), 1);
  EXPECT_EQ(api->AX25Connect(1, "N0CALL", "K1ABC", ""), 2);
  EXPECT_TRUE(Logged("{AGW} <Connect> L2 Object not Active"));
  EXPECT_EQ(Status(1), 1) << "a refused request leaves the channel connecting";
  api->SetAX25(false);
  api->SetAX25(true);
  EXPECT_EQ(api->AX25Connect(1, "N0CALL", "W1AW", ""), 3);
}

TEST_F(LinkManager, DeactivatingClosesTheTableWhileTheEngineStillHears) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  Activate();
  Watch();
  api->SetAX25(true);
  ASSERT_EQ(api->AX25Connect(1, "N0CALL", "W1AW", ""), 1);
  Report('C', 1, "W1AW", "N0CALL");
  ASSERT_EQ(api->AX25Connect(1, "N0CALL", "K1ABC", ""), 2);
  Expect('C', 2);
  api->SetActive(false);
  EXPECT_FALSE(api->AX25());
  EXPECT_EQ(api->LinkHead(), nullptr);
  EXPECT_FALSE(api->Active());
  EXPECT_EQ(CountLines("{AGW} <Disconnect> L2 Object not Active"), 0u);
  // Both requests went out before the link closed.
  ASSERT_TRUE(WaitFor([&] { return engine.ReceivedOfKind('d').size() == 2; }));
  EXPECT_EQ(engine.ReceivedOfKind('d')[1].To, "K1ABC");
  EXPECT_EQ(events, std::vector<std::string>{"connect 1"}) << "no disconnect events";
  // After a reactivation the application opens the table again; identifiers go on.
  api->SetActive(true);
  ASSERT_TRUE(WaitFor([&] { return api->Active(); }));
  EXPECT_EQ(api->AX25Connect(1, "N0CALL", "W1AW", ""), 0) << "closed";
  api->SetAX25(true);
  EXPECT_EQ(api->AX25Connect(1, "N0CALL", "W1AW", ""), 3);
}

TEST_F(LinkManager, DlteHeadMiddleAndOnly) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  api->SetAX25(true);
  LinkCB* a = api->Isrt(1, "N0CALL", "A");
  LinkCB* b = api->Isrt(1, "N0CALL", "B");
  LinkCB* c = api->Isrt(1, "N0CALL", "C");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(api->Isrt(1, "N0CALL", "B"), nullptr);
  EXPECT_EQ(api->Isrt(9, "B", "N0CALL"), nullptr) << "crosswise, on any port";
  EXPECT_EQ(CountLines("{AGW} <Isrt> ChannelId already established"), 2u);
  EXPECT_EQ(api->Dlte(b), c) << "middle: neighbours linked";
  EXPECT_EQ(api->LinkHead(), a);
  EXPECT_EQ(a->Next.get(), c);
  EXPECT_TRUE(Logged("{AGW} <Dlte> Mid element removed"));
  EXPECT_EQ(api->Dlte(a), c) << "head: the second becomes head";
  EXPECT_EQ(api->LinkHead(), c);
  EXPECT_TRUE(Logged("{AGW} <Dlte> More elements follows"));
  EXPECT_EQ(api->Dlte(c), nullptr) << "only";
  EXPECT_EQ(api->LinkHead(), nullptr);
  EXPECT_TRUE(Logged("{AGW} <Dlte> Single Element"));
  EXPECT_EQ(api->Dlte(c), nullptr);
  EXPECT_TRUE(Logged("{AGW} <Dlte> No element removed"));

  api->SetAX25(false);
  lines.clear();
  EXPECT_EQ(api->Isrt(1, "N0CALL", "D"), nullptr);
  LinkCB stray;
  EXPECT_EQ(api->Dlte(&stray), nullptr);
  EXPECT_TRUE(Logged("{AGW} <Isrt> AX.25 Link Manager not ready"));
  EXPECT_TRUE(Logged("{AGW} <Dlte> AX.25 Link Manager not ready"));
}

// The engine's count of frames outstanding paces a channel: held above the window, asked again
// every second, released when the count has fallen, and released for good when the engine never
// answers.
TEST_F(LinkManager, AChannelIsHeldWhileTheEngineHoldsMoreFramesThanTheWindow) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  Activate();
  std::uint32_t count = 0;  // what the engine reports
  bool answers = true;
  const auto engineScript = engine.OnFrame;
  engine.OnFrame = [&](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind != 'Y') return engineScript(e, f);
    if (answers) e.Send('Y', f.Port, f.To, f.From, std::string{char(count), 0, 0, 0});
  };
  std::vector<std::int32_t> ready;
  api->OnAX25Ready = [&](std::int32_t id) { ready.push_back(id); };
  api->AX25Window = 2;
  api->SetAX25(true);
  ASSERT_EQ(api->AX25Connect(1, "N0CALL", "W1AW", ""), 1);
  Report('C', 1, "W1AW", "N0CALL");
  const auto asks = [&] { return engine.ReceivedOfKind('Y').size(); };

  EXPECT_TRUE(api->AX25Ready(1));
  EXPECT_TRUE(api->AX25Send(1, "one"));
  EXPECT_TRUE(api->AX25Send(1, "two"));
  EXPECT_TRUE(api->AX25Ready(1)) << "two frames are within the window";
  EXPECT_EQ(asks(), 0u);
  count = 3;
  EXPECT_TRUE(api->AX25Send(1, "three"));
  EXPECT_FALSE(api->AX25Ready(1));
  EXPECT_FALSE(api->AX25Send(1, "four")) << "held";
  ASSERT_TRUE(WaitFor([&] { return asks() == 1; }));
  const EngineFrame ask = engine.ReceivedOfKind('Y')[0];
  EXPECT_EQ(ask.From + ">" + ask.To, "N0CALL>W1AW");
  loop.RunFor(20ms);
  EXPECT_EQ(api->AX25Outstanding(1), 3);
  EXPECT_TRUE(ready.empty()) << "still above the window";
  count = 1;
  loop.Advance(1s);
  ASSERT_TRUE(WaitFor([&] { return !ready.empty(); }));
  EXPECT_EQ(ready, std::vector<std::int32_t>{1});
  EXPECT_TRUE(api->AX25Ready(1));
  EXPECT_EQ(api->AX25Outstanding(1), 1);
  EXPECT_EQ(api->AX25Outstanding(9), -1);

  // 600 bytes go as three frames; this engine then stops answering.
  answers = false;
  EXPECT_TRUE(api->AX25Send(1, std::string(600, 'x')));
  EXPECT_EQ(api->AX25Outstanding(1), 4);
  EXPECT_FALSE(api->AX25Ready(1));
  for (int second = 0; second < 4; ++second) loop.Advance(1s);
  EXPECT_EQ(ready.size(), 1u) << "five asks are allowed";
  loop.Advance(1s);
  ASSERT_EQ(ready.size(), 2u);
  EXPECT_TRUE(Logged(
      "{AGW} <AX25Send> The engine does not report frames outstanding; channels are paced by the "
      "link alone"));
  const std::size_t asked = asks();
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(api->AX25Send(1, "more")) << "not held again";
  loop.Advance(5s);
  loop.RunFor(20ms);
  EXPECT_EQ(asks(), asked) << "no more asks, no timer";
  EXPECT_EQ(loop.PendingTimers(), 0u);
}

// An engine that stops reading: AX25Send says it did not send, the channel is held, and the
// link's OnWriteReady releases it.
TEST_F(LinkManager, AStalledEngineHoldsTheChannelUntilTheLinkCanWriteAgain) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  Activate();
  std::vector<std::string> seen;
  api->OnWriteReady = [&] { seen.push_back("write ready"); };
  api->OnAX25Ready = [&](std::int32_t id) { seen.push_back("ready " + std::to_string(id)); };
  api->SetAX25(true);
  ASSERT_EQ(api->AX25Connect(1, "N0CALL", "W1AW", ""), 1);
  Report('C', 1, "W1AW", "N0CALL");
  engine.PauseReading();
  std::size_t sent = 0;
  while (sent < 100000 && api->AX25Send(1, std::string(4000, 'x'))) ++sent;
  ASSERT_LT(sent, 100000u) << "never refused";
  EXPECT_TRUE(Logged("{AGW} <AX25Send> Data not taken by the link"));
  EXPECT_FALSE(api->AX25Ready(1));
  // Less room is left than the last refused request needed.
  EXPECT_FALSE(api->SendUnproto(1, 240, "N0CALL", "CQ", "", std::string(8000, 'u')));
  EXPECT_LE(api->L2()->WriteQueued(), static_cast<std::size_t>(api->WriteLimit()));
  engine.ResumeReading();
  ASSERT_TRUE(WaitFor([&] { return seen.size() == 2; }, 10s));
  EXPECT_EQ(seen, (std::vector<std::string>{"write ready", "ready 1"}));
  EXPECT_TRUE(api->AX25Ready(1));
  EXPECT_TRUE(api->AX25Send(1, "again"));
}

// Data larger than the link ever takes is refused whatever waits in the queue: the channel is
// not held for a drain that could never make room for it.
TEST_F(LinkManager, DataTooLargeForTheLinkIsRefusedWithoutHoldingTheChannel) {
  RAVELIN_SKIP_WITHOUT_LOGGING();  // Report waits for the component's trace line
  Activate();
  std::vector<std::int32_t> ready;
  api->OnAX25Ready = [&](std::int32_t id) { ready.push_back(id); };
  api->SetAX25(true);
  ASSERT_EQ(api->AX25Connect(1, "N0CALL", "W1AW", ""), 1);
  Report('C', 1, "W1AW", "N0CALL");
  engine.PauseReading();
  std::size_t sent = 0;
  while (api->L2()->WriteQueued() == 0 && sent < 100000 && api->AX25Send(1, std::string(4000, 'x')))
    ++sent;
  ASSERT_GT(api->L2()->WriteQueued(), 0u) << "the queue holds bytes";
  EXPECT_FALSE(api->AX25Send(1, std::string(static_cast<std::size_t>(api->WriteLimit()), 'y')));
  EXPECT_TRUE(api->AX25Ready(1)) << "nothing to wait for";
  EXPECT_TRUE(api->AX25Send(1, "small")) << "the channel takes data that fits";
  engine.ResumeReading();
  loop.RunFor(20ms);
  EXPECT_TRUE(ready.empty());
}

}  // namespace
}  // namespace ravelin::test
