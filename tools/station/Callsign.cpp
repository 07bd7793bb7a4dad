/*
 * Checks callsigns and digipeater lists as typed and turns them into one standard form, or throws
 * UsageError with the reason. CallsignProblem does the checking and returns its finding as text;
 * CheckCallsign turns that text into the exception, then upper-cases the call and drops a zero
 * SSID. CheckPath cuts a list at its commas and puts each piece through CheckCallsign.
 */
#include "station/Callsign.h"

#include "ravelin/ReqLib32.h"
#include "station/Cli.h"

namespace ravelin::station {

namespace {
constexpr std::size_t kMaxBase = 6;
constexpr std::size_t kMaxPath = 8;  // the address field holds at most eight digipeaters

bool IsAlnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
}  // namespace

std::string CallsignProblem(std::string_view Text) {
  if (Text.find(' ') != std::string_view::npos) return "a callsign has no spaces";
  const std::size_t dash = Text.find('-');
  // Without a dash, find returns npos and substr takes the whole text.
  const std::string_view base = Text.substr(0, dash);
  if (base.empty()) return "no callsign before the SSID";
  if (base.size() > kMaxBase) return "more than 6 characters before the SSID";
  for (const char c : base)
    if (!IsAlnum(c)) return "only letters and digits may come before the SSID";
  if (dash == std::string_view::npos) return {};
  const std::string_view ssid = Text.substr(dash + 1);
  // At most two digits get through, so value cannot pass 99 before the range test.
  if (ssid.empty() || ssid.size() > 2) return "the SSID must be a number from 0 to 15";
  int value = 0;
  for (const char c : ssid) {
    if (c < '0' || c > '9') return "the SSID must be a number from 0 to 15";
    value = value * 10 + (c - '0');
  }
  if (value > 15) return "the SSID must be a number from 0 to 15";
  return {};
}

std::string CheckCallsign(std::string_view Text, std::string_view What) {
  const std::string problem = CallsignProblem(Text);
  if (!problem.empty())
    throw UsageError("invalid callsign '" + std::string(Text) + "' for " + std::string(What) +
                     ": " + problem);
  std::string call = UpCaseStr(std::string(Text));
  const std::size_t dash = call.find('-');
  // Nothing but zeros after the dash is SSID 0: "n0call-0" becomes "N0CALL", while "N0CALL-10"
  // keeps its SSID.
  if (dash != std::string::npos && call.find_first_not_of('0', dash + 1) == std::string::npos)
    call.erase(dash);
  return call;
}

std::vector<std::string> CheckPath(std::string_view Text) {
  std::vector<std::string> path;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = Text.find(',', start);
    // An empty piece, as in "N0CALL,,N1CALL", is refused by CheckCallsign.
    path.push_back(CheckCallsign(Text.substr(start, comma - start), "--via"));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (path.size() > kMaxPath)
    throw UsageError("--via names " + std::to_string(path.size()) +
                     " digipeaters; at most 8 fit in a frame");
  return path;
}

}  // namespace ravelin::station
