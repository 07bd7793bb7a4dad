// Line handling of a converse session. On the air a line ends in CR; at the terminal it ends in LF
// (or CR LF from a pasted file). Input arrives in arbitrary pieces, from a pipe or from the air, so
// lines are assembled before they are sent or echoed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ravelin::station {

// A line that never ends is passed on in pieces of this many bytes rather than held.
inline constexpr std::size_t kLineLimit = 4096;

// A complete line (Ended), or a piece of a line longer than the limit; First when it starts a line.
struct LinePiece {
  std::string Text;
  bool Ended = true;
  bool First = true;
  bool operator==(const LinePiece&) const = default;
};

// CR, LF and CR LF each as one line end, also when the CR and the LF arrive in different pieces:
// fed every byte in turn, Joins is true for the LF of a CR LF, which ends no second line.
class CrLf {
 public:
  bool Joins(char c) {
    const bool afterCR = FAfterCR;
    FAfterCR = c == '\r';
    return c == '\n' && afterCR;
  }
  void Reset() { FAfterCR = false; }

 private:
  bool FAfterCR = false;
};

// Cuts a byte stream into lines. A line ends at LF, at CR, or at CR LF (also when the CR and the
// LF arrive in different pieces); the line end is not part of the line.
class LineBuffer {
 public:
  explicit LineBuffer(std::size_t Limit = kLineLimit) : FLimit(Limit) {}
  // The lines (and pieces of overlong lines) that Bytes completes, in order.
  std::vector<LinePiece> Add(std::string_view Bytes);
  // The unterminated rest, once the stream has ended, as a line; empty Text when there is none.
  LinePiece Finish();
  bool Empty() const { return FPartial.empty(); }

 private:
  std::size_t FLimit;
  std::string FPartial;
  CrLf FEnds;
  bool FFirst = true;  // FPartial starts a line
};

// CR, LF and CR LF each as one "\n" (see CrLf).
class LineEnds {
 public:
  std::string Convert(std::string_view Bytes);

 private:
  CrLf FEnds;
};

// The command of a line typed as "~." or "~?" ('.' or '?'), or 0 for a line to send.
char EscapeCommand(std::string_view Line);
// The line to send for a typed line: "~~" at its start stands for one "~".
std::string_view WithoutEscape(std::string_view Line);

// The line ends an operator may choose for what is sent ("cr", "crlf", "lf"); empty for another
// name.
std::string LineEndNamed(std::string_view Name);

// A line as it goes out on the air.
inline std::string AirLine(std::string_view Line, std::string_view End = "\r") {
  return std::string(Line).append(End);
}

}  // namespace ravelin::station
