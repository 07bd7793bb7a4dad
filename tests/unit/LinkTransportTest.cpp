// The link's transport: connecting, the write path with its split rule, reassembly of the received
// stream, and what happens when the engine goes away.
#include <gtest/gtest.h>

#include <random>
#include <utility>

#include "LinkFixture.h"
#include "ravelin/AGWL2.h"

namespace ravelin::test {
namespace {

// One frame as OnRead hands it over. The port is the handler's number, one more than the byte in
// the header, and the defaulted comparison lets a test check a whole frame in one expectation.
struct Seen {
  std::uint32_t port;
  std::uint8_t pid;
  char kind;
  std::string from, to, data;
  bool operator==(const Seen&) const = default;
};

// Records what reaches OnRead.
void Record(TL2& link, std::vector<Seen>& out) {
  // The handler keeps a reference to out, so the vector must still exist whenever the link
  // dispatches a frame.
  link.OnRead = [&out](TObject*, std::uint32_t port, std::uint8_t pid, char kind,
                       const std::string& from, const std::string& to, const std::string& data) {
    out.push_back({port, pid, kind, from, to, data});
  };
}

using LinkTransport = LinkFixture;

// The port list request G and the version request R go out first, then k when KISS is set, then m
// when the mask asks for monitoring. In the table the masks IU and MC bring an m, while N and M
// alone do not.
TEST_F(LinkTransport, ConnectWritesPortListAndVersionThenRawAndMonitorAsAsked) {
  struct Case {
    bool kiss;
    std::string mask;
    std::string kinds;
  } cases[] = {{false, "N", "GR"},
               {true, "N", "GRk"},
               {false, "IU", "GRm"},
               {true, "MC", "GRkm"},
               {false, "M", "GR"}};
  // Each case gets its own engine and link, so the frames counted belong to one connection and no
  // mask is left over from the case before.
  for (const auto& c : cases) {
    ScriptedEngine e(loop);
    TL2 l;
    PointAt(l, e);
    l.KISS = c.kiss;
    // The mask setter only takes off/on changes; a fresh link is off.
    l.SetMonitor(c.mask);
    bool up = false;
    l.OnAGWUp = [&](TObject* sender) { up = sender == &l; };
    l.SetActive(true);
    // SetActive only starts the connection. Active turns true later, while the loop runs inside
    // WaitFor.
    EXPECT_FALSE(l.Active()) << "Active waits for the connection";
    ASSERT_TRUE(WaitFor([&] { return e.Received().size() >= c.kinds.size(); }));
    // WaitFor returns as soon as enough frames are there. The extra time lets a surplus frame
    // arrive, so the exact comparison of kinds can fail on it.
    loop.RunFor(20ms);
    EXPECT_EQ(e.Kinds(), c.kinds) << "mask " << c.mask;
    EXPECT_TRUE(up);
    EXPECT_TRUE(l.Active());
    for (const auto& f : e.Received()) {
      EXPECT_EQ(f.Port, 0);
      EXPECT_TRUE(f.Data.empty());
      EXPECT_TRUE(f.From.empty());
    }
  }
}

// Data goes out in pieces of at most 255 bytes, so 600 bytes make 255, 255 and 90, and empty data
// still makes one frame. Kind K is exempt from the split and may fill the whole 16-bit length,
// 65535 bytes.
TEST_F(LinkTransport, SplitRuleAndHeaderFields) {
  Connect();
  // Drops the start-up requests, so that both the frame list and the raw bytes begin with the
  // first case below.
  engine.ClearReceived();
  struct Case {
    char kind;
    std::uint32_t port;
    std::string from;
    std::size_t len;
    std::vector<std::size_t> chunks;  // data length of each frame written
  } cases[] = {
      {'D', 1, "N0CALL", 0, {0}},        {'D', 2, "N0CALL", 255, {255}},
      {'D', 3, "N0CALL", 256, {255, 1}}, {'M', 0, "AB1CD", 600, {255, 255, 90}},
      {'K', 1, "", 300, {300}},          {'K', 4, "", 65535, {65535}},
  };
  std::size_t expectedFrames = 0;
  for (const auto& c : cases) {
    std::string data(c.len, '\0');
    for (std::size_t i = 0; i < c.len; ++i) data[i] = static_cast<char>(i * 7);
    EXPECT_TRUE(link.Write(c.port, 0xF0, c.kind, c.from, "CQ", 0, data));
    // The six cases add up to 1 + 1 + 2 + 3 + 1 + 1 = 9 frames.
    expectedFrames += c.chunks.size();
    // The count that those who pace data by frames outstanding take.
    if (c.kind != 'K') {
      EXPECT_EQ(DataFrames(c.len), c.chunks.size()) << c.len;
    }
  }
  ASSERT_TRUE(WaitFor([&] { return engine.Received().size() >= expectedFrames; }));
  const auto& got = engine.Received();
  // The index runs on across the cases, because the engine receives the frames in the order they
  // were written. A missing frame makes at() throw instead of reading past the end.
  std::size_t i = 0;
  for (const auto& c : cases) {
    std::string joined;
    for (std::size_t chunk : c.chunks) {
      const auto& f = got.at(i++);
      EXPECT_EQ(f.Kind, c.kind);
      EXPECT_EQ(f.Port, c.port == 0 ? 0 : c.port - 1) << "port 0 and port 1 both go out as 0";
      EXPECT_EQ(f.Pid, 0xF0);
      EXPECT_EQ(f.From, c.from);
      EXPECT_EQ(f.To, "CQ");
      EXPECT_EQ(f.Data.size(), chunk);
      joined += f.Data;
    }
    EXPECT_EQ(joined.size(), c.len);
  }
  // Walking the raw bytes by their length fields lands exactly on every header: the K frame of
  // 300 bytes carries 44, 1, and bytes 30 to 35 are zero in every header.
  const std::string& raw = engine.RawReceived();
  // The walk trusts nothing but the length fields. One wrong length would put the next header at a
  // false offset, and the final position would miss the end of the stream.
  std::size_t pos = 0, frames = 0;
  while (pos + 36 <= raw.size()) {
    for (int b = 30; b < 36; ++b) EXPECT_EQ(raw[pos + b], '\0');
    // The length is stored low byte first: 44 + 256 * 1 = 300. The casts matter because a plain
    // char may be signed, and a byte of 255 would then count as -1.
    const auto len = static_cast<unsigned char>(raw[pos + 28]) +
                     256u * static_cast<unsigned char>(raw[pos + 29]);
    // Only the K case can have this length, since pieces of the other kinds stop at 255 bytes.
    if (len == 300) {
      EXPECT_EQ(raw[pos + 4], 'K');
    }
    pos += 36 + len;
    ++frames;
  }
  EXPECT_EQ(pos, raw.size());
  EXPECT_EQ(frames, expectedFrames);
}

// The header byte is the port less one, with two exceptions. Port 0 stays 0 instead of wrapping to
// 255, and port 256, which would give 255, gives 0. Port 257 gives 256, which is 0 in a byte.
TEST(LinkHeader, PortByteIsThePortLessOneAnd255BecomesZero) {
  const std::pair<std::uint32_t, int> cases[] = {{0, 0},     {1, 0},   {2, 1},  {16, 15},
                                                 {255, 254}, {256, 0}, {257, 0}};
  for (const auto& [port, wire] : cases)
    EXPECT_EQ(static_cast<unsigned char>(EncodeAGWHeader(port, 'D', 0, "", "", 0)[0]), wire)
        << port;
}

// From starts at byte 8 and To at byte 18, ten bytes each. Twelve letters lose the last two, and
// decoding drops the NUL padding again.
TEST_F(LinkTransport, CallsignFieldsAreCutToTenAndNulPadded) {
  const std::string h = EncodeAGWHeader(1, 'D', 0, "ABCDEFGHIJKL", "N0C", 0);
  ASSERT_EQ(h.size(), 36u);
  EXPECT_EQ(h.substr(8, 10), "ABCDEFGHIJ");
  // The explicit length of 10 is needed: built from the literal alone, the string would end at the
  // first NUL.
  EXPECT_EQ(h.substr(18, 10), std::string("N0C\0\0\0\0\0\0\0", 10));
  const AGWCB cb = DecodeAGWHeader(h);
  EXPECT_EQ(cb.From, "ABCDEFGHIJ");
  EXPECT_EQ(cb.To, "N0C");
}

// The length field has 16 bits, so 65535 is the largest size it can state. A frame of 65536 bytes
// has to be refused before its header is written, or the engine would read a length of 0 and take
// the data for headers.
TEST_F(LinkTransport, RawFrameBeyondSixteenBitLengthIsRefused) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  Connect();
  log.Attach(link, 1);
  engine.ClearReceived();
  EXPECT_FALSE(link.Write(1, 0, 'K', "", "", 0, std::string(65536, 'x')));
  // A normal frame sent after the refusal shows that the connection is still usable and the stream
  // still in step.
  EXPECT_TRUE(link.Write(1, 0, 'D', "A", "B", 0, "after"));
  ASSERT_TRUE(WaitFor([&] { return !engine.Received().empty(); }));
  loop.RunFor(20ms);
  EXPECT_EQ(engine.Kinds(), "D") << "nothing of the refused frame reached the engine";
  EXPECT_TRUE(log.Has("{L2} ERROR Raw frame too long (65536 bytes), not sent"));
}

TEST_F(LinkTransport, WritesWithoutConnectionAreDroppedAndLogged) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  log.Attach(link, 5);
  EXPECT_FALSE(link.Write(1, 0, 'D', "A", "B", 0, "x"));
  EXPECT_FALSE(link.SendAGW("bytes"));
  EXPECT_TRUE(log.Has("{L2} L2 Frame not sent because there is no TCP/IP connection with AGWPE"));
  EXPECT_TRUE(log.Has("{L2} ERROR attempt to send to AGWPE with no active connection"));
  // Attaching again at level 1 hides the line of Write, which is level 2, but keeps the one of
  // SendAGW.
  log.Attach(link, 1);
  log.Clear();
  EXPECT_FALSE(link.Write(1, 0, 'D', "A", "B", 0, "x"));
  EXPECT_TRUE(log.Messages().empty()) << "the drop is a level-2 line";
  EXPECT_FALSE(link.SendAGW("bytes"));
  EXPECT_EQ(
      log.Messages(),
      std::vector<std::string>{"{L2} ERROR attempt to send to AGWPE with no active connection"})
      << "a level-1 line";
}

