// Inbound dispatch: which events each received frame fires, in which order, with which arguments.
#include <gtest/gtest.h>

#include "CodecFixture.h"
#include "FrameBuilder.h"
#include "LinkEvents.h"
#include "ScriptedEngine.h"
#include "ravelin/AGWL2.h"

namespace ravelin::test {
namespace {

using namespace std::string_literals;

struct Frame {
  char kind;
  std::uint32_t port = 1;
  std::uint8_t pid = 0;
  std::string from, to, data;
};

class Dispatch : public CodecFixture {
 protected:
  // Decodes the frame with the events of Only assigned (all when empty) and the given mask, and
  // returns what fired after OnRead.
  std::vector<std::string> Fire(const Frame& f, const std::string& mask = "IUSC",
                                const std::set<std::string>& only = {}) {
    TL2 l;
    l.SetMonitor(mask);
    std::vector<std::string> events;
    RecordLinkEvents(l, events, only);
    l.OnRead = nullptr;
    l.Decode(f.port, f.pid, f.kind, f.from, f.to, static_cast<std::uint32_t>(f.data.size()),
             f.data);
    return events;
  }
};

const std::string kUI = " 1:Fm N0CALL-1 To CQ <UI pid=F0 Len=11 PF=0 >[03:22:58]\rhello world\r\0"s;
const std::string kDireWolfI =
    " 1:Fm N0CALL-2 To N0CALL-1 <I S2 R1 pid=0xF0 Len=3 P=0 >[03:25:17]\rhi!\r\0"s;
const std::string kAgwI =
    " 1:Fm N0CALL-2 To N0CALL-1 Via RELAY <I R3 S4 pid=F0 Len=2 >[12:00:00]\rhi\r";

TEST_F(Dispatch, NoticesFireTheirEventsInOrderWithTheirLines) {
  const struct {
    const char* name;
    Frame frame;
    std::set<std::string> only;
    std::vector<std::string> events;
  } cases[] = {
      {"his connect",
       {'C', 1, 0, "N0CALL-1", "N0CALL-2", "*** CONNECTED To Station N0CALL-1\r\0"s},
       {},
       {"HisConnect(1,N0CALL-1,*** CONNECTED To Station N0CALL-1)", "Connect(1,N0CALL-1,)",
        "ConnectExt(1,N0CALL-1,N0CALL-2,)"}},
      {"my connect",
       {'C', 2, 0, "N0CALL-2", "N0CALL-1", "*** CONNECTED With Station N0CALL-2\r\0"s},
       {},
       {"MyConnect(2,N0CALL-2,*** CONNECTED With Station N0CALL-2)", "Connect(2,N0CALL-2,)",
        "ConnectExt(2,N0CALL-2,N0CALL-1,)"}},
      {"only the ext event gets the first line",
       {'C', 1, 0, "A", "B", "*** CONNECTED To Station AB1CD\r"},
       {"ConnectExt"},
       {"ConnectExt(1,A,B,*** CONNECTED To Station AB1CD)"}},
      {"two lines",
       {'C', 1, 0, "A", "B", "*** CONNECTED To Station AB1CD\rwelcome\r"},
       {},
       {"HisConnect(1,AB1CD,*** CONNECTED To Station AB1CD)", "Connect(1,AB1CD,welcome)",
        "ConnectExt(1,A,B,)"}},
      {"without the CR the station is the rest",
       {'C', 1, 0, "A", "B", "*** CONNECTED To Station AB1CD"},
       {"HisConnect"},
       {"HisConnect(1,AB1CD,*** CONNECTED To Station AB1CD)"}},
      {"connect notices are case-sensitive",
       {'C', 1, 0, "A", "B", "*** connected to Station AB1CD\r"},
       {},
       {}},
      {"retry out",
       {'d', 1, 0, "N0CALL-1", "N0CALL-9", "*** DISCONNECTED RETRYOUT With N0CALL-9\r\0"s},
       {},
       {"RetryOut(1,N0CALL-9,*** DISCONNECTED RETRYOUT With N0CALL-9)", "Disconnect(1,N0CALL-9,)",
        "DisconnectExt(1,N0CALL-1,N0CALL-9,)"}},
      {"retry out wins over From",
       {'d', 1, 0, "A", "B", "*** DISCONNECTED RETRYOUT From AB1CD\r"},
       {"RetryOut", "HisDisconnect"},
       {"RetryOut(1,AB1CD,*** DISCONNECTED RETRYOUT From AB1CD)"}},
      {"his disconnect",
       {'d', 3, 0, "N0CALL-2", "N0CALL-1", "*** DISCONNECTED From Station N0CALL-2\r\0"s},
       {},
       {"HisDisconnect(3,N0CALL-2,*** DISCONNECTED From Station N0CALL-2)",
        "Disconnect(3,N0CALL-2,)", "DisconnectExt(3,N0CALL-2,N0CALL-1,)"}},
      {"my disconnect names the header's To",
       {'d', 1, 0, "N0CALL-1", "N0CALL-2", "*** DISCONNECTED With N0CALL-2 ok\r"},
       {},
       {"MyDisconnect(1,N0CALL-2,*** DISCONNECTED With N0CALL-2 ok)", "Disconnect(1,N0CALL-2,)",
        "DisconnectExt(1,N0CALL-1,N0CALL-2,)"}},
      {"a disconnect of no known variant", {'d', 1, 0, "A", "B", "*** DISCONNECTED\r"}, {}, {}},
      {"no DISCONNECTED", {'d', 1, 0, "A", "B", "From With RETRYOUT\r"}, {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Fire(c.frame, "N", c.only), c.events) << c.name;
}

TEST_F(Dispatch, MonitoredFramesUnderTheMask) {
  const std::string rr = " 1:Fm A To B <RR R5 >[12:00:00]\r\0"s;
  const std::string rnr = " 1:Fm A To B <RNR R2 >[12:00:00]\r"s;
  const std::string sabm = " 1:Fm A To B <SABM P>[12:00:00]\r\0"s;
  const std::string sabme = " 1:Fm N0CALL-1 To N0CALL-9 <SABME P=1 >[03:25:11]\r\0"s;
  const std::string dw_rr = " 1:Fm N0CALL-1 To N0CALL-2 <RR R1 P=1 >[03:25:18]\r\0"s;
  const struct {
    const char* name;
    Frame frame;
    std::string mask;
    std::vector<std::string> events;
  } cases[] = {
      {"own UI",
       {'T', 1, 0xF0, "n0call-1", "cq", kUI},
       "IUSC",
       {"Monitor(1,N0CALL-1,CQ,240," + Visible(kUI) + ")",
        "UIFrame(1,N0CALL-1,CQ,,UI,F0,11,hello world\\r)"}},
      {"own UI, PID only in the monitor text",
       {'T', 1, 0, "N0CALL-1", "CQ", kUI},
       "U",
       {"Monitor(1,N0CALL-1,CQ,240," + Visible(kUI) + ")",
        "UIFrame(1,N0CALL-1,CQ,,UI,F0,11,hello world\\r)"}},
      {"own UI, mask without U", {'T', 1, 0xF0, "A", "B", kUI}, "ISC", {}},
      {"heard UI only as data, whatever the mask",
       {'U', 2, 0, "N0CALL-1", "CQ", kUI},
       "IUSC",
       {"DataUI(2,N0CALL-1,CQ,240,hello world\\r)"}},
      {"heard UI with monitoring off",
       {'U', 1, 0, "A", "B", kUI},
       "N",
       {"DataUI(1,N0CALL-1,CQ,240,hello world\\r)"}},
      {"heard I, Dire Wolf's form",
       {'I', 1, 0xF0, "N0CALL-2", "N0CALL-1", kDireWolfI},
       "I",
       {"Monitor(1,N0CALL-2,N0CALL-1,240," + Visible(kDireWolfI) + ")",
        "IFrame(1,N0CALL-2,N0CALL-1,,I,F0,1,2,3,hi!)"}},
      {"heard I, AGWPE's form",
       {'I', 1, 0xF0, "N0CALL-2", "N0CALL-1", kAgwI},
       "I",
       {"Monitor(1,N0CALL-2,N0CALL-1,240," + Visible(kAgwI) + ")",
        "IFrame(1,N0CALL-2,N0CALL-1,RELAY,I,F0,3,4,2,hi)"}},
      {"heard I, mask without I", {'I', 1, 0, "A", "B", kDireWolfI}, "USC", {}},
      {"own I",
       {'T', 1, 0xF0, "A", "B", kAgwI},
       "I",
       {"Monitor(1,A,B,240," + Visible(kAgwI) + ")",
        "IFrame(1,N0CALL-2,N0CALL-1,RELAY,I,F0,3,4,2,hi)"}},
      {"heard RR",
       {'S', 1, 0, "A", "B", rr},
       "S",
       {"Monitor(1,A,B,0," + Visible(rr) + ")", "SFrame(1,A,B,,RR,5)"}},
      {"heard RR, Dire Wolf",
       {'S', 1, 0, "N0CALL-1", "N0CALL-2", dw_rr},
       "S",
       {"Monitor(1,N0CALL-1,N0CALL-2,0," + Visible(dw_rr) + ")",
        "SFrame(1,N0CALL-1,N0CALL-2,,RR,1)"}},
      {"heard RNR is not reported", {'S', 1, 0, "A", "B", rnr}, "IUSC", {}},
      {"heard SABM under S",
       {'S', 1, 0, "A", "B", sabm},
       "S",
       {"Monitor(1,A,B,0," + Visible(sabm) + ")", "SFrame(1,A,B,,SABM,0)"}},
      {"heard SABM, mask C only", {'S', 1, 0, "A", "B", sabm}, "C", {}},
      {"heard SABME as SABM",
       {'S', 1, 0, "N0CALL-1", "N0CALL-9", sabme},
       "S",
       {"Monitor(1,N0CALL-1,N0CALL-9,0," + Visible(sabme) + ")",
        "SFrame(1,N0CALL-1,N0CALL-9,,SABME,0)"}},
      {"own RNR under S",
       {'T', 1, 0, "A", "B", rnr},
       "S",
       {"Monitor(1,A,B,0," + Visible(rnr) + ")", "SFrame(1,A,B,,RNR,2)"}},
      {"own RR, mask C only", {'T', 1, 0, "A", "B", rr}, "C", {}},
      {"own SABM under C with N(R) 0",
       {'T', 1, 0, "A", "B", sabm},
       "C",
       {"Monitor(1,A,B,0," + Visible(sabm) + ")", "SFrame(1,A,B,,SABM,0)"}},
      {"own SABME under C",
       {'T', 1, 0, "A", "B", sabme},
       "C",
       {"Monitor(1,A,B,0," + Visible(sabme) + ")", "SFrame(1,A,B,,SABME,0)"}},
      {"own SABM, mask S only", {'T', 1, 0, "A", "B", sabm}, "S", {}},
      {"monitoring off", {'T', 1, 0, "A", "B", kUI}, "N", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Fire(c.frame, c.mask), c.events) << c.name;
}

// Which supervisory and link-control types each kind reports, and under which mask letter:
// heard frames file them all under S, own ones split S from C. Only the supervisory ones carry a
// N(R) in their header.
TEST_F(Dispatch, SupervisoryTypeListsOfHeardAndOwnFrames) {
  const struct {
    char kind;
    const char* type;
    std::string fires, misses;  // the mask that reports it, one that does not
    std::uint32_t nr;
  } cases[] = {
      {'S', "UA", "S", "IUC", 0},   {'S', "REJ", "S", "IUC", 5},  {'S', "DM", "S", "IUC", 0},
      {'S', "DISC", "S", "IUC", 0}, {'T', "RR", "S", "IUC", 5},   {'T', "REJ", "S", "IUC", 5},
      {'T', "UA", "C", "IUS", 0},   {'T', "DISC", "C", "IUS", 0}, {'T', "DM", "C", "IUS", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.type);
    const std::string text = " 1:Fm A To B <" + std::string(c.type) + " R5 >[12:00:00]\r";
    const Frame frame{c.kind, 1, 0, "A", "B", text};
    EXPECT_EQ(Fire(frame, c.fires),
              (std::vector<std::string>{
                  "Monitor(1,A,B,0," + Visible(text) + ")",
                  "SFrame(1,A,B,," + std::string(c.type) + "," + std::to_string(c.nr) + ")"}));
    EXPECT_EQ(Fire(frame, c.misses), std::vector<std::string>{});
  }
}

TEST_F(Dispatch, RepliesAndData) {
  const struct {
    const char* name;
    Frame frame;
    std::vector<std::string> events;
  } cases[] = {
      {"version", {'R', 1, 0, "", "", "\xD5\x07\0\0\x7F\0\0\0"s}, {"Version(2005,127)"}},
      {"short version", {'R', 1, 0, "", "", "\xD5\x07\0\0\x7F\0"s}, {}},
      {"frames outstanding", {'y', 2, 0, "", "", "\x2C\x01\0\0"s}, {"PortFrames(2,300)"}},
      {"short frames outstanding", {'y', 2, 0, "", "", "\x2C\x01\0"s}, {}},
      {"frames outstanding on a connection, 32 bits",
       {'Y', 2, 0, "n0call", "w1aw", "\x2C\x01\x01\0"s},
       {"ConnectionFrames(2,N0CALL,W1AW,65836)"}},
      {"short frames outstanding on a connection",
       {'Y', 2, 0, "N0CALL", "W1AW", "\x2C\x01\0"s},
       {}},
      {"register", {'X', 1, 0, "N0CALL", "", "\x01"}, {"Register(N0CALL,\\x01)"}},
      {"unregister", {'x', 1, 0, "N0CALL", "", "\x01"}, {"UnRegister(N0CALL,\\x01)"}},
      {"port list", {'G', 1, 0, "", "", "1;Port1;"}, {"Port()"}},
      {"parameters", {'g', 1, 0, "", "", std::string(12, '\0')}, {"Parameter()"}},
      {"raw frame", {'K', 3, 0, "", "", "\0raw"s}, {"KissBefore(3,\\0raw)"}},
      {"data", {'D', 2, 0xF0, "ab1cd", "n0call", "line\r"}, {"Data(2,AB1CD,N0CALL,240,line\\r)"}},
      {"unknown kind", {'z', 1, 0, "", "", "?"}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Fire(c.frame), c.events) << c.name;
}

TEST_F(Dispatch, EveryFrameIsReadFirstWithItsCallsignsUpperCased) {
  std::vector<std::string> events;
  RecordLinkEvents(link, events, {"Read", "Data", "KissBefore"});
  link.Decode(2, 0xF0, 'D', "ab1cd", "n0call-1", 5, "line\r");
  link.Decode(1, 0, 'z', "low", "", 1, "?");
  link.Decode(3, 0, 'K', "", "", 3, "raw");
  EXPECT_EQ(events, (std::vector<std::string>{
                        "Read(2,240,D,AB1CD,N0CALL-1,line\\r)",
                        "Data(2,AB1CD,N0CALL-1,240,line\\r)",
                        "Read(1,0,z,LOW,,?)",
                        "Read(3,0,K,,,raw)",
                        "KissBefore(3,raw)",
                    }));
}

TEST_F(Dispatch, RepliesUpdateTheLink) {
  link.Decode(1, 0, 'R', "", "", 8, "\xD5\x07\0\0\x7F\0\0\0"s);
  link.Decode(1, 0, 'R', "", "", 6, "\x01\0\0\0\x01\0"s);
  EXPECT_EQ(link.VersionHigh(), 2005);
  EXPECT_EQ(link.VersionLow(), 127);
  // The whole outstanding count is kept: 300 frames must not read as 44.
  link.Decode(2, 0, 'y', "", "", 4, "\x2C\x01\0\0"s);
  EXPECT_EQ(link.PortRecord(2).Frames, 300);
  link.Decode(17, 0, 'y', "", "", 4, "\x01\0\0\0"s);
  // Registration follows the replies; an empty reply changes nothing.
  const struct {
    char kind;
    std::string data;
    bool registered;
  } steps[] = {{'X', "\x01", true}, {'X', "", true},    {'x', "\x01", false},
               {'x', "", false},    {'x', "\0"s, true}, {'X', "\0"s, false}};
  // The reply's event comes first and still sees the registration as it was.
  bool before = false;
  link.OnRegister = link.OnUnRegister = [&](auto&&...) { before = link.Register(); };
  bool previous = link.Register();
  for (const auto& s : steps) {
    link.Decode(1, 0, s.kind, "N0CALL", "", static_cast<std::uint32_t>(s.data.size()), s.data);
    EXPECT_EQ(link.Register(), s.registered) << s.kind << " " << s.data.size();
    EXPECT_EQ(before, previous) << s.kind << " " << s.data.size();
    previous = link.Register();
  }
  // Heard lines need a station in From.
  link.Decode(1, 0, 'H', "  ", "", 5, "A 1 2");
  link.Decode(1, 0, 'H', "AB1CD", "", 9, "AB1CD now");
  EXPECT_FALSE(link.HaveHeard(1, "A"));
  EXPECT_TRUE(link.HaveHeard(1, "AB1CD"));
  link.Decode(1, 0, 'g', "", "", 3, "\x03\x01\x19");
  EXPECT_EQ(link.PortRecord(1).TxDelay, 25);
}

TEST_F(Dispatch, LogLines) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  link.SetMonitor("IUSC");
  int ignored = 0;
  link.OnHisConnect = [&](TObject*, std::uint32_t, const std::string&, const std::string&) {
    ++ignored;
  };
  link.OnIFrame = [&](auto&&...) { ++ignored; };
  link.OnData = [&](auto&&...) { ++ignored; };
  link.OnRetryOut = [&](auto&&...) { ++ignored; };
  link.Decode(1, 0, 'C', "A", "B", 0, "*** CONNECTED To Station AB1CD\r");
  link.Decode(1, 0, 'd', "A", "B", 0, "*** DISCONNECTED RETRYOUT With AB1CD\r");
  link.Decode(1, 0xF0, 'I', "A", "B", 0, kAgwI);
  link.Decode(1, 0xF0, 'D', "A", "B", 0, "x");
  link.Decode(1, 0, 'K', "", "", 0, "k");
  EXPECT_TRUE(trace.Has("{L2} Connect (his) String->*** CONNECTED To Station AB1CD\r"));
  EXPECT_TRUE(trace.Has("{L2} Fired Event <FOnHisConnect>"));
  EXPECT_TRUE(
      trace.Has("{L2} Disconnect (retryout) String->*** DISCONNECTED RETRYOUT With AB1CD\r"));
  EXPECT_TRUE(trace.Has("{L2} Fired Event <FOnRetryOut>"));
  EXPECT_TRUE(trace.Has("{L2} Fired Event <FOnIFrame>"));
  EXPECT_TRUE(trace.Has("{L2} About to convert cPid <FOnData>"));
  EXPECT_TRUE(trace.Has("{L2} Fired Event <FOnData>"));
  EXPECT_TRUE(trace.Has("AGW Message <K>"));
  EXPECT_EQ(ignored, 4);
}

TEST_F(Dispatch, DataLinesFollowTheTraceSwitchAsItStandsWhenTheyAreWritten) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  // What a handler run earlier for the same frame (OnRead, or OnDebug for the frame's first
  // line) does to the switch decides whether the frame's data lines are written.
  const struct {
    const char* what;
    std::int32_t level;
    std::function<void(TL2&)> arm;
    bool dataLines;
  } cases[] = {
      {"nothing turns it", 5, [](TL2&) {}, true},
      {"OnRead turns it on", 1, [](TL2& l) { l.OnRead = [&l](auto&&...) { l.TRACE = 5; }; }, true},
      {"OnRead turns it off", 5, [](TL2& l) { l.OnRead = [&l](auto&&...) { l.TRACE = 1; }; },
       false},
      {"OnDebug turns it off at the first line", 5,
       [](TL2& l) { l.OnDebug = [&l](const std::string&) { l.TRACE = 1; }; }, false},
  };
  for (const auto& c : cases) {
    trace.Clear();
    link.TRACE = c.level;
    link.OnRead = nullptr;
    link.OnDebug = nullptr;
    link.OnData = [](auto&&...) {};
    c.arm(link);
    link.Decode(1, 0xF0, 'D', "A", "B", 1, "x");
    EXPECT_EQ(trace.Has("{L2} About to convert cPid <FOnData>"), c.dataLines) << c.what;
  }
}

TEST_F(Dispatch, AThrowingHandlerEndsOnlyItsFrame) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  const struct {
    const char* name;
    Frame frame;
    std::function<void(TL2&)> arm;
    std::vector<std::string> logged;
  } cases[] = {
      {"read",
       {'D', 1, 0, "A", "B", "x"},
       [](TL2& l) { l.OnRead = [](auto&&...) { throw std::runtime_error("read"); }; },
       {"{L2} Exception on Module TL2.Decode (Initial)"}},
      {"connect",
       {'C', 1, 0, "A", "B", "*** CONNECTED To Station AB1CD\r"},
       [](TL2& l) { l.OnHisConnect = [](auto&&...) { throw 1; }; },
       {"{L2} Exception on Module TL2.Decode (FrameC)"}},
      {"port list",
       {'G', 1, 0, "", "", "1;Port1;"},
       [](TL2& l) { l.OnPort = [](TObject*) { throw 1; }; },
       {"{L2} Exception on Module TL2.Decode (FrameG)"}},
      {"I frame",
       {'I', 1, 0, "A", "B", kAgwI},
       [](TL2& l) { l.OnIFrame = [](auto&&...) { throw 1; }; },
       {"{L2} Exception on Module TL2.Decode (FrameTSI) Kind{I}"}},
      {"UI data",
       {'U', 1, 0, "A", "B", kUI},
       [](TL2& l) { l.OnDataUI = [](auto&&...) { throw 1; }; },
       {"{L2} Exception on Module TL2.Decode.FrameU(OnDataUI Event)"}},
      {"data",
       {'D', 1, 0, "A", "B", "text"},
       [](TL2& l) { l.OnData = [](auto&&...) { throw 1; }; },
       {"{L2} Exception on Module TL2.Decode (FrameD)", "{L2} szFrom=A szTo=B Data=text"}},
  };
  for (const auto& c : cases) {
    TL2 l;
    TempLog log;
    l.SetMonitor("IUSC");
    log.Attach(l, 1);
    c.arm(l);
    l.Decode(c.frame.port, c.frame.pid, c.frame.kind, c.frame.from, c.frame.to, 0, c.frame.data);
    EXPECT_EQ(log.Messages(), c.logged) << c.name;
    // The next frame is handled as usual.
    l.OnRead = nullptr;
    l.Decode(1, 0, 'R', "", "", 8, "\x01\0\0\0\x02\0\0\0"s);
    EXPECT_EQ(l.VersionHigh(), 1) << c.name;
  }
}

TEST_F(Dispatch, LinkMayBeDestroyedByAnyEventOfANotice) {
  for (const char* event : {"HisConnect", "Connect", "ConnectExt", "IFrame", "Monitor"}) {
    auto owned = std::make_unique<TL2>();
    owned->SetMonitor("IUSC");
    std::vector<std::string> events;
    RecordLinkEvents(*owned, events);
    const std::string name = event;
    auto destroy = [&](auto&&...) { owned.reset(); };
    if (name == "HisConnect") owned->OnHisConnect = destroy;
    if (name == "Connect") owned->OnConnect = destroy;
    if (name == "ConnectExt") owned->OnConnectExt = destroy;
    if (name == "IFrame") owned->OnIFrame = destroy;
    if (name == "Monitor") owned->OnMonitor = destroy;
    if (name == "IFrame" || name == "Monitor")
      owned->Decode(1, 0, 'I', "A", "B", 0, kAgwI);
    else
      owned->Decode(1, 0, 'C', "A", "B", 0, "*** CONNECTED To Station AB1CD\r");
    EXPECT_EQ(owned, nullptr) << name;
  }
}

TEST_F(Dispatch, ArgumentsStayValidWhenTheHandlerFreesTheLink) {
  // The frames arrive through Store, so what a handler is given comes from the link's own receive
  // state. Each handler frees the link first and only then reads its arguments.
  const std::string kiss = BuildKissFrame("APRS", "W1AW", {}, 0x03, 0xF0, "hello");
  const std::string longData(300, 'd');
  const struct {
    const char* event;
    EngineFrame frame;
    std::string texts;
  } cases[] = {
      {"Read", {0, 'D', 240, "n0call-2", "N0CALL-1", "/quit\r"}, "<N0CALL-2><N0CALL-1></quit\\r>"},
      {"Data",
       {0, 'D', 240, "N0CALL-2", "N0CALL-1", longData},
       "<N0CALL-2><N0CALL-1><" + longData + ">"},
      {"KissBefore", {0, 'K', 0, "", "", kiss}, "<" + Visible(kiss) + ">"},
      {"Register", {0, 'X', 0, "N0CALL-1", "", "\x01"}, "<N0CALL-1><\\x01>"},
      {"UnRegister", {0, 'x', 0, "N0CALL-1", "", "\x01"}, "<N0CALL-1><\\x01>"},
      {"Monitor",
       {0, 'I', 0, "N0CALL-2", "N0CALL-1", kAgwI},
       "<N0CALL-2><N0CALL-1><" + Visible(kAgwI) + ">"},
  };
  for (const auto& c : cases) {
    auto owned = std::make_unique<TL2>();
    owned->SetMonitor("IUSC");
    std::string seen;
    const auto freeThenRead = [&](auto&&... args) {
      owned.reset();
      seen = TextArguments(args...);
    };
    const std::string event = c.event;
    if (event == "Read") owned->OnRead = freeThenRead;
    if (event == "Data") owned->OnData = freeThenRead;
    if (event == "KissBefore") owned->OnKissBefore = freeThenRead;
    if (event == "Register") owned->OnRegister = freeThenRead;
    if (event == "UnRegister") owned->OnUnRegister = freeThenRead;
    if (event == "Monitor") owned->OnMonitor = freeThenRead;
    // A second frame behind the first: nothing may reach it once the link is gone.
    owned->Store(BuildEngineFrame(c.frame) + BuildEngineFrame(c.frame));
    EXPECT_EQ(owned, nullptr) << c.event;
    EXPECT_EQ(seen, c.texts) << c.event;
  }
}

}  // namespace
}  // namespace ravelin::test
