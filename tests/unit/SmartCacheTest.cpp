// The digipeater's repeat cache, in virtual time: what each tick of the cache timer sends, how
// entries expire and supersede one another, and what outlives what.
#include <gtest/gtest.h>

#include <memory>

#include "FrameBuilder.h"
#include "LinkFixture.h"
#include "ravelin/L2Digi.h"

namespace ravelin::test {
namespace {

// One period of the cache timer. The tests advance the loop's clock by it instead of waiting.
constexpr auto kTimeOut = 1000ms;

// Uses "from>to" as the payload, by which Tick() recognises the frame. Tick() reads the last three
// bytes, so tests that compare its labels need callsigns of one letter.
std::string Between(const std::string& from, const std::string& to) {
  return BuildKissFrame(to, from, {{"DIGI", true}}, 0x03, 0xF0, from + ">" + to);
}

class SmartCache : public LinkFixture {
 protected:
  SmartCache() {
    trace.Attach(digi);
    // TimeOut and Brutus must be set before SetActive: activation creates the cache timer if
    // Brutus is on, and gives it the TimeOut of that moment.
    digi.TimeOut = static_cast<std::uint32_t>(kTimeOut.count());
    digi.SetBrutus(true);
    digi.SetActive(true);
  }
  void SetUp() override {
    Connect();
    engine.ClearReceived();
  }

  void Cache(std::uint32_t portFrom, const std::string& from, std::uint32_t portTo,
             const std::string& to, TL2* through = nullptr) {
    // Without a link of its own, the frame is cached for the fixture's link.
    digi.SmartDigi(portFrom, from, portTo, to, Between(from, to), through ? through : &link);
  }
  // Advances to the next tick and returns the payloads of the frames it sent.
  std::vector<std::string> Tick(std::chrono::milliseconds step = kTimeOut) {
    // Remembers how many frames were there, so that just the ones sent by this tick are returned.
    const std::size_t before = engine.Received().size();
    loop.Advance(step);
    // Advance() fires the timer; the frames written then still need the loop to run before the
    // engine has them.
    loop.RunFor(20ms);
    std::vector<std::string> sent;
    for (std::size_t i = before; i < engine.Received().size(); ++i) {
      const EngineFrame& f = engine.Received()[i];
      EXPECT_EQ(f.Kind, 'K');
      // Turns the wire port back into the number used when caching: port 1 in the frame reads
      // "A>B@2".
      sent.push_back(f.Data.substr(f.Data.size() - 3) + "@" + std::to_string(f.Port + 1));
    }
    return sent;
  }
  // Shows the list from its head as "from>to:count", where the count is the number of sends the
  // entry has left.
  std::vector<std::string> Entries() const {
    std::vector<std::string> out;
    for (const TSmart* e = digi.SmartList(); e != nullptr; e = e->Next.get())
      out.push_back(e->szFrom + ">" + e->szTo + ":" + std::to_string(e->dwCount));
    return out;
  }
  using Sent = std::vector<std::string>;

