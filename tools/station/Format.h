// How the station prints what it hears: the monitor line, the JSON object per frame, and text from
// the air made safe for a terminal. Everything here is a pure function of its arguments, so tests
// feed it bytes directly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ravelin::station {

// The time a frame was printed, in the two forms the outputs use.
struct Stamp {
  std::string Clock;  // "HH:MM:SS", local time, for the monitor line
  std::string Iso;    // "YYYY-MM-DDTHH:MM:SSZ", UTC, for JSON
};
Stamp StampNow();

// One frame as the monitor shows it. Numbers that a frame type does not carry are left out of the
// line: N(R) and N(S) for I frames, N(R) for supervisory ones.
struct FrameView {
  std::int32_t Port = 0;
  std::string From;
  std::string To;
  std::vector<std::string> Via;
  std::string Type;
  std::int32_t NR = 0;
  std::int32_t NS = 0;
  std::string Pid;  // as the engine or the decoder gives it ("F0"); empty when none
  bool HasPF = false;
  bool PF = false;
  std::string Info;
};

// "WIDE1-1,WIDE2-2" or "WIDE1-1 WIDE2-2" into its callsigns; empty pieces are dropped.
std::vector<std::string> SplitPath(std::string_view Path);

// Text from the air on one line: printable ASCII and well-formed UTF-8 (no C1 controls) as is, a
// backslash doubled, CR LF TAB as \r \n \t, any other byte as \xHH. Nothing reaches the terminal
// that could move the cursor or start an escape sequence.
std::string SafeText(std::string_view Bytes);

// Connected-mode text for the converse screen: CR, LF and CR LF end lines (one "\n" each), TAB
// stays, every other unsafe byte is shown as in SafeText.
std::string SafeLines(std::string_view Bytes);

// "12:00:00 [1] N0CALL>CQ,WIDE1-1 UI pid=F0: hello"; one trailing CR of the information (its line
// end) is not shown.
std::string MonitorLine(const Stamp& At, const FrameView& Frame);

// One JSON object on one line. Text fields carry one character per byte, U+0000 to U+00FF, so
// any frame round-trips exactly; the output itself is plain ASCII.
std::string JsonFrame(const Stamp& At, const FrameView& Frame);
// A JSON string literal for Bytes, with the same byte-per-character rule.
std::string JsonString(std::string_view Bytes);

}  // namespace ravelin::station
