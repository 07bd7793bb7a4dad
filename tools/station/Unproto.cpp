// ravelin unproto: one UI frame.
#include "station/Commands.h"

#include "station/Callsign.h"

namespace ravelin::station {

int RunUnproto(Station& s) {
  const std::string my = CheckCallsign(s.Opts.Args[0], "MYCALL");
  const std::string dest = CheckCallsign(s.Opts.Args[1], "DEST");
  const std::vector<std::string> path = ViaPath(s.Opts);
  s.Api.SetCallSign(my);
  s.Start();
  CheckRadioPort(s);
  if (!s.Api.SendUnproto(s.Opts.RadioPort, kPidNoLayer3, my, dest, Join(path, " "), s.Opts.Args[2]))
    throw Failure(kExitEngine, "the engine at " + s.Engine + " took no frame");
  s.RoundTrip();
  s.Status("sent " + my + ">" + dest + (path.empty() ? "" : "," + Join(path, ",")) + " on port " +
           std::to_string(s.Opts.RadioPort));
  s.Stop();
  return kExitOk;
}

}  // namespace ravelin::station
