// The digipeater: Post and its event, Send, and the path operations on tables of frames built
// independently of the link's codec.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "FrameBuilder.h"
#include "LinkFixture.h"
#include "ravelin/L2Digi.h"
#include "ravelin/framework/TypeInfo.h"

namespace ravelin::test {
namespace {

// APRS <- N0CALL-9 through Digis, a UI frame unless told otherwise.
std::string Frame(const std::vector<Hop>& digis, std::uint8_t control = 0x03) {
  // Sizes used below follow from this layout: one KISS byte, 7 for the destination, 7 for the
  // source, 7 per hop, then control, PID and the 7 letters of "payload". Without a path that makes
  // 24 bytes, with one hop 31, with two 38. Hop n, counted from 0, starts at index 15 + 7n.
  return BuildKissFrame("APRS", "N0CALL-9", digis, control, 0xF0, "payload");
}
// Takes the frame by value and returns the changed copy, so the table entry it was made from stays
// as it was. The digi index counts hops from 0, leaving out destination and source.
std::string Marked(std::string frame, std::size_t digi) {
  SetRepeated(frame, digi, true);
  return frame;
}

// One call of OnDigi as the handler saw it. The strings are copies, so they outlive the call; the
// two pointers are there to be compared by address.
struct DigiEvent {
  TObject* sender;
  TL2* link;
  std::uint32_t port;
  std::string from, to, hop, data;
};

// Gives each test an active digipeater with the call DIGI, logging into trace. The engine and link
// used beside it come from LinkFixture. OnDigi stays unset until a test assigns it, either through
// Record or with a handler of its own.
class Digi : public LinkFixture {
 protected:
  Digi() {
    trace.Attach(digi);
    digi.CallSign = "DIGI";
    digi.SetActive(true);
  }

  // Stores each event in events and leaves the trailing code argument untouched, so to Post the
  // frame counts as not dealt with. The lambda captures this, which holds because digi is a member
  // of the same fixture.
  void Record() {
    digi.OnDigi = [this](TObject* sender, TL2* l, std::uint32_t port, const std::string& from,
                         const std::string& to, const std::string& hop, const std::string& data,
                         std::uint32_t&) {
      events.push_back({sender, l, port, from, to, hop, data});
    };
  }

