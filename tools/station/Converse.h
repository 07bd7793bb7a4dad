// Line handling of a converse session. On the air a line ends in CR; at the terminal it ends in LF
// (or CR LF from a pasted file). Input arrives in arbitrary pieces, from a pipe or from the air, so
// lines are assembled before they are sent or echoed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ravelin::station {

// Cuts a byte stream into lines. A line ends at LF, at CR, or at CR LF (also when the CR and the
// LF arrive in different pieces); the line end is not part of the line.
class LineBuffer {
 public:
  // The lines that Bytes completes, in order.
  std::vector<std::string> Add(std::string_view Bytes);
  // The unterminated rest, once the stream has ended; empty when there is none.
  std::string Finish();
  bool Empty() const { return FPartial.empty(); }

 private:
  std::string FPartial;
  bool FAfterCR = false;  // an LF right after a CR ends no second line
};

// A line as it goes out on the air.
inline std::string AirLine(std::string_view Line) {
  return std::string(Line) + "\r";
}

}  // namespace ravelin::station
