// The link's requests: the frame each one writes, the via-list cleaning of connects, the
// registration and monitor-mask setters.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "LinkFixture.h"
#include "ravelin/AGWL2.h"

namespace ravelin::test {
namespace {

using Requests = LinkFixture;

// Builds the via block as expected in a frame: one count byte, then ten bytes for each callsign,
// padded with NULs. Two callsigns make 1 + 2 * 10 = 21 bytes. A longer name would be cut by
// resize.
std::string Via(std::initializer_list<const char*> calls) {
  std::string block(1, static_cast<char>(calls.size()));
  for (const char* c : calls) {
    std::string entry(c);
    entry.resize(10, '\0');
    block += entry;
  }
  return block;
}

// Compares field by field, so that a failure names the field as well as the request given in what.
void ExpectFrame(const EngineFrame& got, const EngineFrame& want, const std::string& what) {
  EXPECT_EQ(got.Kind, want.Kind) << what;
  EXPECT_EQ(got.Port, want.Port) << what;
  EXPECT_EQ(got.Pid, want.Pid) << what;
  EXPECT_EQ(got.From, want.From) << what;
  EXPECT_EQ(got.To, want.To) << what;
  EXPECT_EQ(got.Data, want.Data) << what;
}

TEST_F(Requests, EachRequestWritesItsFrame) {
  // Ports count from 1 in the calls and from 0 in the frames: SendData(2, ...) is expected with
  // port 1. Calls without a sender argument are expected to carry the link's own callsign, N0CALL.
  // A via list that is blank after cleaning, such as " , ", gives the plain 'M' frame instead of
  // 'V'. The 300 byte KISS payload is longer than a single length byte could express.
  struct Case {
    std::string what;
    std::function<bool(TL2&)> call;
    EngineFrame frame;  // wire port
  } cases[] = {
      {"SendData",
       [](TL2& l) { return l.SendData(2, 0xF0, "AB1CD", "hello"); },
       {1, 'D', 0xF0, "N0CALL", "AB1CD", "hello"}},
      {"SendDataExt",
       [](TL2& l) { return l.SendDataExt(1, 0xCF, "OTHER", "AB1CD", "x"); },
       {0, 'D', 0xCF, "OTHER", "AB1CD", "x"}},
      {"SendUNPROTO",
       [](TL2& l) { return l.SendUNPROTO(&l, 1, 0xF0, "N0CALL", "CQ", "", "hi"); },
       {0, 'M', 0xF0, "N0CALL", "CQ", "hi"}},
      {"SendUNPROTO via",
       [](TL2& l) { return l.SendUNPROTO(&l, 3, 0xF0, "N0CALL", "CQ", "WIDE1-1 WIDE2-2", "hi"); },
       {2, 'V', 0xF0, "N0CALL", "CQ", Via({"WIDE1-1", "WIDE2-2"}) + "hi"}},
      {"SendUNPROTO via commas",
       [](TL2& l) { return l.SendUNPROTO(&l, 3, 0xF0, "N0CALL", "CQ", "WIDE1-1*,WIDE2-2", "hi"); },
       {2, 'V', 0xF0, "N0CALL", "CQ", Via({"WIDE1-1", "WIDE2-2"}) + "hi"}},
      {"SendUNPROTO blank via",
       [](TL2& l) { return l.SendUNPROTO(&l, 1, 0xF0, "N0CALL", "CQ", " , ", "hi"); },
       {0, 'M', 0xF0, "N0CALL", "CQ", "hi"}},
      {"SendKiss",
       [](TL2& l) { return l.SendKiss(2, std::string(300, 'k')); },
       {1, 'K', 0, "", "", std::string(300, 'k')}},
      {"BroadCast",
       [](TL2& l) { return l.BroadCast(1, 0xF0, "ID", "unused", "beacon"); },
       {0, 'M', 0xF0, "N0CALL", "ID", "beacon"}},
      {"ConnectExt",
       [](TL2& l) { return l.ConnectExt(2, 0xF0, "OTHER", "AB1CD", ""); },
       {1, 'C', 0, "OTHER", "AB1CD", ""}},
      {"Disconnect",
       [](TL2& l) { return l.Disconnect(1, "AB1CD"); },
       {0, 'd', 0, "N0CALL", "AB1CD", ""}},
      {"DisconnectExt",
       [](TL2& l) { return l.DisconnectExt(2, "OTHER", "AB1CD"); },
       {1, 'd', 0, "OTHER", "AB1CD", ""}},
      {"AGWRegister",
       [](TL2& l) { return l.AGWRegister("N0CALL-7"); },
       {0, 'X', 0, "N0CALL-7", "", ""}},
      {"AGWUnRegister",
       [](TL2& l) { return l.AGWUnRegister("N0CALL-7"); },
       {0, 'x', 0, "N0CALL-7", "", ""}},
      {"AskConnectionFrames",
       [](TL2& l) { return l.AskConnectionFrames(2, "N0CALL", "AB1CD"); },
       {1, 'Y', 0, "N0CALL", "AB1CD", ""}},
      {"AskPortFrames", [](TL2& l) { return l.AskPortFrames(2); }, {1, 'y', 0, "", "", ""}},
  };
  Connect();
  // Drops what connecting itself caused, so that index i in Received() belongs to row i.
  engine.ClearReceived();
  for (const auto& c : cases) EXPECT_TRUE(c.call(link)) << c.what;
  ExpectFrames(std::size(cases));
  // The second bound keeps the loop inside Received() when fewer frames arrived than there are
  // rows.
  for (std::size_t i = 0; i < std::size(cases) && i < engine.Received().size(); ++i)
    ExpectFrame(engine.Received()[i], cases[i].frame, cases[i].what);
}

TEST_F(Requests, LogLinesAndTheirLevels) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  const struct {
    std::function<void(TL2&)> call;
    std::string line;
    // The lowest trace level at which the line shows up.
    std::int32_t level;
  } cases[] = {
      {[](TL2& l) { l.SendData(2, 0xF0, "AB1CD", "x"); },
       "{L2} SendData Received Port(2) Pid(240) To(AB1CD)", 4},
      {[](TL2& l) { l.SendUNPROTO(&l, 1, 0xCF, "N0CALL", "CQ", "", "x"); },
       "{L2} SendUNPROTO Received Port(1) Pid(207) To(CQ)", 4},
      {[](TL2& l) { l.SendKiss(3, "k"); }, "{L2} <SendKiss> Sending Frame Port(3)", 4},
      {[](TL2& l) { l.SetMonitor("iu"); }, "{L2} Set Monitor <iu> CallSign(N0CALL)", 1},
  };
  // The link is configured but not connected: the lines are due when the request is made, whether
  // or not a frame can go out.
  Configure(link);
  for (const auto& c : cases) {
    // Runs each request twice, one level too low and then at its own level, so a line logged too
    // eagerly fails as well as one logged too late. The SetMonitor line is expected in its second
    // run too, although the same mask was given just before.
    for (const std::int32_t trace : {c.level - 1, c.level}) {
      log.Clear();
      log.Attach(link, trace);
      c.call(link);
      EXPECT_EQ(log.Has(c.line), trace == c.level) << c.line << " at level " << trace;
    }
  }
}

TEST_F(Requests, ConnectChoosesItsKindAndCleansTheVia) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  // With pid 0 or 240 the via list decides: 'v' if a callsign is left after cleaning, otherwise
  // 'C', both with pid 0 in the frame. Pid 207 gives 'c', which carries the pid also as its one
  // data byte and leaves the via list out.
  struct Case {
    std::uint8_t pid;
    // Stars are removed; commas and blanks both separate. " *, ,", which holds nothing else,
    // counts as no via at all.
    std::string via;
    EngineFrame frame;
  } cases[] = {
      {240, "WIDE1-1*, WIDE2-2", {0, 'v', 0, "N0CALL", "AB1CD", Via({"WIDE1-1", "WIDE2-2"})}},
      {0, "", {0, 'C', 0, "N0CALL", "AB1CD", ""}},
      {0, "RELAY", {0, 'v', 0, "N0CALL", "AB1CD", Via({"RELAY"})}},
      {240, " *, ,", {0, 'C', 0, "N0CALL", "AB1CD", ""}},
      {207, "", {0, 'c', 207, "N0CALL", "AB1CD", "\xCF"}},
      {207, "WIDE1-1", {0, 'c', 207, "N0CALL", "AB1CD", "\xCF"}},
      // Space-separated callsigns stay apart instead of running together.
      {0, "A1 B2,C3", {0, 'v', 0, "N0CALL", "AB1CD", Via({"A1", "B2", "C3"})}},
  };
  Connect();
  log.Attach(link, 4);
  engine.ClearReceived();
  for (const auto& c : cases) EXPECT_TRUE(link.Connect(1, c.pid, "AB1CD", c.via)) << c.via;
  ExpectFrames(std::size(cases));
  for (std::size_t i = 0; i < std::size(cases) && i < engine.Received().size(); ++i)
    ExpectFrame(engine.Received()[i], cases[i].frame, cases[i].via);
  EXPECT_TRUE(log.Has("{L2} Connect with VIA Information"));
  // The list is logged as cleaned, with single blanks between the callsigns.
  EXPECT_TRUE(log.Has("{L2} VIA->[WIDE1-1 WIDE2-2]"));
}

