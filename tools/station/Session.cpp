#include "station/Session.h"

#include "station/Callsign.h"

namespace ravelin::station {

std::string Join(const std::vector<std::string>& calls, const std::string& separator) {
  std::string text;
  for (const auto& call : calls) text += (text.empty() ? "" : separator) + call;
  return text;
}

std::vector<std::string> ViaPath(const Options& opts) {
  return opts.Via.empty() ? std::vector<std::string>{} : CheckPath(opts.Via);
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void PrintLine(std::ostream& out, const std::string& line) {
  out << line << '\n' << std::flush;
}

std::uint32_t Le32(const std::string& data) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4 && i < data.size(); ++i)
    value |= std::uint32_t{static_cast<std::uint8_t>(data[i])} << (8 * i);
  return value;
}

std::string PidText(std::int32_t pid) {
  constexpr char hex[] = "0123456789ABCDEF";
  return {hex[(pid >> 4) & 0x0F], hex[pid & 0x0F]};
}

void CheckRadioPort(Station& s) {
  const std::int32_t ports = s.Api.L2()->PortMax;
  if (s.Opts.RadioPort > ports)
    throw Failure(kExitUsage, "--radio-port " + std::to_string(s.Opts.RadioPort) +
                                  ": the engine at " + s.Engine + " has " + std::to_string(ports) +
                                  (ports == 1 ? " port" : " ports"));
}

}  // namespace ravelin::station