// The address is checked before the callsign, so the two errors appear one after the other as the
// settings are filled in. An aborted open leaves the link inactive, which is why SetAddress is
// still accepted after the first attempt.
TEST_F(LinkTransport, OpenNeedsAddressAndCallsign) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  log.Attach(link, 1);
  link.SetPort(engine.Port());
  link.SetActive(true);
  EXPECT_TRUE(log.Has("{L2} ERROR No IP Address indicated, object creation aborted"));
  link.SetAddress("127.0.0.1");
  link.SetActive(true);
  EXPECT_TRUE(log.Has("{L2} ERROR No CallSign indicated, object creation aborted"));
  // Runs the loop for a while so that a connection started by mistake would have time to reach the
  // engine.
  loop.RunFor(50ms);
  EXPECT_EQ(engine.Connections(), 0u);
  EXPECT_FALSE(link.Active());
}

TEST_F(LinkTransport, SettersLogAndAreRefusedWhileActive) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  log.Attach(link, 3);
  link.SetPort(0);
  EXPECT_EQ(link.TCPPort(), 8000u) << "port 0 keeps the old port";
  EXPECT_TRUE(log.Has("{L2} Set TCP Port 0"));
  Connect();
  link.SetAddress("10.0.0.1");
  link.SetPort(1234);
  link.SetCallSign("OTHER");
  EXPECT_EQ(link.IPAddress(), "127.0.0.1");
  EXPECT_EQ(link.TCPPort(), engine.Port());
  EXPECT_EQ(link.CallSign(), "N0CALL");
  EXPECT_TRUE(log.Has("{L2} Error can not change the IP Address while active"));
  EXPECT_TRUE(log.Has("{L2} Error can not change the TCP Port while active"));
  EXPECT_TRUE(log.Has("{L2} Error can not change the callsign while active"));
}

