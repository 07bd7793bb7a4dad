#include "station/Digipeater.h"

#include <algorithm>
#include <charconv>

#include "ravelin/AX25Frame.h"
#include "station/Commands.h"

namespace ravelin::station {

namespace {

std::int32_t RoutePort(const std::string& text, const std::string& route) {
  std::int32_t port = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (ec != std::errc() || end != text.data() + text.size() || port < 1 || port > 16)
    throw UsageError("--repeat: '" + route + "' is not FROM:TO with ports from 1 to 16");
  return port;
}

}  // namespace

std::vector<std::pair<std::int32_t, std::int32_t>> ParseRoutes(const std::string& Text) {
  std::vector<std::pair<std::int32_t, std::int32_t>> routes;
  for (const auto& route : SplitPath(Text)) {
    const std::size_t colon = route.find(':');
    if (colon == std::string::npos)
      throw UsageError("--repeat: '" + route + "' is not FROM:TO with ports from 1 to 16");
    const std::pair<std::int32_t, std::int32_t> r{RoutePort(route.substr(0, colon), route),
                                                  RoutePort(route.substr(colon + 1), route)};
    if (std::find(routes.begin(), routes.end(), r) == routes.end()) routes.push_back(r);
  }
  if (routes.empty()) throw UsageError("--repeat needs at least one FROM:TO");
  return routes;
}

std::optional<std::pair<int, int>> WideHop(const std::string& Hop) {
  if (Hop.size() < 5 || Hop.compare(0, 4, "WIDE") != 0 || Hop[4] < '1' || Hop[4] > '7')
    return std::nullopt;
  const int n = Hop[4] - '0';
  if (Hop.size() == 5) return std::pair{n, 0};
  if (Hop.size() != 7 || Hop[5] != '-' || Hop[6] < '1' || Hop[6] > '7') return std::nullopt;
  return std::pair{n, Hop[6] - '0'};
}

bool DuplicateFilter::Seen(std::int32_t Port, const std::string& Key, Clock::time_point Now) {
  if (FWindow <= Clock::duration::zero()) return false;
  while (!FOrder.empty() &&
         (Now - FOrder.front().first >= FWindow || FOrder.size() >= kMaxEntries)) {
    FKeys.erase(FOrder.front().second);
    FOrder.pop_front();
  }
  Entry entry{Port, Key};
  if (FKeys.count(entry) != 0) return true;
  FKeys.insert(entry);
  FOrder.emplace_back(Now, std::move(entry));
  return false;
}

Digipeater::Digipeater(Station& AStation, DigiRules ARules)
    : S(AStation), Rules(std::move(ARules)), Dupes(Rules.DupeWindow) {}

Digipeater::~Digipeater() {
  // The cache outlives this object and may send on.
  if (TL2Digi* digi = S.Api.L2Digi()) digi->OnSmartSend = nullptr;
}

void Digipeater::Attach(bool Configure) {
  TAGWAPI& api = S.Api;
  if (Configure) {
    api.SetKiss(true);
    api.Digi = true;
    if (Rules.Cache) api.L2Digi()->SetBrutus(true);
  }
  api.DigiAuto = false;
  api.OnRaw = [this](std::int32_t port, const std::string& frame) {
    if (!S.Api.Digi) return;
    FHeard = frame;
    S.Api.DigiPost(port, "", "", frame);
    FHeard.clear();
  };
  api.OnDigi = [this](std::int32_t port, const std::string& from, const std::string& to,
                      const std::string& hop,
                      const std::string& frame) { Offered(port, from, to, hop, frame); };
  // The cache's transmissions come later, from its timer.
  if (TL2Digi* digi = api.L2Digi())
    digi->OnSmartSend = [this](TObject*, TL2*, std::uint32_t portFrom, const std::string&,
                               std::uint32_t portTo, const std::string&, const std::string& frame) {
      Sent(static_cast<std::int32_t>(portTo), static_cast<std::int32_t>(portFrom), frame);
    };
}

bool Digipeater::SendsOn(std::int32_t Port) const {
  if (Rules.Routes.empty()) return true;
  return std::any_of(Rules.Routes.begin(), Rules.Routes.end(),
                     [&](const auto& route) { return route.second == Port; });
}

std::string Digipeater::Rewrite(const std::string& Hop, const std::string& Marked) {
  TL2Digi& digi = *S.Api.L2Digi();
  TL2* link = S.Api.L2();
  const std::string my = S.Api.DigiCall();
  std::string frame = Marked;
  if (Hop == my) return frame;
  if (std::find(Rules.Aliases.begin(), Rules.Aliases.end(), Hop) != Rules.Aliases.end())
    return digi.XDigi(link, Hop, my, frame) ? frame : std::string();
  const auto wide = WideHop(Hop);
  if (!Rules.Wide || !wide || wide->second == 0 || wide->second > wide->first) return {};
  AX25Frame decoded;
  if (!DecodeAX25(FHeard, false, decoded) || decoded.Control.Type != "UI") return {};
  const std::string base = "WIDE" + std::to_string(wide->first);
  const int left = wide->second - 1;
  const std::string next = left > 0 ? base + "-" + std::to_string(left) : base;
  if (static_cast<std::size_t>(digi.NumDigi(FHeard)) < AX25_MAX_DIGIS) {
    // MYCALL*, then the hop counted down; a hop counted down to 0 is used up, so it is marked.
    if (!digi.SwitchDigi(link, true, next, Hop, my, frame)) return {};
  } else {
    // A full path gets no further address: the hop is only counted down.
    frame = FHeard;
    if (!digi.XDigi(link, Hop, next, frame)) return {};
  }
  if (left == 0 && !digi.MarkDigi(link, frame, next)) return {};
  return frame;
}

void Digipeater::Offered(std::int32_t Port, const std::string& From, const std::string& To,
                         const std::string& Hop, const std::string& Marked) {
  const std::string frame = Rewrite(Hop, Marked);
  if (frame.empty()) return;
  AX25Frame decoded;
  const bool ui = DecodeAX25(frame, false, decoded) && decoded.Control.Type == "UI";
  // Only UI frames are checked: a session's retransmissions must get through.
  const std::string key = decoded.Source.Call + ">" + decoded.Dest.Call + '\0' + decoded.Info;
  for (std::int32_t out = 1; out <= 16; ++out) {
    const bool routed = Rules.Routes.empty()
                            ? out == Port
                            : std::find(Rules.Routes.begin(), Rules.Routes.end(),
                                        std::pair{Port, out}) != Rules.Routes.end();
    if (!routed) continue;
    if (ui && Dupes.Seen(out, key, DuplicateFilter::Clock::now())) {
      S.Status("not repeated on port " + std::to_string(out) + ", sent there within " +
               std::to_string(Rules.DupeWindow.count()) + " s: " + SafeText(decoded.Source.Call) +
               ">" + SafeText(decoded.Dest.Call));
      continue;
    }
    if (S.Api.L2Digi()->Brutus()) {
      S.Api.L2Digi()->SmartDigi(static_cast<std::uint32_t>(Port), From,
                                static_cast<std::uint32_t>(out), To, frame, S.Api.L2());
    } else if (S.Api.SendRaw(out, frame)) {
      Sent(out, Port, frame);
    }
  }
}

void Digipeater::Sent(std::int32_t Port, std::int32_t HeardOn, const std::string& Frame) {
  FrameView view = Decoder.Decode(Port, Frame);
  view.Direction = "sent";
  PrintLine(S.Io.Out, MonitorLine(StampText(S.Io.Now(), S.Opts.Utc), view) +
                          (HeardOn != Port ? " (heard on port " + std::to_string(HeardOn) + ")"
                                           : std::string()));
}

}  // namespace ravelin::station
