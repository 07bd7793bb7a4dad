// The digipeater's rules on top of the library's path operations: which hops this station
// repeats for (its own call, aliases, WIDEn-N), how it rewrites the path, which port repeats to
// which, and the duplicate check. Shared by digi and station.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "station/Format.h"
#include "station/Frames.h"

namespace ravelin {
class TL2Digi;
}

namespace ravelin::station {

class Station;

// The digipeater's own call is the component's DigiCall.
struct DigiRules {
  std::vector<std::string> Aliases;  // replaced by the own call, marked as repeated
  bool Wide = true;                  // WIDEn-N, as APRS digipeaters do it
  // Ports (from, to) a frame heard on the first goes out on; empty: every port to itself.
  std::vector<std::pair<std::int32_t, std::int32_t>> Routes;
  std::chrono::seconds DupeWindow{30};
  bool Cache = false;  // repeats go through the library's repeat cache (its Brutus mode)
};

// "FROM:TO,FROM:TO" into routes; throws UsageError.
std::vector<std::pair<std::int32_t, std::int32_t>> ParseRoutes(const std::string& Text);

// n and N of a "WIDEn-N" hop (n from 1 to 7, N from 0 to 7); none for anything else.
std::optional<std::pair<int, int>> WideHop(const std::string& Hop);

// What was sent on each port lately, so that nothing goes out twice on a port within the window.
// At most kMaxEntries are kept: the oldest go first.
class DuplicateFilter {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kMaxEntries = 4096;

  explicit DuplicateFilter(Clock::duration Window) : FWindow(Window) {}
  // True when Key was sent on Port within the window before Now; otherwise records it as sent at
  // Now and returns false. A zero window records nothing.
  bool Seen(std::int32_t Port, const std::string& Key, Clock::time_point Now);

 private:
  using Entry = std::pair<std::int32_t, std::string>;
  Clock::duration FWindow;
  std::deque<std::pair<Clock::time_point, Entry>> FOrder;
  std::set<Entry> FKeys;
};

// Takes the frames the component's digipeater object offers and repeats those the rules allow,
// printing one line per transmission (also the cache's, as its timer sends them).
class Digipeater {
 public:
  Digipeater(Station& AStation, DigiRules ARules);
  ~Digipeater();
  Digipeater(const Digipeater&) = delete;
  Digipeater& operator=(const Digipeater&) = delete;

  // Hands every raw frame to the component's digipeater while its Digi is on, and takes what it
  // offers. Configure: turn raw frames, Digi and the cache (Rules.Cache) on; a form file sets
  // them itself.
  void Attach(bool Configure);
  // The ports the digipeater sends on, of those the engine has.
  bool SendsOn(std::int32_t Port) const;

 private:
  void Offered(std::int32_t Port, const std::string& From, const std::string& To,
               const std::string& Hop, const std::string& Marked);
  // The frame to send for Hop, rewritten; empty when this station does not repeat for it.
  std::string Rewrite(const std::string& Hop, const std::string& Marked);
  void Sent(std::int32_t Port, std::int32_t HeardOn, const std::string& Frame);

  Station& S;
  DigiRules Rules;
  DuplicateFilter Dupes;
  RawFrames Decoder;
  std::string FHeard;  // the raw frame being offered, as it was heard
};

}  // namespace ravelin::station