  // Declared before digi and so destroyed after it, because the digipeater still logs while it is
  // being destroyed.
  TempLog trace;
  TL2Digi digi;
};

TEST_F(SmartCache, AnEntryIsSentOnKeepAliveTicksThenRemoved) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  Cache(1, "A", 2, "B");
  EXPECT_TRUE(engine.Received().empty()) << "caching sends nothing by itself";
  // KeepAlive is 5 by default. The fifth tick sends the frame, brings the count to 0 and removes
  // the entry at once, not on a sixth tick.
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(Tick(), Sent{"A>B@2"}) << "tick " << i;
  EXPECT_TRUE(Entries().empty());
  EXPECT_TRUE(trace.Has("{LL} Dlte Success (First, unique)"));
  EXPECT_EQ(Tick(), Sent{});
}

TEST_F(SmartCache, KeepAliveZeroIsRemovedUnsent) {
  digi.KeepAlive = 0;
  Cache(1, "A", 2, "B");
  // The count starts at 0, so the tick finds the entry expired before it could send it.
  EXPECT_EQ(Tick(), Sent{});
  EXPECT_TRUE(Entries().empty());
}

TEST_F(SmartCache, TheOtherStationsAnswerSupersedesTheCachedFrame) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  Cache(1, "A", 2, "B");
  EXPECT_EQ(Tick(), Sent{"A>B@2"});
  Cache(2, "B", 1, "A");
  // The answer does not unlink the older entry, it sets its count to 0. The next tick removes it
  // unsent, sends the answer and takes that from 5 to 4.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"A>B:0", "B>A:5"}));
  EXPECT_EQ(Tick(), Sent{"B>A@1"});
  EXPECT_EQ(Entries(), std::vector<std::string>{"B>A:4"});
  EXPECT_TRUE(trace.Has("{LL} Dlte Success (First, not unique)"));
  // The same pair the other way round on the same ports, and a pair that only shares stations.
  Cache(2, "B", 1, "A");
  // Coming from port 3, this one does not supersede the frame from port 2. The older B>A from port
  // 2 has just been replaced, so two of three entries are sent; their labels look alike because
  // they do not show the port of origin.
  Cache(3, "B", 1, "A");
  EXPECT_EQ(Tick(), (Sent{"B>A@1", "B>A@1"}));
}

TEST_F(SmartCache, OnlyTheNewestOfSeveralFramesInOnePeriodIsSent) {
  Cache(1, "A", 2, "B");
  Cache(2, "B", 1, "A");
  Cache(1, "A", 2, "B");
  // Each frame sets the one before it to 0, whichever way round the pair is, so just the third has
  // a count left.
  EXPECT_EQ(Tick(), Sent{"A>B@2"});
  EXPECT_EQ(Entries(), std::vector<std::string>{"A>B:4"});
}

TEST_F(SmartCache, AFullCacheRefusesNewFramesUntilEntriesExpire) {
  digi.TRACE = 1;  // each caching scans the list, line by line at level 5
  // With a single send for each entry, one tick is enough to empty the whole cache.
  digi.KeepAlive = 1;
  // Runs one past the limit: A0 to A1023 fill the 1024 places and A1024 is refused. The sender
  // names differ so that no entry supersedes another.
  for (std::size_t i = 0; i <= TL2Digi::kMaxCached; ++i) Cache(1, "A" + std::to_string(i), 1, "B");
  EXPECT_EQ(Entries().size(), TL2Digi::kMaxCached);
  EXPECT_EQ(Entries().back(), "A1023>B:1") << "the newest one was refused";
  // Checked by condition instead of skipping the test, so that the limit itself is tested without
  // logging too.
  if (kLoggingBuilt) {
    EXPECT_TRUE(trace.Has("{SMART} ERROR Cache full (1024 frames), frame not cached"));
  }
  EXPECT_EQ(Tick().size(), TL2Digi::kMaxCached);
  Cache(1, "C", 1, "D");
  EXPECT_EQ(Entries(), std::vector<std::string>{"C>D:1"});
}

TEST_F(SmartCache, AMiddleEntryExpiringLeavesTheOthersInOrder) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  // The count is taken from KeepAlive when a frame is cached, so changing it between the calls
  // gives 3, 1 and 3. After one tick C>D is at 0 and leaves from between the other two.
  digi.KeepAlive = 3;
  Cache(1, "A", 2, "B");
  digi.KeepAlive = 1;
  Cache(1, "C", 2, "D");
  digi.KeepAlive = 3;
  Cache(1, "E", 2, "F");
  EXPECT_EQ(Tick(), (Sent{"A>B@2", "C>D@2", "E>F@2"}));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"A>B:2", "E>F:2"}));
  EXPECT_TRUE(trace.Has("{LL} Dlte Success (not First)"));
  EXPECT_EQ(Tick(), (Sent{"A>B@2", "E>F@2"}));
}

