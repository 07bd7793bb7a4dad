// ravelin digi: the digipeater.
#include "station/Commands.h"

#include "station/Callsign.h"

namespace ravelin::station {

void RepeatIfMine(Station& s, const std::string& digiCall, bool cache, std::int32_t port,
                  const std::string& from, const std::string& to, const std::string& hop,
                  const std::string& frame) {
  if (hop != digiCall) return;
  if (cache)
    s.Api.L2Digi()->SmartDigi(static_cast<std::uint32_t>(port), from,
                              static_cast<std::uint32_t>(port), to, frame, s.Api.L2());
  else
    s.Api.SendRaw(port, frame);
  // Cached frames go out on the cache's timer, not now.
  PrintLine(s.Io.Out, s.Io.Now().Clock + " [" + std::to_string(port) + "] " +
                          SafeText(Trimmed(from)) + ">" + SafeText(Trimmed(to)) +
                          (cache ? " cached for repeating as " : " repeated as ") + hop);
}

int RunDigi(Station& s) {
  const std::string my = CheckCallsign(s.Opts.Args[0], "MYCALL");
  TAGWAPI& api = s.Api;
  api.SetCallSign(my);  // the digipeater call follows while Digi is still off
  api.SetKiss(true);
  api.Digi = true;
  api.DigiAuto = false;
  if (s.Opts.Cache) api.L2Digi()->SetBrutus(true);
  api.OnRaw = [&](std::int32_t port, const std::string& frame) {
    api.DigiPost(port, "", "", frame);
  };
  api.OnDigi = [&](std::int32_t port, const std::string& from, const std::string& to,
                   const std::string& hop, const std::string& frame) {
    RepeatIfMine(s, api.DigiCall(), s.Opts.Cache, port, from, to, hop, frame);
  };
  s.Start();
  s.Status("digipeating as " + my + (s.Opts.Cache ? " with the repeat cache" : "") +
           "; Ctrl-C ends");
  s.RunToFinish();
  s.Stop();
  return kExitOk;
}

}  // namespace ravelin::station