  TempLog trace;  // before the digipeater, which logs into it as it goes
  TL2Digi digi;
  std::vector<DigiEvent> events;
};

// Eight hops of which the last is unrepeated, and info bytes of information.
std::string EightHops(std::size_t info) {
  // Total length is 1 + 14 + 56 + 2 + info = 73 + info. So info = 257 gives exactly the 330 bytes
  // still accepted, and 258 gives 331, the first length refused.
  std::vector<Hop> hops;
  for (int i = 1; i <= 8; ++i) hops.push_back({"WIDE" + std::to_string(i) + "-1", i < 8});
  return BuildKissFrame("APRS", "N0CALL-9", hops, 0x03, 0xF0, std::string(info, 'i'));
}

// Only AX.25 is offered for repeating: at most eight digipeaters, an address field that ends, a
// control byte, and no more than the 330 bytes of the longest frame (N1 = 256 information bytes).
TEST_F(Digi, PostRaisesTheEventForTheFirstUnrepeatedHopOfAX25FramesOnly) {
  // Log lines are part of what is checked here, so the test has no meaning in a build without
  // logging.
  RAVELIN_SKIP_WITHOUT_LOGGING();
  const std::string threeHops = Frame({{"A", true}, {"B", true}, {"WIDE2-2"}});
  // Nine hops come to 24 + 63 = 87 bytes, so that frame can fail on the hop count alone. A
  // thousand hops come to 7024 bytes and are expected to fail for length, which pins the length
  // check as coming before the count.
  std::vector<Hop> nine, thousand;
  for (int i = 1; i <= 9; ++i) nine.push_back({"WIDE" + std::to_string(i) + "-1"});
  for (int i = 0; i < 1000; ++i) thousand.push_back({"D" + std::to_string(i)});
  // No address carries the end mark here, so a parser that trusts the mark would read on into
  // control, PID and payload as if they were further hops.
  KissFrameFields unended;
  unended.Dest = "APRS";
  unended.Source = "N0CALL-9";
  unended.Digis = {{"WIDE1-1"}};
  unended.EndMark = false;
  unended.Info = "payload";
  // Builds the full expected log line from the reason and the frame's own size. Port 3 and both
  // calls are fixed in the text, so they have to agree with the Post call in the loop and with
  // what Frame builds.
  const auto refused = [](const char* why, const std::string& frame) {
    return std::string("{L2DIGI} ERROR Frame not repeatable (") + why +
           ") Port(3) From(N0CALL-9) To(APRS) Size(" + std::to_string(frame.size()) +
           "), discarded";
  };
  // Three hops end at 15 + 21 = 36 bytes. Cutting at 30 leaves A and B whole plus a single byte of
  // C, so the hop that carries the end mark is incomplete.
  const std::string cut = Frame({{"A", true}, {"B", true}, {"C"}}).substr(0, 30);
  // Two hops end at 15 + 14 = 29 bytes, so the cut falls right behind the end mark: the address
  // field is complete, but no control byte follows.
  const std::string noControl = Frame({{"A", true}, {"B"}}).substr(0, 29);
  // Bit 0x01 of an address's last byte marks the end of the AX.25 address field. Setting it on
  // address 0, the destination, closes the field before the source, although source and hop bytes
  // are still present.
  std::string noSource = Frame({{"WIDE1-1"}});
  SetSsidBit(noSource, 0, 0x01, true);
  // An empty hop means that no event may be raised, and marked is then not looked at. Otherwise
  // marked is the index of the hop that has to arrive already flagged as repeated in the event's
  // data.
  const struct Case {
    const char* what;
    std::string frame;
    std::string hop;  // of the event; none when empty
    std::size_t marked;
    std::string line;  // a log line that must be there
  } cases[] = {
      {"15 bytes", Frame({}).substr(0, 15), "", 0,
       "{L2DIGI} ERROR Corrupted Frame less than 15 bytes long, discarded"},
      {"source address only, path announced", Frame({{"WIDE1-1"}}).substr(0, 20), "", 0,
       "{L2DIGI} ERROR Frame too short Port(3 From(N0CALL-9) To(APRS) ,discarded"},
      {"only hop ends the data", Frame({{"WIDE1-1"}}).substr(0, 22), "", 0,
       "{L2DIGI} ERROR Frame too short Port(3 From(N0CALL-9) To(APRS) ,discarded"},
      {"one hop", Frame({{"WIDE1-1"}}), "WIDE1-1", 0,
       "{L2DIGI} KISS Post->Port (3) From(N0CALL-9) To(APRS)"},
      {"third of three", threeHops, "WIDE2-2", 2, "{L2DIGI} Frame already digied by Digi(B)"},
      {"all repeated", Frame({{"A", true}, {"B", true}}), "", 0,
       "{L2DIGI} Last Call of the Frame, abandon"},
      {"eight hops, 330 bytes", EightHops(257), "WIDE8-1", 7,
       "{L2DIGI} Frame already digied by Digi(WIDE7-1)"},
      {"331 bytes", EightHops(258), "", 0, refused("longer than 330 bytes", EightHops(258))},
      {"a thousand hops", Frame(thousand), "", 0,
       refused("longer than 330 bytes", Frame(thousand))},
      {"nine hops", Frame(nine), "", 0, refused("more than 8 digipeaters", Frame(nine))},
      {"no end of the address field", BuildKissFrame(unended), "", 0,
       refused("address field without an end", BuildKissFrame(unended))},
      {"path cut short", cut, "", 0, refused("address field without an end", cut)},
      {"no control byte", noControl, "", 0, refused("no control byte", noControl)},
      {"field ended at the destination", noSource, "", 0,
       refused("address field without a source", noSource)},
  };
  Record();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Events and log are emptied per case, so a line or an event left by the previous frame cannot
    // satisfy this one.
    events.clear();
    trace.Clear();
    digi.Post(&link, 3, c.frame);
    EXPECT_TRUE(trace.Has(c.line));
    if (c.hop.empty()) {
      EXPECT_TRUE(events.empty());
      continue;
    }
    // ASSERT rather than EXPECT, because the next line indexes events[0] and would read past the
    // end of an empty vector.
    ASSERT_EQ(events.size(), 1u);
    const DigiEvent& e = events[0];
    EXPECT_EQ(e.sender, &digi);
    EXPECT_EQ(e.link, &link);
    EXPECT_EQ(e.port, 3u);
    EXPECT_EQ(e.from, "N0CALL-9");
    EXPECT_EQ(e.to, "APRS");
    EXPECT_EQ(e.hop, c.hop);
    // The event carries the frame with its own hop already marked, not the frame as posted. A
    // handler can therefore pass data straight to Send, or back to Post to reach the next hop.
    EXPECT_EQ(e.data, Marked(c.frame, c.marked));
  }
}

TEST_F(Digi, PostIgnoresFramesWithoutPathSilentlyAndEverythingWhileInactive) {
  Record();
  // Activating the digipeater in the fixture writes a log line of its own, which has to go before
  // the log can be expected to be empty.
  trace.Clear();
  digi.Post(&link, 1, Frame({}));
  EXPECT_TRUE(trace.Messages().empty());
  // The frame posted next has an unrepeated hop and would raise an event on an active object, so
  // the silence that follows comes from the inactive state alone.
  digi.SetActive(false);
  digi.Post(&link, 1, Frame({{"WIDE1-1"}}));
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(trace.Messages().empty());
}

TEST_F(Digi, HandlerReportingTheFrameDealtWithIsLogged) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  // The handler answers through the reference argument. Here it writes 7 while other tests write
  // 1, and the same line is expected for both, so the test does not depend on one particular code.
  digi.OnDigi = [](TObject*, TL2*, std::uint32_t, const std::string&, const std::string&,
                   const std::string&, const std::string&, std::uint32_t& code) { code = 7; };
  digi.Post(&link, 1, Frame({{"WIDE1-1"}}));
  EXPECT_TRUE(trace.Has("L2DIGI Frame processing complete for Digi(WIDE1-1)"));
}

// The owner re-posts the marked frame from its handler, which raises the event for the next hop.
TEST_F(Digi, RepostsFromTheHandlerNestOncePerHopOnARealPath) {
  std::vector<Hop> hops;
  // No hop is marked at the start. Each event delivers the frame with one more mark, so the Post
  // inside the handler finds the following hop. After the eighth there is no unrepeated hop left,
  // no event is raised and the recursion ends by itself.
  for (int i = 1; i <= 8; ++i) hops.push_back({"WIDE" + std::to_string(i) + "-1"});
  std::string order;
  digi.OnDigi = [&](TObject*, TL2* l, std::uint32_t port, const std::string&, const std::string&,
                    const std::string& hop, const std::string& data, std::uint32_t&) {
    // Position 4 of "WIDE3-1" is the digit 3. An opening bracket is written on entry and a closing
    // one on return, so the string shows both the order and the nesting: eight opened before the
    // first one closes.
    order += "<" + hop.substr(4, 1);
    digi.Post(l, port, data);
    order += ">";
  };
  digi.Post(&link, 1, Frame(hops));
  EXPECT_EQ(order, "<1<2<3<4<5<6<7<8>>>>>>>>");
}