// Every line the transport writes up to level 4, in order, from setting up to destruction.
TEST_F(LinkTransport, LifecycleTrace) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  // Held by pointer so that the link can be destroyed in mid-test, while the log is still there to
  // take its last line.
  auto l = std::make_unique<TL2>();
  log.Attach(*l, 4);
  Configure(*l);
  l->OnAGWUp = [](TObject*) {};
  l->OnAGWDown = [](TObject*) {};
  const TObject* destroyed = nullptr;
  l->OnDestroy = [&](TObject* sender) { destroyed = sender; };
  l->SetActive(true);
  ASSERT_TRUE(WaitFor([&] { return l->Active() && engine.Received().size() >= 2; }));
  EXPECT_TRUE(l->Write(1, 0xF0, 'D', "N0CALL", "CQ", 0, std::string(300, 'x')));
  // Four frames: G and R from connecting, then the 300 bytes as 255 and 45.
  ASSERT_TRUE(WaitFor([&] { return engine.Received().size() >= 4; }));
  bool read = false;
  l->OnRead = [&](auto&&...) { read = true; };
  engine.Send('R', 0, "", "", std::string(8, '\0'));
  ASSERT_TRUE(WaitFor([&] { return read; }));
  l->SetActive(false);
  l->CleanUp();
  // Taken before the reset, when the pointer is still at hand. It is only compared with the sender
  // of OnDestroy, not followed.
  const TL2* gone = l.get();
  l.reset();
  EXPECT_EQ(destroyed, gone);
  const std::string port = std::to_string(engine.Port());
  std::vector<std::string> expected = {
      "{L2} Set Address 127.0.0.1",
      "{L2} Set TCP Port " + port,
      "{L2} Set CallSign N0CALL",
      "{L2} L2 Listener Activation is (N0CALL:TRUE)",
      "{L2} AGW Object Opened 127.0.0.1:" + port,
      "{L2} Connected with AGWPE",
      "{L2} Fired Event <FOnAGWUp>",
  };
  // G and R take the same write path with port 0 and no data, so each leaves the same three lines,
  // the last one for the empty frame.
  for (const std::string kind : {"G", "R"})
    expected.insert(expected.end(),
                    {"{L2} <L2 Send> Port(0) DK[" + kind + "] Pid(0) From() To() DK[" + kind +
                         "] Len(0) using object(N0CALL)",
                     "{L2} Send Frame Header iLen(0)", "{L2} Sent NUL length frame"});
  // The 300-byte write logs its full length first. The 255 bytes cut off leave the split line, and
  // the remaining 45 get a header and a closing line of their own.
  expected.insert(expected.end(),
                  {
                      "{L2} <L2 Send> Port(1) DK[D] Pid(240) From(N0CALL) To(CQ) DK[D] Len(300) "
                      "using object(N0CALL)",
                      "{L2} Send Frame Header iLen(300)",
                      "{L2} Frame Split <SENT>",
                      "{L2} Send Frame Header iLen(45)",
                      "{L2} Entered condition iLen<=DWORD(MAXFRAME-1) <SENT> or Frame <K>",
                      "{L2} Read from AGWPE Socket ",
                      "{L2} Decode Args Port(1) Kind[R] {00} <> <> Len(8) + DATA",
                      "{L2} L2 Listener Activation is (N0CALL:FALSE)",
                      "{L2} AGW Object Closed 127.0.0.1:" + port,
                      "{L2} Disconnected from AGWPE",
                      "{L2} Fired Event <FOnAGWDown>",
                      "{L2} AGW Object Reset",
                      "{L2} AGW Object Destroyed",
                  });
  // Comparing the whole list means that an added, missing or reordered line up to level 4 fails
  // here.
  EXPECT_EQ(log.Messages(), expected);
}

