// How the station prints what it hears: the monitor line, the JSON object per frame, and text from
// the air made safe for a terminal. Everything here is a pure function of its arguments, so tests
// feed it bytes directly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ravelin::station {

// The time a frame was printed, in the forms the outputs use.
struct Stamp {
  std::string Clock;  // "HH:MM:SS", local time
  std::string Iso;    // "YYYY-MM-DDTHH:MM:SSZ", UTC, for JSON
  std::string Date;   // "YYYY-MM-DD", local time; may be empty
};
Stamp StampNow();
// "YYYY-MM-DD HH:MM:SS" in local time (the date left out when the stamp has none), or in UTC.
std::string StampText(const Stamp& At, bool Utc);

// One digipeater of a frame's path; Repeated: it has repeated the frame (shown with a "*").
struct ViaHop {
  std::string Call;
  bool Repeated = false;
  bool operator==(const ViaHop&) const = default;
};

// One frame as the monitor shows it. Numbers that a frame type does not carry are left out of the
// line: N(S) and N(R) for I frames, N(R) for supervisory ones.
struct FrameView {
  std::int32_t Port = 0;
  std::string Direction;  // "heard", "sent" (by this engine), "repeated"; empty when not known
  std::string From;
  std::string To;
  std::vector<ViaHop> Via;
  std::string Type;  // "I", "RR", "SABME", "UI", "XID"...; empty when not recognised
  std::int32_t NR = 0;
  std::int32_t NS = 0;
  std::string Pid;  // "F0"; empty when the frame has none
  char CR = 0;      // 'C' command, 'R' response, 0 not known
  bool HasPF = false;
  bool PF = false;
  std::int32_t Modulo = 0;  // 8 or 128 for I and S frames decoded from raw bytes; 0 otherwise
  std::string Info;
  std::int32_t Length = -1;  // of the information field as the engine gives it; -1: Info's size
  std::string Bytes;         // what the hex dump shows: the raw frame, or the information
};

// "WIDE1-1,WIDE2-2*" into its hops; "*" marks a repeated one.
std::vector<ViaHop> ViaHops(std::string_view Path);

// "WIDE1-1,WIDE2-2" or "WIDE1-1 WIDE2-2" into its callsigns: the words between blanks and commas,
// empty pieces dropped (also how the fields of the engine's monitor text are cut).
std::vector<std::string> SplitPath(std::string_view Path);

// UTF-8 byte after the first of a sequence.
inline bool IsUtf8Continuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}
// Length of the well-formed UTF-8 sequence of two to four bytes at the start of Bytes (no
// overlong form, no surrogate, nothing past U+10FFFF), or 0; CodePoint, when given, gets its value.
std::size_t Utf8Sequence(std::string_view Bytes, std::int32_t* CodePoint = nullptr);

// Text from the air on one line: printable ASCII and well-formed UTF-8 (no C1 controls) as is, a
// backslash doubled, CR LF TAB as \r \n \t, any other byte as \xHH. Nothing reaches the terminal
// that could move the cursor or start an escape sequence.
std::string SafeText(std::string_view Bytes);

// Connected-mode text for the converse screen: CR, LF and CR LF end lines (one "\n" each), TAB
// stays, every other unsafe byte is shown as in SafeText.
std::string SafeLines(std::string_view Bytes);

// "2026-01-02 12:00:00 [1] heard N0CALL>CQ,RELAY*,WIDE2-1 UI cmd pid=F0 len=6: hello": When is
// StampText's; then port, direction, path, type, command or response, N(S) and N(R), P or F (P/F
// when it is not known which), PID, length and the information. One trailing CR of the
// information (its line end) is not shown.
std::string MonitorLine(const std::string& When, const FrameView& Frame);

// One JSON object on one line. Text fields carry one character per byte, U+0000 to U+00FF, so
// any frame round-trips exactly; the output itself is plain ASCII. Hex adds "hex", the frame's
// bytes (those --hex dumps) as hex digits.
std::string JsonFrame(const Stamp& At, const FrameView& Frame, bool Hex = false);
// The path as the monitor writes it: ",A*,B" (empty without digipeaters).
std::string PathText(const std::vector<ViaHop>& Via);
// A JSON string literal for Bytes, with the same byte-per-character rule.
std::string JsonString(std::string_view Bytes);

}  // namespace ravelin::station
