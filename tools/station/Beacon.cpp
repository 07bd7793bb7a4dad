// ravelin beacon: UI beacons on every port, on a timer.
#include "station/Commands.h"

#include "station/Callsign.h"

namespace ravelin::station {

int RunBeacon(Station& s) {
  const std::string my = CheckCallsign(s.Opts.Args[0], "MYCALL");
  const std::string dest = CheckCallsign(s.Opts.To, "--to");
  const std::vector<std::string> path = ViaPath(s.Opts);
  TAGWAPI& api = s.Api;
  std::int32_t rounds = 0;
  api.SetCallSign(my);
  api.SetBeaconCall(my);
  api.SetBeaconId(dest);
  api.BeaconText = s.Opts.Args[1];
  api.SetBeacon(s.Opts.EverySeconds * 1000);
  // The component's own beacon path is always empty, so the tool posts each beacon itself.
  api.BeaconAuto = false;
  api.Beacon = true;
  api.OnBeacon = [&](std::int32_t port, const std::string& from, const std::string& to,
                     const std::string&, const std::string& text) {
    if (s.Opts.Count > 0 && rounds >= s.Opts.Count) return;
    api.BeaconPost(port, from, to, Join(path, " "), text);
    PrintFrame(
        s, {port, from, to, path, "UI", 0, 0, PidText(api.BeaconPid & 0xFF), false, false, text});
    // Beacons go out from the highest port down to port 1, which ends a round.
    if (port == 1 && ++rounds == s.Opts.Count) s.Finish();
  };
  s.Start();
  s.Status("beacon from " + my + " every " + std::to_string(s.Opts.EverySeconds) + " s" +
           (s.Opts.Count == 1  ? ", once"
            : s.Opts.Count > 1 ? ", " + std::to_string(s.Opts.Count) + " rounds"
                               : "; Ctrl-C ends"));
  s.RunToFinish();
  s.RoundTrip();
  s.Stop();
  return kExitOk;
}

}  // namespace ravelin::station