// The two endings exclude each other: an orderly close fires only OnAGWDown and a reset only
// OnAGWError, and both leave the link inactive.
TEST_F(LinkTransport, EngineClosingGivesDownAndResetGivesError) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  for (bool reset : {false, true}) {
    TL2 l;
    Configure(l);
    log.Attach(l, 4);
    int down = 0, errors = 0;
    l.OnAGWDown = [&](TObject*) { ++down; };
    l.OnAGWError = [&](TObject*) { ++errors; };
    l.SetActive(true);
    ASSERT_TRUE(WaitFor([&] { return l.Active() && engine.Received().size() >= 2; }));
    // The engine serves both passes. Without this, the frames of the first pass would satisfy the
    // second pass's wait for two frames too early.
    engine.ClearReceived();
    if (reset)
      engine.ResetClient();
    else
      engine.CloseClient();
    ASSERT_TRUE(WaitFor([&] { return !l.Active(); }));
    EXPECT_EQ(down, reset ? 0 : 1);
    EXPECT_EQ(errors, reset ? 1 : 0);
    const std::vector<std::string> tail =
        reset ? std::vector<std::string>{"{L2} <AGWError> Socket Error from AGWPE",
                                         "{L2} Fired Event <FOnAGWError>"}
              : std::vector<std::string>{"{L2} Disconnected from AGWPE",
                                         "{L2} Fired Event <FOnAGWDown>"};
    const auto lines = log.Messages();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()), tail);
    log.Clear();
  }
}