// Each event posts the next frame (on the next port number): served in order, nested no deeper
// than a real path would.
TEST_F(Digi, AHandlerThatKeepsPostingIsServedInOrderWithoutDeepNesting) {
  const std::string frame = Frame({{"WIDE1-1"}});
  // Keeps the log short, as a thousand frames pass through here.
  digi.TRACE = 1;
  // depth counts handlers entered and not yet left, deepest its peak. If Post called the handler
  // directly every time, the peak would reach 1000; the bound of 16 means that deeper posts have
  // to wait until the handlers above them return.
  int depth = 0, deepest = 0;
  std::vector<std::uint32_t> ports;
  digi.OnDigi = [&](TObject*, TL2* l, std::uint32_t port, const std::string&, const std::string&,
                    const std::string&, const std::string&, std::uint32_t&) {
    ports.push_back(port);
    deepest = std::max(deepest, ++depth);
    // Ends the chain at port 1000. The same unmarked frame is posted every time, so unlike a
    // marked path it would not run out of hops.
    if (port < 1000) digi.Post(l, port + 1, frame);
    --depth;
  };
  digi.Post(&link, 1, frame);
  // Checked directly after the outer Post returns: frames that were put off have to be served
  // before that, not left for some later call.
  ASSERT_EQ(ports.size(), 1000u);
  for (std::size_t i = 0; i < ports.size(); ++i) ASSERT_EQ(ports[i], i + 1) << "in order";
  EXPECT_LE(deepest, 16);
}

TEST_F(Digi, HandlerMayDestroyOrStopTheDigipeater) {
  // Held by pointer so that the handler can destroy it while its own Post is still on the stack.
  // Once the handler returns, Post may no longer touch any member, not even to log the result
  // code.
  auto owned = std::make_unique<TL2Digi>();
  trace.Attach(*owned);
  owned->SetActive(true);
  owned->OnDigi = [&](TObject*, TL2*, std::uint32_t, const std::string&, const std::string&,
                      const std::string&, const std::string&, std::uint32_t& code) {
    // This also destroys the OnDigi function that holds the running lambda. Nothing captured is
    // used after it; code is a parameter, and writing to it requires Post to keep the variable
    // outside the object.
    owned.reset();
    code = 1;  // would be logged by a live object
  };
  owned->Post(&link, 1, Frame({{"WIDE1-1"}}));
  EXPECT_EQ(owned, nullptr);

  // The second half stops the object instead of destroying it. The path has two hops on purpose: B
  // is still unrepeated in data, so the inner Post would raise a second event if it did not notice
  // that the object is now inactive.
  int raised = 0;
  digi.OnDigi = [&](TObject*, TL2* l, std::uint32_t port, const std::string&, const std::string&,
                    const std::string&, const std::string& data, std::uint32_t&) {
    ++raised;
    digi.SetActive(false);
    digi.Post(l, port, data);
  };
  digi.Post(&link, 1, Frame({{"A"}, {"B"}}));
  EXPECT_EQ(raised, 1);
}

TEST_F(Digi, SendWritesTheFrameAsRawAndRefusesWhileInactiveOrForNoAX25) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  Connect();
  // Drops whatever the engine received while connecting, so that index 0 below is the frame
  // written by Send.
  engine.ClearReceived();
  const std::string frame = Marked(Frame({{"DIGI"}}), 0);
  digi.Send(&digi, &link, 2, "N0CALL-9", "APRS", "DIGI", frame);
  ExpectFrames(1);
  EXPECT_EQ(engine.Received()[0].Kind, 'K');
  // The digipeater counts ports from 1 and the engine's frames from 0, so port 2 goes out as port
  // 1.
  EXPECT_EQ(engine.Received()[0].Port, 1);
  EXPECT_EQ(engine.Received()[0].Data, frame);
  EXPECT_TRUE(
      trace.Has("{L2DIGI} <Send> Frame Port(2) From(N0CALL-9) To(APRS) Digi(DIGI) L2(N0CALL)"));

  // Nothing goes on the air that Post would not have offered.
  digi.Send(&digi, &link, 2, "N0CALL-9", "APRS", "DIGI", EightHops(258));
  EXPECT_TRUE(trace.HasSubstring("{L2DIGI} ERROR <Send> Frame not repeatable (longer than 330"));

  // Refusal while inactive is logged with the frame's size. The closing ExpectFrames(1) covers
  // this call and the overlong one before it: the engine still holds just the first frame.
  digi.SetActive(false);
  digi.Send(&digi, &link, 2, "N0CALL-9", "APRS", "DIGI", frame);
  EXPECT_TRUE(trace.Has(
      "{L2DIGI} Digipeater object not active discarded Port(2) From(N0CALL-9) To(APRS) Size(" +
      std::to_string(frame.size()) + ")"));
  ExpectFrames(1);
}