TEST_F(SmartCache, TheNextPeriodTakesTheTimeOutAsItIsAtTheTick) {
  Cache(1, "A", 2, "B");
  EXPECT_EQ(Tick(), Sent{"A>B@2"});
  digi.TimeOut = 3000;
  EXPECT_EQ(Tick(), Sent{"A>B@2"}) << "the period under way keeps its length";
  // The tick before took over 3000 ms. This step reaches 1000 of them, and the next one adds the
  // missing 2000.
  EXPECT_EQ(Tick(), Sent{});
  EXPECT_EQ(Tick(2000ms), Sent{"A>B@2"});
}

TEST_F(SmartCache, CachedFramesKeepGoingAfterDeactivationButNoNewOnesAreTaken) {
  Cache(1, "A", 2, "B");
  digi.SetActive(false);
  Cache(1, "C", 2, "D");
  EXPECT_EQ(Tick(), Sent{"A>B@2"});
}

TEST_F(SmartCache, BrutusStaysOnAndTheTimerExistsOnlyIfItWasOnAtActivation) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  // Once on, Brutus mode cannot be switched off again.
  digi.SetBrutus(false);
  EXPECT_TRUE(digi.Brutus());
  const TTimer* timer = digi.SmartTimer();
  digi.SetActive(true);
  EXPECT_EQ(digi.SmartTimer(), timer) << "at most one cache timer";

  // Activated without Brutus, so it has no cache timer and does not take the frame.
  TL2Digi plain;
  trace.Attach(plain);
  plain.SetActive(true);
  EXPECT_EQ(plain.SmartTimer(), nullptr);
  plain.SmartDigi(1, "A", 2, "B", Between("A", "B"), &link);
  EXPECT_EQ(plain.SmartList(), nullptr) << "nothing would ever send or free it";
  EXPECT_TRUE(trace.Has("{SMART} ERROR Cache timer not running, frame not cached"));
}

