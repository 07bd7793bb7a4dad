// ravelin info: the engine's version, ports, parameters and heard lists.
#include "station/Commands.h"

#include <algorithm>
#include <set>

namespace ravelin::station {

namespace {

constexpr const char* kNotReported = "not reported by this engine";

// The g reply's speed code.
std::string Baud(std::int32_t code) {
  constexpr std::int32_t speeds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
  if (code >= 0 && code < static_cast<std::int32_t>(std::size(speeds)))
    return std::to_string(speeds[code]);
  return "code " + std::to_string(code);
}

std::string Cell(const std::string& text, std::size_t width) {
  std::string cell = text;
  if (cell.size() < width) cell.resize(width, ' ');
  return cell + " ";
}

}  // namespace

int RunInfo(Station& s) {
  // Which requests the engine answered, port by port: engines differ (Dire Wolf answers no heard
  // list, ldsped no frames-outstanding query).
  std::set<std::int32_t> heard, parameters, outstanding;
  s.OnReply = [&](std::int32_t port, const std::string& kind, const std::string&,
                  const std::string&, const std::string&) {
    if (kind == "H") heard.insert(port);
    if (kind == "g") parameters.insert(port);
    if (kind == "y") outstanding.insert(port);
  };
  // The port list is asked for before the version, so it has come with the version's answer. The
  // link asked every port for its heard list, parameters and queue when it came; once this round
  // trip is back, whatever the engine answers has been answered.
  s.Start();
  s.RoundTrip();
  TL2& link = *s.Api.L2();
  const std::int32_t ports = std::min<std::int32_t>(link.PortMax, MAX_PORTS);
  bool listed = false;
  for (std::int32_t port = 1; port <= ports; ++port)
    listed = listed || link.PortRecord(static_cast<std::uint32_t>(port)).PortOn != 0;
  if (!listed && ports > 0)
    throw Failure(kExitEngine, "the engine at " + s.Engine + " did not report its ports");
  // Dire Wolf calls itself 2005.127, answers no heard list and fills the parameter reply with
  // fixed values: its connection and byte counts say nothing.
  const bool madeUpCounts = s.Api.AGWVersion() == "2005.127" && heard.empty();

  std::ostream& out = s.Io.Out;
  out << "engine " << s.Engine << ": version " << s.Api.AGWVersion() << ", " << ports
      << (ports == 1 ? " port" : " ports") << " (port 1 is the engine's first channel)\n";
  const std::size_t widths[] = {4, 6, 7, 6, 7, 8, 8, 11, 6, 6};
  const char* heads[] = {"port",     "baud",     "txdelay",     "txtail", "persist",
                         "slottime", "maxframe", "connections", "bytes",  "queued"};
  std::string head;
  for (std::size_t i = 0; i < std::size(heads); ++i) head += Cell(heads[i], widths[i]);
  out << head << "name\n";
  bool dashes = false;
  for (std::int32_t port = 1; port <= ports; ++port) {
    // Straight from the link's table: the component lists ports only once they reported their
    // queue, which not every engine does.
    const PCB& r = link.PortRecord(static_cast<std::uint32_t>(port));
    if (r.PortOn == 0) continue;
    const bool params = parameters.count(port) != 0;
    const auto value = [&](bool known, const std::string& text) {
      dashes = dashes || !known;
      return known ? text : std::string("-");
    };
    const std::string cells[] = {std::to_string(port),
                                 value(params, Baud(r.OnAirBaud)),
                                 value(params, std::to_string(r.TxDelay)),
                                 value(params, std::to_string(r.TxTail)),
                                 value(params, std::to_string(r.Persist)),
                                 value(params, std::to_string(r.SlotTime)),
                                 value(params, std::to_string(r.MaxFrame)),
                                 value(params && !madeUpCounts, std::to_string(r.AX25Channel)),
                                 value(params && !madeUpCounts, std::to_string(r.HowManyBytes)),
                                 value(outstanding.count(port) != 0, std::to_string(r.Frames))};
    std::string row;
    for (std::size_t i = 0; i < std::size(cells); ++i) row += Cell(cells[i], widths[i]);
    out << row << SafeText(r.PortName) << "\n";
  }
  if (dashes) out << "-: " << kNotReported << "\n";
  for (std::int32_t port = 1; port <= ports; ++port) {
    if (link.PortRecord(static_cast<std::uint32_t>(port)).PortOn == 0) continue;
    out << "heard on port " << port << ":";
    if (heard.count(port) == 0) {
      out << " " << kNotReported << "\n";
      continue;
    }
    bool any = false;
    for (const std::string& entry : link.PortRecord(static_cast<std::uint32_t>(port)).HeardList) {
      if (Trimmed(entry).empty()) continue;
      out << "\n  " << SafeText(Trimmed(entry));
      any = true;
    }
    out << (any ? "\n" : " nobody yet\n");
  }
  out << std::flush;
  s.Stop();
  return kExitOk;
}

}  // namespace ravelin::station