// What an application does: raw frames from the engine go to Post, the handler repeats the ones
// whose next hop is this station.
TEST_F(Digi, RepeatsARawFrameFromTheEngine) {
  link.KISS = true;
  Connect(3);
  engine.ClearReceived();
  link.OnKissBefore = [&](TObject* sender, std::uint32_t port, const std::string& data) {
    // The link arrives as a plain TObject sender and goes on to Post as it is; the OnDigi handler
    // then gets it back as a TL2 it can send through.
    digi.Post(sender, port, data);
  };
  digi.OnDigi = [&](TObject*, TL2* l, std::uint32_t port, const std::string& from,
                    const std::string& to, const std::string& hop, const std::string& data,
                    std::uint32_t& code) {
    // Leaves code alone for a hop that belongs to another station. Without this test the frame for
    // OTHER would be repeated too, and the engine would receive two frames instead of one.
    if (hop != digi.CallSign) return;
    digi.Send(&digi, l, port, from, to, hop, data);
    code = 1;
  };
  // After repeating, DIGI carries the mark and WIDE2-1 does not, so the next station still finds a
  // hop to serve.
  const std::string heard = Frame({{"DIGI"}, {"WIDE2-1"}});
  engine.Send('K', 0, "", "", heard);
  engine.Send('K', 0, "", "", Frame({{"OTHER"}}));
  ExpectFrames(1);
  EXPECT_EQ(engine.Received()[0].Kind, 'K');
  EXPECT_EQ(engine.Received()[0].Data, Marked(heard, 0));
}

TEST_F(Digi, DigiPathAndMarkDigiFindTheNextHop) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  // The frame without a path gets seven bytes of "padding", one address long, which brings it to
  // the 31 bytes of a one-hop frame. It is thus refused because the field ends at the source, not
  // for being short. MarkDigi marks the call only where it is the first unrepeated hop: with A
  // still open in front of it, DIGI is left alone.
  const struct Case {
    const char* what;
    std::string frame;
    bool found;
    std::string digied, next;
    bool marks;  // MarkDigi(frame, "DIGI")
    std::size_t markedHop;
  } cases[] = {
      {"no path", Frame({}) + "padding", false, "", "", false, 0},
      {"too short", Frame({{"DIGI"}}).substr(0, 22), false, "", "", false, 0},
      {"one hop", Frame({{"DIGI"}}), true, "", "DIGI", true, 0},
      {"second of three", Frame({{"A", true}, {"DIGI"}, {"C"}}), true, "A", "DIGI", true, 1},
      {"behind the first unrepeated", Frame({{"A"}, {"DIGI"}}), true, "", "A", false, 0},
      {"all repeated", Frame({{"A", true}, {"DIGI", true}}), false, "DIGI", "", false, 0},
      {"cut short", Frame({{"A", true}, {"B", true}, {"DIGI"}}).substr(0, 30), false, "B", "",
       false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both outputs start as "x", which shows that DigiPath overwrites them even when it returns
    // false. It may still report a last repeated hop then, such as B in the path that is cut
    // short.
    std::string digied = "x", next = "x";
    EXPECT_EQ(digi.DigiPath(&link, c.frame, digied, next), c.found);
    EXPECT_EQ(digied, c.digied);
    EXPECT_EQ(next, c.next);
    std::string frame = c.frame;
    EXPECT_EQ(digi.MarkDigi(&link, frame, "DIGI"), c.marks);
    // When MarkDigi returns false, the caller's frame has to come back byte for byte unchanged.
    EXPECT_EQ(frame, c.marks ? Marked(c.frame, c.markedHop) : c.frame);
  }
  EXPECT_TRUE(trace.Has("{L2DIGI} Completed the frame without a NEXT digi"));
  EXPECT_TRUE(trace.Has("{L2DIGI} CallSign(DIGI) Marked as HAS BEEN DIGIED BY on Path"));
}

TEST_F(Digi, AddDigiInsertsTheRepeatedCallBeforeEveryPushedHop) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  // Every inserted call adds seven bytes, so a hop pushed twice lengthens the frame by 14. Finding
  // nothing to push is still a success, with the frame unchanged. The control byte 0x13 is UI
  // (0x03) with the poll bit 0x10 set and passes the UI test, while 0x00 does not. An address has
  // room for six characters, one fewer than TOOLONG has.
  const struct Case {
    const char* what;
    std::string push, add;
    bool uiOnly;
    std::string frame;
    bool ok;
    std::string result;  // when ok
  } cases[] = {
      {"one hop", "WIDE1-1", "DIGI", true, Frame({{"WIDE1-1"}}), true,
       Frame({{"DIGI", true}, {"WIDE1-1"}})},
      {"pushed twice", "WIDE2-2", "DIGI", false, Frame({{"WIDE2-2"}, {"X"}, {"WIDE2-2"}}), true,
       Frame({{"DIGI", true}, {"WIDE2-2"}, {"X"}, {"DIGI", true}, {"WIDE2-2"}})},
      {"pushed hop loses its mark", "WIDE1-1", "DIGI", false,
       Frame({{"A", true}, {"WIDE1-1", true}}), true,
       Frame({{"A", true}, {"DIGI", true}, {"WIDE1-1"}})},
      {"nothing to push", "WIDE7-7", "DIGI", false, Frame({{"A"}, {"B"}}), true,
       Frame({{"A"}, {"B"}})},
      {"UI with poll bit", "WIDE1-1", "DIGI", true, Frame({{"WIDE1-1"}}, 0x13), true,
       Frame({{"DIGI", true}, {"WIDE1-1"}}, 0x13)},
      {"I frame, UI only", "WIDE1-1", "DIGI", true, Frame({{"WIDE1-1"}}, 0x00), false, ""},
      {"already repeated by me", "WIDE1-1", "DIGI", false, Frame({{"DIGI", true}, {"WIDE1-1"}}),
       false, ""},
      {"no path", "WIDE1-1", "DIGI", false, Frame({}) + "padding", false, ""},
      {"cut short", "C", "DIGI", false, Frame({{"A"}, {"B"}, {"C"}}).substr(0, 30), false, ""},
      {"call too long for an address", "WIDE1-1", "TOOLONG", false, Frame({{"WIDE1-1"}}), false,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string frame = c.frame;
    EXPECT_EQ(digi.AddDigi(&link, c.uiOnly, c.push, c.add, frame), c.ok);
    // Failure may not leave a half-built path behind: the frame is either the complete result or
    // exactly the input.
    EXPECT_EQ(frame, c.ok ? c.result : c.frame);
  }
  EXPECT_TRUE(trace.Has("{L2DIGI} Only <UI> Frames allowed"));
  EXPECT_TRUE(trace.Has("{L2DIGI} Already digied by me, get away"));
  EXPECT_TRUE(trace.Has("{L2DIGI} ERROR Resulting Callsign <> 7 bytes long, discarded"));
}

