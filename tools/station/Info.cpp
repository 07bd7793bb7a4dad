// ravelin info: the engine's version, ports, parameters and heard lists.
#include "station/Commands.h"

namespace ravelin::station {

int RunInfo(Station& s) {
  bool portsReported = false;
  s.Api.OnPort = [&] { portsReported = true; };
  s.Start();
  const std::int32_t ports = s.Api.L2()->PortMax;
  if (ports > 0 &&
      !s.Run([&] { return portsReported; }, std::chrono::seconds(s.Opts.TimeoutSeconds)))
    throw Failure(kExitEngine, "the engine at " + s.Engine + " did not report its ports");
  std::ostream& out = s.Io.Out;
  out << "engine " << s.Engine << ": version " << s.Api.AGWVersion() << "\n";
  out << "ports: " << s.Api.PortMax() << "\n";
  for (std::int32_t port = 1; port <= s.Api.PortMax(); ++port) {
    std::string name;
    std::int32_t baud = 0, traffic = 0, txDelay = 0, txTail = 0, persist = 0, slotTime = 0,
                 maxFrame = 0, channels = 0, bytes = 0, frames = 0;
    if (!s.Api.GetPortInfo(port, name, baud, traffic, txDelay, txTail, persist, slotTime, maxFrame,
                           channels, bytes, frames))
      continue;
    out << "port " << port << ": " << SafeText(name) << "\n"
        << "  baud code " << baud << ", traffic " << traffic << ", txdelay " << txDelay
        << ", txtail " << txTail << ", persist " << persist << ", slottime " << slotTime
        << ", maxframe " << maxFrame << ", active connections " << channels << "\n"
        << "  outstanding: " << frames << " frames, " << bytes << " bytes\n";
    bool heard = false;
    for (std::int32_t pos = 1; pos <= static_cast<std::int32_t>(HEARD_SLOTS); ++pos) {
      const std::string entry = s.Api.GetHeardInfo(port, pos);
      if (Trimmed(entry).empty()) continue;
      out << "  heard: " << SafeText(Trimmed(entry)) << "\n";
      heard = true;
    }
    if (!heard) out << "  heard: nobody yet\n";
  }
  out << std::flush;
  s.Stop();
  return kExitOk;
}

}  // namespace ravelin::station