TEST_F(Requests, RequestsReportWhetherTheirFrameWentOut) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  log.Attach(link, 2);
  EXPECT_FALSE(link.AGWRegister("N0CALL")) << "no connection: nothing was written";
  EXPECT_FALSE(link.SendData(1, 0xF0, "AB1CD", "x"));
  EXPECT_FALSE(link.Connect(1, 0, "AB1CD", ""));
  EXPECT_TRUE(log.Has("{L2} L2 Frame not sent because there is no TCP/IP connection with AGWPE"));
  Connect();
  engine.ClearReceived();
  // An empty callsign is refused even with a connection, and no frame is written for it.
  EXPECT_FALSE(link.AGWRegister(""));
  EXPECT_FALSE(link.AGWUnRegister(""));
  // Gives a frame written by mistake time to arrive; without it the empty Kinds() below would
  // prove nothing.
  loop.RunFor(20ms);
  EXPECT_EQ(engine.Kinds(), "");
}

TEST_F(Requests, L2BroadCastSendsOnEveryNamedPort) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  Connect();
  log.Attach(link, 4);
  engine.ClearReceived();
  // The count comes first, then the names. Port 2 gets an empty name, which is what keeps it out
  // of the broadcast below.
  link.ParsePort("3;Port1;;Port3;");
  ExpectFrames(9);
  // The frames caused by ParsePort must go, because the broadcast is checked at index 0 and 1.
  engine.ClearReceived();
  link.L2BroadCast(0xF0, "ID", "unused", "N0CALL beacon");
  ExpectFrames(2);
  ExpectFrame(engine.Received().at(0), {0, 'M', 0xF0, "N0CALL", "ID", "N0CALL beacon"}, "port 1");
  ExpectFrame(engine.Received().at(1), {2, 'M', 0xF0, "N0CALL", "ID", "N0CALL beacon"}, "port 3");
  EXPECT_TRUE(log.Has("{L2} L2 BroadCast"));
  EXPECT_EQ(log.Count("{L2}     ---> BroadCast Port(2)"), 1u) << "logged, sent or not";
  EXPECT_TRUE(log.Has("{L2}     ---> BroadCast Port(3)"));
  // A PortMax written beyond the table walks no further than the table.
  link.PortMax = 1000000;
  log.Clear();
  link.L2BroadCast(0xF0, "ID", "", "again");
  // The walk logs a line for ports without a name too, so the last port number in the log shows
  // where it stopped: 16, not 1000000.
  EXPECT_TRUE(log.Has("{L2}     ---> BroadCast Port(16)"));
  EXPECT_FALSE(log.Has("{L2}     ---> BroadCast Port(17)"));
}