TEST_F(Digi, SwitchDigiReplacesThePushedHopByTheRepeatedCallAndTheNewOne) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  // One pushed hop becomes two, DIGI marked as repeated and the new call unmarked, so the frame
  // grows by seven bytes per match. Other hops keep their marks, as X does. In the refused control
  // byte 0x3F, clearing the poll bit leaves 0x2F, which is still not UI.
  const struct Case {
    const char* what;
    std::string newCall;
    std::string frame;
    bool ok;
    std::string result;
  } cases[] = {
      {"last hop", "WIDE2-1", Frame({{"WIDE1-1", true}, {"WIDE2-2"}}), true,
       Frame({{"WIDE1-1", true}, {"DIGI", true}, {"WIDE2-1"}})},
      // The new hop ends the field only where the pushed one did.
      {"hop in the middle", "WIDE2-1", Frame({{"WIDE2-2"}, {"WIDE3-3"}}), true,
       Frame({{"DIGI", true}, {"WIDE2-1"}, {"WIDE3-3"}})},
      {"pushed twice in three hops", "WIDE2-1", Frame({{"WIDE2-2"}, {"X", true}, {"WIDE2-2"}}),
       true, Frame({{"DIGI", true}, {"WIDE2-1"}, {"X", true}, {"DIGI", true}, {"WIDE2-1"}})},
      {"already repeated by me", "WIDE2-1", Frame({{"DIGI", true}, {"WIDE2-2"}}), false, ""},
      {"no new call", "", Frame({{"WIDE2-2"}}), false, ""},
      {"not UI", "WIDE2-1", Frame({{"WIDE2-2"}}, 0x3F), false, ""},
      {"no path", "WIDE2-1", Frame({}) + "padding", false, ""},
      {"cut short", "WIDE2-1", Frame({{"A"}, {"B"}, {"WIDE2-2"}}).substr(0, 30), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string frame = c.frame;
    // The third argument is the call to put in, the fourth the one to be replaced, the fifth this
    // station's own. All are strings, so swapping two of them would compile without complaint.
    EXPECT_EQ(digi.SwitchDigi(&link, true, c.newCall, "WIDE2-2", "DIGI", frame), c.ok);
    EXPECT_EQ(frame, c.ok ? c.result : c.frame);
  }
  EXPECT_TRUE(trace.Has("{L2DIGI} <SwitchDigi> Added (DIGI)"));
  EXPECT_TRUE(trace.Has("{L2DIGI} <SwitchDigi> Added (WIDE2-1)"));
}

