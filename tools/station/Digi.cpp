// ravelin digi: the digipeater.
#include "station/Commands.h"

#include <algorithm>

#include "station/Callsign.h"
#include "station/Digipeater.h"

namespace ravelin::station {

int RunDigi(Station& s) {
  const std::string my = CheckCallsign(s.Opts.Args[0], "MYCALL");
  DigiRules rules;
  if (!s.Opts.Aliases.empty())
    for (const auto& alias : SplitPath(s.Opts.Aliases))
      rules.Aliases.push_back(CheckCallsign(alias, "--alias"));
  if (!s.Opts.Routes.empty()) rules.Routes = ParseRoutes(s.Opts.Routes);
  rules.Wide = !s.Opts.NoWide;
  rules.DupeWindow = std::chrono::seconds(s.Opts.DupeSeconds);
  rules.Cache = s.Opts.Cache;
  if (!s.Opts.IdText.empty() && s.Opts.IdEverySeconds == 0)
    throw UsageError("--id-text needs --id-every");

  TAGWAPI& api = s.Api;
  api.SetCallSign(my);  // the digipeater call follows while Digi is still off
  Digipeater digi(s, rules);
  digi.Attach(true);
  if (s.Opts.IdEverySeconds > 0) {
    std::string text = s.Opts.IdText;
    if (text.empty()) {
      text = my + " digipeater";
      if (!rules.Aliases.empty()) text += ", aliases " + Join(rules.Aliases, " ");
    }
    ArmBeacon(
        s, my, "ID", {}, text, s.Opts.IdEverySeconds,
        [&digi](std::int32_t port) { return digi.SendsOn(port); }, nullptr);
  }
  s.ReconnectOnLoss();
  s.Start();
  for (const auto& [from, to] : rules.Routes)
    CheckEnginePort(s, "--repeat " + std::to_string(from) + ":" + std::to_string(to),
                    std::max(from, to));
  s.Status("digipeating as " + my +
           (rules.Aliases.empty() ? "" : " (aliases " + Join(rules.Aliases, ",") + ")") +
           (rules.Cache ? " with the repeat cache" : "") + "; Ctrl-C ends");
  s.RunToFinish();
  s.RoundTrip();
  s.Stop();
  return kExitOk;
}

}  // namespace ravelin::station