TEST_F(Requests, SetRegisterAsksOnlyWhenConnectedAndChanged) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  log.Attach(link, 1);
  link.SetCallSign("N0CALL");
  link.SetRegister(true);
  // Without a connection the call is logged, but the link does not become registered.
  EXPECT_FALSE(link.Register());
  EXPECT_TRUE(log.Has("{L2} Set Register TRUE CallSign(N0CALL)"));
  // Register is false already, so there is nothing to change and the request is ignored.
  link.SetRegister(false);
  EXPECT_TRUE(log.Has("{L2} Set Register ignored for CallSign(N0CALL)"));
  // Stands in for an engine that grants both requests: it echoes the callsign with the data byte
  // 1. It is set before Connect() so that no request goes unanswered.
  engine.OnFrame = [](ScriptedEngine& e, const EngineFrame& f) {
    if (f.Kind == 'X' || f.Kind == 'x') e.Send(f.Kind, 0, f.From, "", "\x01");
  };
  Connect();
  engine.ClearReceived();
  link.SetRegister(true);
  // The reply comes in through the loop, so the flag has to be waited for. ASSERT, because
  // unregistering below needs a registered link.
  ASSERT_TRUE(WaitFor([&] { return link.Register(); })) << "the reply sets Register";
  EXPECT_EQ(engine.Kinds(), "X");
  EXPECT_EQ(engine.Received().at(0).From, "N0CALL");
  link.SetRegister(false);
  ExpectFrames(2);
  EXPECT_EQ(engine.Kinds(), "Xx");
  EXPECT_FALSE(link.Register());
}