TEST_F(Digi, XDigiReplacesTheFirstMatchKeepingItsMarks) {
  // An exchange in place: the frame keeps its length, and the new call takes over both the
  // repeated mark and the end mark of the old one. Unlike AddDigi, which acts on every match, this
  // stops after the first, and a path without a match is a failure.
  const struct Case {
    const char* what;
    std::string newCall;
    std::string frame;
    bool ok;
    std::string result;
  } cases[] = {
      {"repeated last hop", "NEW-3", Frame({{"A", true}, {"OLD", true}}), true,
       Frame({{"A", true}, {"NEW-3", true}})},
      {"first of two", "NEW-3", Frame({{"OLD"}, {"OLD"}}), true, Frame({{"NEW-3"}, {"OLD"}})},
      {"third of three", "NEW-3", Frame({{"A", true}, {"B"}, {"OLD"}}), true,
       Frame({{"A", true}, {"B"}, {"NEW-3"}})},
      {"no match", "NEW-3", Frame({{"A"}, {"B"}}), false, ""},
      {"no new call", "", Frame({{"OLD"}}), false, ""},
      {"no path", "NEW-3", Frame({}) + "padding", false, ""},
      {"cut short", "NEW-3", Frame({{"A"}, {"B"}, {"OLD"}}).substr(0, 30), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string frame = c.frame;
    EXPECT_EQ(digi.XDigi(&link, "OLD", c.newCall, frame), c.ok);
    EXPECT_EQ(frame, c.ok ? c.result : c.frame);
  }
}

TEST_F(Digi, NumDigiCountsUpToTheEndMarkWithoutLimit) {
  // Marks alternate from hop to hop, so a count that took in only repeated or only open hops would
  // come out wrong.
  const auto hops = [](int n) {
    std::vector<Hop> out;
    for (int i = 0; i < n; ++i) out.push_back({"D" + std::to_string(i), i % 2 == 0});
    return out;
  };
  EXPECT_EQ(digi.NumDigi(Frame({}) + "padding"), 0);
  EXPECT_EQ(digi.NumDigi(Frame(hops(1))), 1);
  EXPECT_EQ(digi.NumDigi(Frame(hops(3))), 3);
  EXPECT_EQ(digi.NumDigi(Frame(hops(8))), 8);
  // Ten hops are more than Post accepts, yet they are counted in full. A caller that needs the
  // limit of eight has to check for it.
  EXPECT_EQ(digi.NumDigi(Frame(hops(10))), 10);
  // At 30 bytes two hops are whole and the third has one byte. The whole ones are still counted,
  // so a result above zero does not prove that the path is complete.
  EXPECT_EQ(digi.NumDigi(Frame(hops(3)).substr(0, 30)), 2);
  digi.SetActive(false);
  EXPECT_EQ(digi.NumDigi(Frame(hops(3))), 0);
}

TEST_F(Digi, GetMyDigiCutsTheHeaderAtThisStation) {
  // The header runs from the KISS byte through this station's address, marked as repeated.
  // Expected values are cut from a shorter frame whose last hop is DIGI, so the end mark sits on
  // DIGI too. The offset is the position, counted from 1, of the last address looked at: with four
  // hops the last starts at index 15 + 21 = 36, giving 37. Without a path it is 16, just behind
  // the source.
  const struct Case {
    const char* what;
    std::string frame;
    std::string header;
    std::string path;
    std::uint32_t offset;
  } cases[] = {
      {"in the middle", Frame({{"A", true}, {"DIGI"}, {"B"}, {"C"}}),
       Frame({{"A", true}, {"DIGI", true}}).substr(0, 29), "B,C", 37},
      {"first", Frame({{"DIGI"}, {"B"}}), Frame({{"DIGI", true}}).substr(0, 22), "B", 23},
      {"absent", Frame({{"A"}, {"B"}}), Frame({{"A"}, {"B"}}).substr(0, 29), "", 23},
      {"cut short", Frame({{"DIGI"}, {"B"}, {"C"}}).substr(0, 30), "", "B", 23},
      {"no path", Frame({}) + "padding", "", "", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint32_t offset = 0;
    // Starts as "x" to show that path is reset even if nothing is found. In the case cut short the
    // header is empty while path already holds B, so an empty header does not imply an empty path.
    std::string path = "x";
    EXPECT_EQ(digi.GetMyDigi(&link, "DIGI", c.frame, offset, path), c.header);
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(offset, c.offset);
  }
}

TEST_F(Digi, DigiVIASplitsThePathAtThisStation) {
  // Hops before this station go to up, hops behind it to down, and the station itself to neither.
  // If it is absent, the whole path counts as up. With three hops the last address starts at index
  // 29, hence the offset 30.
  const struct Case {
    const char* what;
    std::string frame;
    std::string down, up;
    std::uint32_t offset;  // of the last address looked at, counted from 1
  } cases[] = {
      {"in the middle", Frame({{"A", true}, {"DIGI"}, {"B"}, {"C"}}), "B,C", "A", 37},
      {"absent", Frame({{"A"}, {"B"}, {"C"}}), "", "A,B,C", 30},
      {"last", Frame({{"A"}, {"DIGI"}}), "", "A", 23},
      {"cut short", Frame({{"A"}, {"DIGI"}, {"B"}}).substr(0, 30), "", "A", 23},
      {"no path", Frame({}) + "padding", "", "", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint32_t offset = 0;
    std::string down = "x", up = "x";
    // There is no return value to check; the outcome shows only in offset, down and up, with down
    // passed before up.
    digi.DigiVIA(&link, "DIGI", c.frame, offset, down, up);
    EXPECT_EQ(down, c.down);
    EXPECT_EQ(up, c.up);
    EXPECT_EQ(offset, c.offset);
  }
}

TEST_F(Digi, OperationsWithoutALinkFailTheirOwnWay) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  // The one open hop is the call that the operations below look for, so with a link they would
  // find their match. What makes them fail is the null link alone.
  const std::string frame = Frame({{"DIGI"}});
  std::string s1, s2, data = frame;
  std::uint32_t offset = 0;
  // Holds the call as a function so that the loop can clear the trace first and then tie the
  // logged line to that one operation.
  const struct Case {
    std::function<void()> call;
    std::string line;
  } cases[] = {
      {[&] { digi.Post(nullptr, 1, frame); }, "{L2DIGI} Exception on Post Module"},
      {[&] { EXPECT_FALSE(digi.DigiPath(nullptr, frame, s1, s2)); },
       "{L2DIGI} Exception on DigiPath Module"},
      {[&] { EXPECT_FALSE(digi.MarkDigi(nullptr, data, "DIGI")); },
       "{L2DIGI} Exception on MarkDigi Module"},
      {[&] { EXPECT_FALSE(digi.AddDigi(nullptr, false, "DIGI", "ME", data)); },
       "{L2DIGI} Exception on AddDigi Module"},
      {[&] { EXPECT_FALSE(digi.SwitchDigi(nullptr, false, "N", "DIGI", "ME", data)); },
       "{L2DIGI} Exception on SwitchDigi Module"},
      {[&] { EXPECT_FALSE(digi.XDigi(nullptr, "DIGI", "ME", data)); },
       "{L2DIGI} Exception on XDigi Module"},
      {[&] { EXPECT_EQ(digi.GetMyDigi(nullptr, "DIGI", frame, offset, s1), ""); },
       "{L2DIGI} Exception on GetMyDigi Module"},
      {[&] { digi.DigiVIA(nullptr, "DIGI", frame, offset, s1, s2); },
       "{L2DIGI} Exception on GetMyDigi Module"},
      {[&] { digi.Send(&digi, nullptr, 1, "A", "B", "DIGI", frame); },
       "{L2DIGI} Exception on Send Module"},
  };
  Record();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    trace.Clear();
    c.call();
    EXPECT_TRUE(trace.Has(c.line));
  }
  // Checked once after all calls: the operations that change a frame shared data, and none of them
  // may have altered it without a link.
  EXPECT_EQ(data, frame);
  EXPECT_TRUE(events.empty());
}

// What each operation writes to the trace, in order, and at which level.
TEST_F(Digi, EachOperationTracesItsStepsAtTheirLevels) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  // Stands for the frame dumps, which are expected at level 5 without spelling out their contents.
  const std::string dump = "<dump>";
  // Each line is paired with the level it is logged at. The calls build their frames anew and put
  // back what they change on digi, so a call can be run again at another level.
  const struct Case {
    const char* what;
    std::function<void()> call;
    std::vector<TracedLine> lines;
  } cases[] = {
      {"Post, third of three hops, dealt with",
       [&] {
         digi.OnDigi = [](TObject*, TL2*, std::uint32_t, const std::string&, const std::string&,
                          const std::string&, const std::string&,
                          std::uint32_t& code) { code = 1; };
         digi.Post(&link, 3, Frame({{"A", true}, {"B", true}, {"WIDE2-2"}}));
         // Removes the handler again, or it would stay in place for the cases that follow.
         digi.OnDigi = nullptr;
       },
       {{3, "{L2DIGI} KISS Post->Port (3) From(N0CALL-9) To(APRS)"},
        {5, dump},
        {4, "{L2DIGI} Frame Digipeater(A) L2XDigi(DIGI)"},
        {5, "{L2DIGI} Frame already digied by Digi(A)"},
        {4, "{L2DIGI} Frame Digipeater(B) L2XDigi(DIGI)"},
        {5, "{L2DIGI} Frame already digied by Digi(B)"},
        {4, "{L2DIGI} Frame Digipeater(WIDE2-2) L2XDigi(DIGI)"},
        {2, "L2DIGI Frame processing complete for Digi(WIDE2-2)"}}},
      {"Send, active and not",
       [&] {
         const std::string frame = Marked(Frame({{"DIGI"}}), 0);
         digi.Send(&digi, &link, 2, "N0CALL-9", "APRS", "DIGI", frame);
         digi.SetActive(false);
         digi.Send(&digi, &link, 2, "N0CALL-9", "APRS", "DIGI", frame);
         // Restores the active state for the next cases. That writes the activation line expected
         // last, whereas switching off adds no line to the list.
         digi.SetActive(true);
       },
       {{4, "{L2DIGI} <Send> Frame Port(2) From(N0CALL-9) To(APRS) Digi(DIGI) L2(" +
                link.CallSign() + ")"},
        {5, dump},
        {2,
         "{L2DIGI} Digipeater object not active discarded Port(2) From(N0CALL-9) To(APRS) "
         "Size(31)"},
        {2, "{L2Digi} L2 Digi activated as DIGI"}}},
      {"DigiPath, all repeated",
       [&] {
         std::string digied, next;
         digi.DigiPath(&link, Frame({{"A", true}, {"DIGI", true}}), digied, next);
       },
       {{4, "{L2DIGI} <DigiPath>"},
        {5, dump},
        {5, "{L2DIGI} Last Call of the Frame, Complete the frame"},
        {4, "{L2DIGI} Completed the frame without a NEXT digi"}}},
      {"MarkDigi, second hop",
       [&] {
         std::string frame = Frame({{"A", true}, {"DIGI"}});
         digi.MarkDigi(&link, frame, "DIGI");
       },
       {{3, "{L2DIGI} <MarkDigi>"},
        {5, dump},
        {3, "{L2DIGI} DigiPath(A) Already Marked as DIGIED"},
        {3, "{L2DIGI} DigiPath(DIGI) <-> To Mark(DIGI)"},
        {3, "{L2DIGI} CallSign(DIGI) Marked as HAS BEEN DIGIED BY on Path"}}},
      {"AddDigi, last hop",
       [&] {
         // The offset in the expected lines counts from 1: two hops end at 29 bytes, so the rest
         // of the old frame, beginning with the control byte, starts at 30 of 38.
         std::string frame = Frame({{"A", true}, {"WIDE1-1"}});
         digi.AddDigi(&link, true, "WIDE1-1", "DIGI", frame);
       },
       {{4, "{L2DIGI} <AddDigi> Adding Call(DIGI) and pushing Call(WIDE1-1)"},
        {5, dump},
        {4, "{L2DIGI} <AddDigi> Added (DIGI)"},
        {5, "{L2DIGI} Last Call of the Frame, Complete the frame"},
        {4, "{L2DIGI} <AddDigi> Completing the frame from offset N(30) total Old Frame Length(38)"},
        {5, dump},
        {4, "{L2DIGI} Completed the APRS Digi SwitchOver"},
        {5, dump}}},
      {"SwitchDigi, not UI",
       [&] {
         // The trace shows the new path being put together before the control byte is judged, with
         // the UI refusal as its last line. The work therefore has to be done on a copy, or the
         // refused frame would come back changed.
         std::string frame = Frame({{"WIDE2-2"}}, 0x00);
         digi.SwitchDigi(&link, true, "WIDE2-1", "WIDE2-2", "DIGI", frame);
       },
       {{3, "{L2DIGI} <SwitchDigi> Adding Call(DIGI) and pushing Call(WIDE2-2)"},
        {5, dump},
        {4, "{L2DIGI} <SwitchDigi> Added (DIGI)"},
        {4, "{L2DIGI} <SwitchDigi> Added (WIDE2-1)"},
        {5, "{L2DIGI} Last Call of the Frame, Complete the frame"},
        {4,
         "{L2DIGI} <SwitchDigi> Completing the frame from offset N(23) total Old Frame "
         "Length(31)"},
        {5, dump},
        {4, "{L2DIGI} Only <UI> Frames allowed"}}},
      {"XDigi",
       [&] {
         std::string frame = Frame({{"A"}, {"OLD"}});
         digi.XDigi(&link, "OLD", "NEW-3", frame);
       },
       {{3, "{L2DIGI} <XDigi> Switching Call(OLD) by Call(NEW-3)"},
        {5, dump},
        {4, "{L2DIGI} Buffer after XDigi"},
        {5, dump}}},
      {"NumDigi, whole and cut short",
       [&] {
         digi.NumDigi(Frame({{"A"}, {"B"}}));
         digi.NumDigi(Frame({{"A"}, {"B"}, {"C"}}).substr(0, 30));
       },
       {{5, "{L2DIGI} Last Call of the Frame, Complete the frame"},
        {4, "{L2DIGI} Frame Processed Completed without processing"}}},
      {"GetMyDigi",
       [&] {
         std::uint32_t offset = 0;
         std::string path;
         digi.GetMyDigi(&link, "DIGI", Frame({{"A"}, {"DIGI"}, {"B"}}), offset, path);
       },
       {{4, "{L2DIGI} <GetMyDigi> Trying to Get header till my digi(DIGI)"},
        {5, dump},
        {3, "{L2Digi} <GetMyDigi> Digi Recovered(A)"},
        {3, "{L2Digi} <GetMyDigi> Digi Recovered(DIGI)"},
        {3, "{L2Digi} <GetMyDigi> My Digi(DIGI)"},
        {3, "{L2Digi} <GetMyDigi> Digi Recovered(B)"},
        {3, "{L2Digi} <GetMyDigi> Stored on Path(B)"},
        {4, "{L2DIGI} Last Call of the Frame, Complete the frame"}}},
      {"DigiVIA",
       [&] {
         std::uint32_t offset = 0;
         std::string down, up;
         digi.DigiVIA(&link, "DIGI", Frame({{"A"}, {"DIGI"}, {"B"}}), offset, down, up);
       },
       {{4, "{L2DIGI} <DigiVIA> Trying to Get header till my digi(DIGI)"},
        {5, dump},
        {3, "{L2Digi} <DigiVIA> Digi Recovered(A)"},
        {3, "{L2Digi} <DigiVIA> Stored on PathUp(A)"},
        {3, "{L2Digi} <DigiVIA> Digi Recovered(DIGI)"},
        {3, "{L2Digi} <DigiVIA> My Digi(DIGI)"},
        {3, "{L2Digi} <DigiVIA> Digi Recovered(B)"},
        {3, "{L2Digi} <DigiVIA> Stored on PathDown(B)"},
        {3, "{L2Digi} <DigiVIA> Stored Downstream PathDown(B) PathUp(A)"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectTrace(
        trace,
        [&](std::int32_t level) {
          // Attaches again with the level under test, so that the object traces at that level
          // before the operation runs.
          trace.Attach(digi, level);
          c.call();
        },
        c.lines);
  }
}

TEST_F(Digi, PublishedPropertiesInOrderWithTheirDefaults) {
  TL2Digi fresh;
  EXPECT_EQ(fresh.DEBUG, "YES");
  fresh.DEBUG = "NOT";  // or its destruction would be logged to L2Digi.LOG here
  // Compares the complete list, so adding, renaming or moving a published property fails here.
  EXPECT_EQ(PropertyNames(fresh),
            (std::vector<std::string>{"DEBUG", "TRACE", "Active", "CallSign", "LogFileName",
                                      "Brutus", "TimeOut", "KeepAlive", "OnDigi", "OnSmartSend"}));
  EXPECT_EQ(GetPropValue(fresh, "TRACE"), "1");
  EXPECT_EQ(GetPropValue(fresh, "LogFileName"), "L2Digi.LOG");
  EXPECT_EQ(GetPropValue(fresh, "Active"), "False");
  EXPECT_EQ(GetPropValue(fresh, "CallSign"), "");
  EXPECT_EQ(GetPropValue(fresh, "TimeOut"), "20000");
  EXPECT_EQ(GetPropValue(fresh, "KeepAlive"), "5");
  // The property latches: once it has been set to True, writing False does not take it back.
  SetPropValue(fresh, "Brutus", "True");
  SetPropValue(fresh, "Brutus", "False");
  EXPECT_TRUE(fresh.Brutus());
}

}  // namespace
}  // namespace ravelin::test
