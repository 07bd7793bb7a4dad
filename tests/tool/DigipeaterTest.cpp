// The digipeater's pure pieces: the duplicate window, WIDEn-N hops and port routes.
#include "station/Digipeater.h"

#include <gtest/gtest.h>

#include "station/Cli.h"

namespace ravelin::station {
namespace {

using namespace std::chrono_literals;

TEST(StationDigipeater, DuplicateWindowIsPerPortAndExpires) {
  DuplicateFilter dupes(30s);
  const DuplicateFilter::Clock::time_point t0{};
  EXPECT_FALSE(dupes.Seen(1, "A>B hi", t0));
  // This hit does not extend the window: the time runs from the first sighting at t0, otherwise
  // the call at 30s would still find the entry one second old.
  EXPECT_TRUE(dupes.Seen(1, "A>B hi", t0 + 29s));
  EXPECT_FALSE(dupes.Seen(2, "A>B hi", t0 + 29s));  // another port
  EXPECT_FALSE(dupes.Seen(1, "A>B ho", t0 + 29s));
  EXPECT_FALSE(dupes.Seen(1, "A>B hi", t0 + 30s));  // the window has passed: sent again
  // The miss at 30s recorded the text anew, so a fresh window is running.
  EXPECT_TRUE(dupes.Seen(1, "A>B hi", t0 + 31s));

  // A window of zero turns the filter off, even for the same text at the same instant.
  DuplicateFilter off(0s);
  EXPECT_FALSE(off.Seen(1, "x", t0));
  EXPECT_FALSE(off.Seen(1, "x", t0));

  // Bounded: the oldest entries make room.
  DuplicateFilter many(30s);
  // The bound is inclusive, so one entry more than the limit goes in and pushes out "0".
  for (std::size_t i = 0; i <= DuplicateFilter::kMaxEntries; ++i)
    EXPECT_FALSE(many.Seen(1, std::to_string(i), t0));
  EXPECT_FALSE(many.Seen(1, "0", t0));
  EXPECT_TRUE(many.Seen(1, std::to_string(DuplicateFilter::kMaxEntries), t0));
}

TEST(StationDigipeater, WideHopsAndRoutes) {
  EXPECT_EQ(WideHop("WIDE2-2"), (std::pair{2, 2}));
  EXPECT_EQ(WideHop("WIDE7-1"), (std::pair{7, 1}));
  EXPECT_EQ(WideHop("WIDE2"), (std::pair{2, 0}));
  for (const char* hop : {"WIDE", "WIDE0-1", "WIDE8-1", "WIDE2-8", "WIDE2-", "WIDE12-1", "RELAY",
                          "TRACE2-2", "WIDE2-10"})
    EXPECT_FALSE(WideHop(hop)) << hop;

  // A repeated pair collapses into one route.
  EXPECT_EQ(ParseRoutes("1:2,2:1,1:2"),
            (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 2}, {2, 1}}));
  // Ports 0 and 17 fall outside the accepted range, and a lone separator is an error, not an empty
  // list.
  for (const char* bad : {"1", "1:", "0:1", "1:17", "a:b", ","})
    EXPECT_THROW(ParseRoutes(bad), UsageError) << bad;
}

}  // namespace
}  // namespace ravelin::station