// Engines differ in their answer to x: Dire Wolf sends none. Unregistering must not wait for
// it, or Register stays true and the next SetRegister(true) is ignored.
TEST_F(Requests, UnregisterEndsTheRegistrationWithOrWithoutAReply) {
  const struct {
    const char* engine;
    std::optional<std::string> reply;  // to x
    bool registered;                   // once the reply, if any, has arrived
  } cases[] = {
      {"no reply (Dire Wolf)", std::nullopt, false},
      {"unregistered", "\x01", false},
      {"refused", std::string(1, '\0'), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.engine);
    // A link of its own for each row, so that no registration is carried over from the row before.
    TL2 l;
    engine.OnFrame = [&](ScriptedEngine& e, const EngineFrame& f) {
      if (f.Kind == 'X') e.Send('X', 0, f.From, "", "\x01");
      if (f.Kind == 'x' && c.reply) e.Send('x', 0, f.From, "", *c.reply);
    };
    Configure(l);
    l.SetActive(true);
    ASSERT_TRUE(WaitFor([&] { return l.Active(); }));
    l.SetRegister(true);
    ASSERT_TRUE(WaitFor([&] { return l.Register(); }));
    l.SetRegister(false);
    // The loop has not run since the x was written, so no reply can have cleared the flag.
    EXPECT_FALSE(l.Register()) << "the written x ends the registration";
    // Time for the reply to x to arrive. A refusal turns the flag back: true, false on writing,
    // true again.
    loop.RunFor(50ms);
    EXPECT_EQ(l.Register(), c.registered) << "a reply has the last word";
    // After a refusal the link still counts as registered, and another SetRegister(true) would
    // change nothing.
    if (!c.registered) {
      engine.ClearReceived();
      l.SetRegister(true);
      ExpectFrames(1);
      EXPECT_EQ(engine.Kinds(), "X") << "registering again is not ignored";
      EXPECT_TRUE(WaitFor([&] { return l.Register(); }));
    }
    l.SetActive(false);
    // The engine must have seen this connection end before the next row's link connects.
    ASSERT_TRUE(WaitFor([&] { return !engine.Connected(); }));
    engine.ClearReceived();
  }
}

TEST_F(Requests, MonitorMaskTakesOnlyOffOnSwitches) {
  // The steps build on one another, so their order matters. While a mask is on, another one is not
  // taken until "N" has switched it off: "IUS" after "IU" is refused although its letters are
  // valid. "MIUSCN" counts as on despite the N in it, hence the refused "C". An empty mask or an
  // unknown letter changes nothing.
  struct Step {
    std::string mask;
    std::string stored;
    bool writes;
  } steps[] = {
      {"iu", "IU", true},     {"IUS", "IU", false}, {"", "IU", false}, {"IUX", "IU", false},
      {"N", "N", true},       {"n", "N", false},    {"X", "N", false}, {"MIUSCN", "MIUSCN", true},
      {"C", "MIUSCN", false}, {"N", "N", true},
  };
  Connect();
  engine.ClearReceived();
  std::size_t written = 0;
  for (const auto& s : steps) {
    link.SetMonitor(s.mask);
    EXPECT_EQ(link.Monitor(), s.stored) << s.mask;
    // Four steps write: "iu", the first "N", "MIUSCN" and the last "N".
    if (s.writes) ++written;
  }
  ExpectFrames(written);
  EXPECT_EQ(engine.Kinds(), std::string(written, 'm'));
  // While disconnected the mask is stored and nothing is written.
  link.SetActive(false);
  // The last step left "N", so this is a switch from off to on and is accepted.
  link.SetMonitor("I");
  EXPECT_EQ(link.Monitor(), "I");
}

}  // namespace
}  // namespace ravelin::test