// Each activation gives the cache timer the TimeOut of the moment, also one that was left without
// a period (TimeOut 0 at activation or at a tick) and would never tick again.
TEST_F(SmartCache, EachActivationGivesTheCacheTimerTheTimeOutOfTheMoment) {
  const struct {
    const char* what;
    // Puts the cache into the state from which it is activated again.
    std::function<void(TL2Digi&)> before;
  } rows[] = {
      {"activated with another TimeOut", [](TL2Digi& d) { d.SetActive(true); }},
      {"activated with TimeOut 0",
       [](TL2Digi& d) {
         d.TimeOut = 0;
         d.SetActive(true);
       }},
      {"TimeOut 0 taken at a tick",
       [&](TL2Digi& d) {
         d.SetActive(true);
         d.TimeOut = 0;
         // Fires the tick that reads the TimeOut of 0 and leaves the timer without a period.
         loop.Advance(kTimeOut);
       }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    TL2Digi cache;
    cache.TimeOut = static_cast<std::uint32_t>(kTimeOut.count());
    cache.SetBrutus(true);
    r.before(cache);
    cache.SetActive(false);
    cache.TimeOut = static_cast<std::uint32_t>(3 * kTimeOut.count());
    cache.SetActive(true);
    cache.SmartDigi(1, "A", 2, "B", Between("A", "B"), &link);
    EXPECT_NE(cache.SmartList(), nullptr);
    // The new period is 3000 ms. Nothing is due after 1000, the frame goes out at 1000 + 2000, and
    // the same split the other way round, 2000 + 1000, shows that the following period has the
    // same length.
    EXPECT_EQ(Tick(), Sent{});
    EXPECT_EQ(Tick(2 * kTimeOut), Sent{"A>B@2"});
    EXPECT_EQ(Tick(2 * kTimeOut), Sent{});
    EXPECT_EQ(Tick(), Sent{"A>B@2"});
  }
}

// OnSmartSend hears of each frame a tick wrote, with its entry's ports and callsigns: not of an
// entry superseded unsent, nor of a write the link refused.
TEST_F(SmartCache, OnSmartSendHearsOfEachFrameATickWrote) {
  std::vector<std::string> heard;
  digi.OnSmartSend = [&](TObject* sender, TL2* through, std::uint32_t portFrom,
                         const std::string& from, std::uint32_t portTo, const std::string& to,
                         const std::string& data) {
    EXPECT_EQ(sender, &digi);
    EXPECT_EQ(through, &link);
    EXPECT_EQ(data, Between(from, to));
    heard.push_back(from + "@" + std::to_string(portFrom) + ">" + to + "@" +
                    std::to_string(portTo));
  };
  Cache(1, "A", 2, "B");
  Cache(1, "C", 2, "D");
  // Answers the first frame on the same ports, which sets A>B to 0; it is dropped unsent and must
  // not be reported.
  Cache(2, "B", 1, "A");
  EXPECT_EQ(Tick(), (Sent{"C>D@2", "B>A@1"}));
  EXPECT_EQ(heard, (std::vector<std::string>{"C@1>D@2", "B@2>A@1"}));
  heard.clear();
  // From here the link refuses the writes. The handler stays silent, but the counts still fall,
  // from 4 after the first tick to 3.
  link.SetActive(false);
  EXPECT_EQ(Tick(), Sent{});
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(Entries(), (std::vector<std::string>{"C>D:3", "B>A:3"})) << "counted all the same";
}

// A handler may tick again (a nested tick does nothing: the one under way sends the rest) or free
// the digipeater, whose frames still due then go with it.
TEST_F(SmartCache, AnOnSmartSendHandlerMayTickAgainOrFreeTheDigipeater) {
  // Held by pointer so that the handler can destroy the digipeater in the middle of its tick.
  auto owned = std::make_unique<TL2Digi>();
  owned->DEBUG = "NOT";
  owned->TimeOut = static_cast<std::uint32_t>(kTimeOut.count());
  owned->SetBrutus(true);
  owned->SetActive(true);
  // The three frames differ in their receiver, so none supersedes another and all are due in one
  // tick.
  for (const char* to : {"B", "C", "D"}) owned->SmartDigi(1, "A", 2, to, Between("A", to), &link);
  int fired = 0;
  owned->OnSmartSend = [&](TObject*, TL2*, std::uint32_t, const std::string&, std::uint32_t,
                           const std::string& to, const std::string&) {
    ++fired;
    if (to == "B") {
      // If this nested tick sent anything, C would be reported from inside it and the expected
      // counts would not hold.
      owned->SmartTimerTick(nullptr);
    } else {
      // The handler is a member of the object freed here, so its captures may be gone afterwards.
      // That is why fired is counted first and just the argument is used below.
      owned.reset();
      EXPECT_EQ(to, "C") << "the argument outlives the digipeater";
    }
  };
  // D is missing because its entry was freed with the digipeater before its turn.
  EXPECT_EQ(Tick(), (Sent{"A>B@2", "A>C@2"}));
  EXPECT_EQ(fired, 2);
  EXPECT_EQ(owned, nullptr);
}

// A cache's life in its trace: activation, a supersede, a tick that unlinks the head twice and an
// entry behind it, then destruction.
TEST_F(SmartCache, TracesEachStepAtItsLevel) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  digi.DEBUG = "NOT";  // its timer ticks too
  ExpectTrace(trace,
              [&](std::int32_t level) {
                // Local to the lambda, so that its destruction falls within the traced run and
                // gives the last line.
                TL2Digi cache;
                trace.Attach(cache, level);
                cache.CallSign = "DIGI";
                cache.TimeOut = static_cast<std::uint32_t>(kTimeOut.count());
                cache.SetBrutus(true);
                cache.SetActive(true);
                cache.SmartDigi(1, "A", 2, "B", Between("A", "B"), &link);
                // The counts are chosen for the tick below. A>B is superseded and leaves from the
                // head; B>A has 2 and stays after one send; C>D has 1 and leaves from behind B>A.
                cache.KeepAlive = 2;
                cache.SmartDigi(2, "B", 1, "A", Between("B", "A"), &link);
                cache.KeepAlive = 1;
                // Caching logs a scan line for each entry already in the list: none for the first
                // frame, one for the second, two for this one.
                cache.SmartDigi(1, "C", 2, "D", Between("C", "D"), &link);
                Tick();
              },
              {{2, "{L2Digi} L2 Digi Brutus Mode Activated"},
               {2, "{L2Digi} L2 Digi activated as DIGI"},
               {2, "{SMART} Caching Port(1) From(A) -> Port(2) To(B)"},
               {5, "{SMART} New Cached block Allocated"},
               {2, "{SMART} Caching Port(2) From(B) -> Port(1) To(A)"},
               {5, "{SMART} Scanning on the LL"},
               {5, "{SMART} Previous Cached block destroyed"},
               {5, "{SMART} New Cached block Allocated"},
               {2, "{SMART} Caching Port(1) From(C) -> Port(2) To(D)"},
               {5, "{SMART} Scanning on the LL"},
               {5, "{SMART} Scanning on the LL"},
               {5, "{SMART} New Cached block Allocated"},
               {4, "{SMART} Timer Kick Caching Start"},
               {4, "{SMART} Reviewing Cached Port(1) From(A) -> Port(2) To(B)"},
               {4, "{SMART} Cache Expired killing entry"},
               {5, "{LL} Dlte Success (First, not unique)"},
               {4, "{SMART} Reviewing Cached Port(2) From(B) -> Port(1) To(A)"},
               {2, "{SMART} Frame X-Digied from Cache"},
               {4, "{SMART} Reviewing Cached Port(1) From(C) -> Port(2) To(D)"},
               {2, "{SMART} Frame X-Digied from Cache"},
               {4, "{SMART} Cache Expired killing entry"},
               {5, "{LL} Dlte Success (not First)"},
               {1, "{L2Digi} AGW L2 Digi(DIGI) Object Destroyed"}});
}