// A connection that fails to open uses the same event as one that is reset. The failure arrives
// through the loop, so the test waits for it after SetActive has returned.
TEST_F(LinkTransport, RefusedConnectionReachesTheErrorEvent) {
  engine.StopListening();
  Configure(link);
  int errors = 0;
  link.OnAGWError = [&](TObject*) { ++errors; };
  link.SetActive(true);
  ASSERT_TRUE(WaitFor([&] { return errors == 1; }));
  EXPECT_FALSE(link.Active());
}

TEST_F(LinkTransport, HalfFrameDoesNotSurviveIntoTheNextConnection) {
  std::vector<Seen> seen;
  Record(link, seen);
  Connect();
  engine.SendRaw(BuildEngineFrame('D', 0, "A", "B", "complete"));
  // Sixty bytes hold the 36-byte header and 24 of the 100 data bytes, so the link is left waiting
  // for 76 more. If that state outlived the connection, the 44 bytes of the next R frame would be
  // swallowed as missing data.
  engine.SendRaw(BuildEngineFrame('D', 0, "A", "B", std::string(100, 'z')).substr(0, 60));
  ASSERT_TRUE(WaitFor([&] { return seen.size() == 1 && link.Pending(); }));
  engine.CloseClient();
  ASSERT_TRUE(WaitFor([&] { return !link.Active(); }));
  EXPECT_EQ(link.BufferedBytes(), 0u);
  EXPECT_FALSE(link.Pending());
  // Makes the wait below count only what the new connection sends.
  engine.ClearReceived();
  link.SetActive(true);
  ASSERT_TRUE(WaitFor([&] { return link.Active() && engine.Received().size() >= 2; }));
  engine.Send('R', 0, "", "", std::string(8, '\0'));
  ASSERT_TRUE(WaitFor([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen[1].kind, 'R');
  EXPECT_EQ(seen[1].data, std::string(8, '\0'));
}

// The socket ignores an Open while it is connected, so the stream goes on: a frame half read
// before must still be completed by the bytes that follow. CleanUp leaves the socket up too.
TEST_F(LinkTransport, OpeningWhileConnectedKeepsAHalfReceivedFrame) {
  const struct {
    const char* what;
    std::function<void(TL2&)> reopen;
  } ways[] = {
      {"Open", [](TL2& l) { l.Open(); }},
      {"CleanUp, then SetActive(true)",
       [](TL2& l) {
         // CleanUp puts the link's own state back, with Active and Register false and the mask at
         // N, while the half frame and the handlers stay.
         l.CleanUp();
         EXPECT_FALSE(l.Active());
         EXPECT_FALSE(l.Register());
         EXPECT_EQ(l.Monitor(), "N");
         l.SetActive(true);
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    ScriptedEngine e(loop);
    TL2 l;
    PointAt(l, e);
    l.SetMonitor("IU");
    std::vector<Seen> seen;
    Record(l, seen);
    l.SetActive(true);
    // Three frames, because the IU mask adds m to G and R.
    ASSERT_TRUE(WaitFor([&] { return l.Active() && e.Received().size() >= 3; }));
    // This frame sets Register, which gives CleanUp something to clear. It is also seen[0], so the
    // completed frame below is seen[1].
    e.Send('X', 0, "N0CALL", "", "\x01");
    ASSERT_TRUE(WaitFor([&] { return l.Register(); }));
    const std::string half = BuildEngineFrame('D', 0, "A", "B", std::string(100, 'z'));
    e.SendRaw(half.substr(0, 60));
    ASSERT_TRUE(WaitFor([&] { return l.Pending(); }));
    way.reopen(l);
    // The 76 missing bytes and a whole frame in one write: the first frame has to end at the right
    // byte for the second to be recognised.
    e.SendRaw(half.substr(60) + BuildEngineFrame('D', 1, "C", "D", "next"));
    ASSERT_TRUE(WaitFor([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen[1].data, std::string(100, 'z'));
    EXPECT_EQ(seen[2], (Seen{2, 0, 'D', "C", "D", "next"}));
    // A single connection shows that reopening kept the old socket, so the bytes continued one
    // stream.
    EXPECT_EQ(e.Connections(), 1u);
  }
}

TEST_F(LinkTransport, LinkMayBeDestroyedFromItsOwnEvent) {
  auto owned = std::make_unique<TL2>();
  Configure(*owned);
  int reads = 0;
  owned->OnRead = [&](TObject*, std::uint32_t, std::uint8_t, char, const std::string&,
                      const std::string&, const std::string&) {
    // Counted before the reset, because the handler belongs to the link that the reset destroys.
    ++reads;
    owned.reset();
  };
  owned->SetActive(true);
  ASSERT_TRUE(WaitFor([&] { return engine.Connected() && engine.Received().size() >= 2; }));
  // Two frames in one write: the second must not be dispatched on a dead link.
  engine.SendRaw(BuildEngineFrame('R', 0, "", "", std::string(8, '\0')) +
                 BuildEngineFrame('G', 0, "", "", "0;"));
  ASSERT_TRUE(WaitFor([&] { return owned == nullptr; }));
  // Gives a wrongly dispatched second frame the time to show up in the count.
  loop.RunFor(20ms);
  EXPECT_EQ(reads, 1);
}

// ---- reassembly, fed directly
// ---------------------------------------------------------------------

std::vector<EngineFrame> RandomFrames(std::mt19937& rng, std::size_t count) {
  const std::string kinds = "DUIKSTRGgyXxCdHMz";
  std::vector<EngineFrame> frames;
  for (std::size_t i = 0; i < count; ++i) {
    EngineFrame f;
    // Yields 0 to 254, so that adding one for the handler's port does not wrap. Byte 255 has a
    // test of its own.
    f.Port = static_cast<std::uint8_t>(rng() % 255);
    f.Kind = kinds[rng() % kinds.size()];
    f.Pid = static_cast<std::uint8_t>(rng());
    // The names are made in upper case because the link upper-cases them before dispatch;
    // otherwise the expected frames would differ.
    f.From = "N" + std::to_string(rng() % 1000);
    f.To = "CQ" + std::to_string(rng() % 10);
    // Sizes around the edges: empty, one byte, either side of the 36-byte header, and either side
    // of the point where the length needs its second byte. About one frame in twenty gets a random
    // size instead, and the first is forced to the maximum.
    const std::size_t sizes[] = {0, 1, 35, 36, 37, 255, 256, 1000};
    std::size_t len = rng() % 20 == 0 ? rng() % 65536 : sizes[rng() % 8];
    if (i == 0) len = 65535;
    f.Data.resize(len);
    // About a quarter of the bytes are forced to zero, so code that treated the data as a
    // NUL-terminated string would be caught.
    for (auto& c : f.Data) c = static_cast<char>(rng() % 4 == 0 ? 0 : rng());
    frames.push_back(std::move(f));
  }
  return frames;
}

TEST(LinkReassembly, EveryFrameOnceAndInOrderWhateverTheCut) {
  EventLoop loop(EventLoop::ClockMode::Virtual);
  // The fixed seed gives the same frames and the same random cuts on each run, so a failure can be
  // repeated.
  std::mt19937 rng(20261230);
  const auto frames = RandomFrames(rng, 400);
  std::string stream;
  std::vector<Seen> expected;
  for (const auto& f : frames) {
    stream += BuildEngineFrame(f);
    // The sum is made unsigned by 1u, as an int would be a narrowing conversion inside the braces.
    expected.push_back({f.Port + 1u, f.Pid, f.Kind, f.From, f.To, f.Data});
  }
  enum class Cut { Whole, OneByte, Random, HeaderSplit };
  for (Cut cut : {Cut::Whole, Cut::OneByte, Cut::Random, Cut::HeaderSplit}) {
    TL2 link;
    std::vector<Seen> seen;
    Record(link, seen);
    std::size_t pos = 0;
    while (pos < stream.size()) {
      std::size_t n = stream.size() - pos;
      if (cut == Cut::OneByte) n = 1;
      if (cut == Cut::Random) n = std::min(n, std::size_t{1} + rng() % 3000);
      // Pieces of 35 bytes are one short of a header, so the first header is split before its last
      // byte, and later frames are cut at shifting places.
      if (cut == Cut::HeaderSplit) n = std::min(n, std::size_t{35});
      link.Store(stream.substr(pos, n));
      pos += n;
    }
    // Has to stop the test on a mismatch, as the loop below indexes seen by the size of expected.
    ASSERT_EQ(seen.size(), expected.size()) << "cut " << static_cast<int>(cut);
    for (std::size_t i = 0; i < expected.size(); ++i)
      ASSERT_EQ(seen[i], expected[i]) << "frame " << i;
    EXPECT_EQ(link.BufferedBytes(), 0u);
    EXPECT_FALSE(link.Pending());
  }
}

// Store returns false only while a complete header waits for its data. The frame has 336 bytes:
// after 20 the header is incomplete, after 120 there are 84 of 300 data bytes, after 220 there are
// 184, and the last piece completes it.
TEST(LinkReassembly, StoreReportsIncompleteDataAndIgnoresUpperLengthBytes) {
  EventLoop loop(EventLoop::ClockMode::Virtual);
  TL2 link;
  std::vector<Seen> seen;
  Record(link, seen);
  const std::string frame = BuildEngineFrame('D', 1, "a1", "b2", std::string(300, 'q'));
  EXPECT_TRUE(link.Store(frame.substr(0, 20))) << "a partial header just waits";
  EXPECT_FALSE(link.Store(frame.substr(20, 100))) << "an incomplete data part";
  EXPECT_FALSE(link.Store(frame.substr(120, 100)));
  EXPECT_TRUE(link.Store(frame.substr(220)));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].port, 2u);
  EXPECT_EQ(seen[0].from, "A1") << "From and To reach handlers upper-cased";
  EXPECT_EQ(seen[0].to, "B2");
  // Bytes 30 and 31 of the length are not read: this frame has 3 data bytes, not 65536 + 3.
  EXPECT_TRUE(link.Store(BuildEngineFrame(EngineFrame{0, 'D', 0, "", "", "abc"}, 0x10003) +
                         BuildEngineFrame('R', 0, "", "", "")));
  // Had the upper length bytes counted, the link would still be waiting and the R frame would have
  // vanished into the data.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].data, "abc");
  EXPECT_EQ(seen[2].kind, 'R');
  EXPECT_TRUE(seen[2].data.empty()) << "a zero-length frame is decoded at once";
}

// A handler that pumps the loop lets the next read into Store while its own frame is dispatched:
// the frame keeps its data, and the next one follows it.
TEST(LinkReassembly, NestedReadLeavesTheFrameBeingDispatchedIntact) {
  EventLoop loop(EventLoop::ClockMode::Virtual);
  TL2 link;
  bool fed = false;
  link.OnRead = [&](auto&&...) {
    // The exchange returns the old value, so only the first call feeds a frame. Without it the
    // second frame's own dispatch would feed another, without end.
    if (!std::exchange(fed, true)) link.Store(BuildEngineFrame('D', 2, "b", "c", "second"));
  };
  std::vector<std::string> data;
  // OnData comes after OnRead for the same frame, so it shows whether the nested Store disturbed
  // the data. It also shows the order: the nested frame waits until the outer one is finished.
  link.OnData = [&](TObject*, std::uint32_t port, const std::string& from, const std::string& to,
                    std::uint8_t,
                    const std::string& d) { data.push_back(std::to_string(port) + from + to + d); };
  link.Store(BuildEngineFrame('D', 0, "a", "b", "first"));
  EXPECT_EQ(data, (std::vector<std::string>{"1ABfirst", "3BCsecond"}));
}

// A handler that closes the link drops the rest of the old connection's read, but the frame in hand
// is dispatched whole; what a new connection then brings follows it.
TEST(LinkReassembly, HandlerClosingTheLinkDropsTheRestOfTheRead) {
  EventLoop loop(EventLoop::ClockMode::Virtual);
  for (bool newRead : {false, true}) {
    TL2 link;
    std::string got;
    link.OnRead = [&](TObject*, std::uint32_t, std::uint8_t, char, const std::string&,
                      const std::string&, const std::string& data) {
      got += data + ";";
      // Only the first frame closes the link, so the frame fed below passes through without
      // closing it again.
      if (data != "1") return;
      link.Close();
      if (newRead) link.Store(BuildEngineFrame('D', 0, "", "", "new"));
    };
    link.OnData = [&](TObject*, std::uint32_t, const std::string&, const std::string&, std::uint8_t,
                      const std::string& data) { got += "D:" + data + ";"; };
    link.Store(BuildEngineFrame('D', 0, "", "", "1") + BuildEngineFrame('D', 0, "", "", "2") +
               BuildEngineFrame('D', 0, "", "", "3").substr(0, 40));
    // Frame 1 still reaches OnData after Close, and frames 2 and 3 are gone. In the second pass
    // the new frame goes through both handlers, but only once frame 1 is done.
    EXPECT_EQ(got, newRead ? "1;D:1;new;D:new;" : "1;D:1;");
    EXPECT_EQ(link.BufferedBytes(), 0u);
    EXPECT_FALSE(link.Pending());
  }
}

TEST(LinkReassembly, EnginePort255WrapsToPortZero) {
  EventLoop loop(EventLoop::ClockMode::Virtual);
  TL2 link;
  std::vector<Seen> seen;
  Record(link, seen);
  // On receipt one is added to the header's byte: 255 + 1 is 256, which is 0 in a byte, and 254
  // becomes 255.
  link.Store(BuildEngineFrame('D', 255, "", "", "x") + BuildEngineFrame('D', 254, "", "", "y"));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].port, 0u) << "the port of a received frame is a byte, as its header's";
  EXPECT_EQ(seen[1].port, 255u);
}

TEST(LinkReassembly, StageOneLogLines) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  EventLoop loop(EventLoop::ClockMode::Virtual);
  TL2 link;
  TempLog log;
  // Level 4 shows the decoded data frames but leaves out the port list, whose line needs level 5.
  log.Attach(link, 4);
  link.Store(BuildEngineFrame('D', 0, "n0call", "cq", "hi", 0xF0) +
             BuildEngineFrame('G', 0, "", "", "0;") + BuildEngineFrame('K', 1, "", "", "raw") +
             BuildEngineFrame('T', 0, "A", "B", "t"));
  // The log line keeps the callsigns as they were received, in lower case, although handlers get
  // them upper-cased.
  EXPECT_TRUE(log.Has("{L2} Decode Args Port(1) Kind[D] {F0} <n0call> <cq> Len(2) + DATA"));
  EXPECT_FALSE(log.HasSubstring("Kind[G]")) << "port lists are level-5 detail";
  EXPECT_TRUE(log.Has("{L2} Decode KISS Port(2) Kind[K] Len(3) + RAW AX.25 Frame"));
  EXPECT_TRUE(log.Has("AGWMessage <T>"));
}

}  // namespace
}  // namespace ravelin::test
