// ravelin beacon: UI beacons on every port, on a timer.
#include "station/Commands.h"

#include "ravelin/HexStr.h"
#include "station/Callsign.h"

namespace ravelin::station {

void ArmBeacon(Station& s, const std::string& From, const std::string& To,
               const std::vector<std::string>& Path, const std::string& Text,
               std::int32_t EverySeconds, std::function<bool(std::int32_t Port)> Wanted,
               std::function<void(std::int32_t Port)> Posted) {
  TAGWAPI& api = s.Api;
  api.SetBeaconCall(From);
  api.SetBeaconId(To);
  api.BeaconText = Text;
  api.SetBeacon(EverySeconds * 1000);
  // The component's own beacon path is always empty, so each beacon is posted here.
  api.BeaconAuto = false;
  api.Beacon = true;
  api.OnBeacon = [&s, Path, Wanted, Posted](std::int32_t port, const std::string& from,
                                            const std::string& to, const std::string&,
                                            const std::string& text) {
    if (Wanted && !Wanted(port)) return;
    if (!s.Api.BeaconPost(port, from, to, Join(Path, " "), text)) {
      // The round goes on: the next one comes at its time.
      s.Notice("beacon on port " + std::to_string(port) +
               " not sent: the link to the engine did not take it");
      if (Posted) Posted(port);
      return;
    }
    FrameView frame;
    frame.Port = port;
    frame.Direction = "sent";
    frame.From = from;
    frame.To = to;
    for (const auto& call : Path) frame.Via.push_back({call, false});
    frame.Type = "UI";
    frame.Pid = HexByte(static_cast<std::uint8_t>(s.Api.BeaconPid));
    frame.Info = text;
    frame.Bytes = text;
    PrintFrame(s, frame);
    if (Posted) Posted(port);
  };
}

int RunBeacon(Station& s) {
  const std::string my = CheckCallsign(s.Opts.Args[0], "MYCALL");
  const std::string dest = CheckCallsign(s.Opts.To, "--to");
  const std::vector<std::string> path = ViaPath(s.Opts);
  std::int32_t rounds = 0;
  s.Api.SetCallSign(my);
  ArmBeacon(
      s, my, dest, path, s.Opts.Args[1], s.Opts.EverySeconds,
      [&](std::int32_t) { return s.Opts.Count == 0 || rounds < s.Opts.Count; },
      [&](std::int32_t port) {
        // Beacons go out from the highest port down to port 1, which ends a round.
        if (port == 1 && ++rounds == s.Opts.Count) s.Finish();
      });
  s.ReconnectOnLoss();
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