TEST_F(SmartCache, ALinkDestroyedFirstIsNotReachedFromTheCache) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  auto other = std::make_unique<TL2>();
  Cache(1, "A", 2, "B", other.get());
  // The entry is still cached for this link. The tick has to notice that the link is gone instead
  // of using it.
  other.reset();
  EXPECT_EQ(Tick(), Sent{});
  EXPECT_TRUE(trace.Has("{SMART} ERROR Link of the cached frame is gone, not sent"));
  EXPECT_EQ(Entries(), std::vector<std::string>{"A>B:4"}) << "it still counts down";
}

TEST_F(SmartCache, DestroyingTheDigipeaterStopsItsTimerAndFreesItsEntries) {
  RAVELIN_SKIP_WITHOUT_LOGGING();
  // The fixture's own digipeater already has a timer running, so the test compares with this count
  // and not with zero.
  const std::size_t timersBefore = loop.PendingTimers();
  {
    TL2Digi owned;
    trace.Attach(owned, 1);
    owned.SetBrutus(true);
    owned.SetActive(true);
    // Stays below kMaxCached, so all 1000 frames are taken. They share the one timer counted
    // below.
    for (int i = 0; i < 1000; ++i)
      owned.SmartDigi(1, "A" + std::to_string(i), 2, "B", Between("A", "B"), &link);
    EXPECT_EQ(loop.PendingTimers(), timersBefore + 1);
  }
  EXPECT_EQ(loop.PendingTimers(), timersBefore);
  // The brackets are empty because no CallSign was set.
  EXPECT_TRUE(trace.Has("{L2Digi} AGW L2 Digi() Object Destroyed"));
}

}  // namespace
}  // namespace ravelin::test
