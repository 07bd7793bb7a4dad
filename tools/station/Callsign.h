// Callsigns as an operator types them: checked before anything reaches the engine, so a typo is
// one clear message instead of a frame the engine rejects or silently truncates.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ravelin::station {

// Why Text is not a callsign (1 to 6 letters or digits, then optionally "-" and an SSID from 0 to
// 15), or empty when it is one.
std::string CallsignProblem(std::string_view Text);

// The callsign upper-cased, with "-0" dropped; throws UsageError naming What ("MYCALL") otherwise.
std::string CheckCallsign(std::string_view Text, std::string_view What);

// A digipeater path "CALL,CALL,..." (at most 8 calls); throws UsageError for a bad entry.
std::vector<std::string> CheckPath(std::string_view Text);

}  // namespace ravelin::station
