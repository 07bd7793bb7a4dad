// The diagnostic trace shared by the link, the beacon and the digipeater: dated lines and hex
// dumps appended to a file, gated by a switch and a level. Nothing is formatted unless the line
// will be written: callers pass the pieces to Log(), which joins them only when logging is on.
// Every switch test is inline; in a build without logging it is a constant and the calls vanish.
#pragma once

#if __cplusplus < 202002L
#error "Ravelin's headers need C++20: compile with -std=c++20 or later"
#endif

#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "ravelin/Config.h"
#include "ravelin/framework/Object.h"

namespace ravelin {

class TClassInfo;

// False when the library was configured with RAVELIN_LOGGING=OFF.
inline constexpr bool kLoggingBuilt = RAVELIN_LOGGING != 0;

namespace detail {
inline void AppendPiece(std::string& out, std::string_view s) {
  out.append(s);
}
inline void AppendPiece(std::string& out, const char* s) {
  out.append(s);
}
inline void AppendPiece(std::string& out, const std::string& s) {
  out.append(s);
}
inline void AppendPiece(std::string& out, char c) {
  out.push_back(c);
}
template <class T>
requires(std::integral<T> && !std::same_as<T, char> &&
         !std::same_as<T, bool>) void AppendPiece(std::string& out, T v) {
  out.append(std::to_string(v));
}
// Only a bool itself: a pointer or a number converts to bool and must not come out as one.
template <std::same_as<bool> T>
void AppendPiece(std::string& out, T v) {
  out.append(v ? "TRUE" : "FALSE");
}
}  // namespace detail

// Joins texts, characters, decimal numbers (bytes print as numbers, chars as characters) and
// Booleans ("TRUE", "FALSE", as BooltoStr writes them).
template <class... Parts>
std::string Concat(const Parts&... parts) {
  std::string out;
  (detail::AppendPiece(out, parts), ...);
  return out;
}

// "date time.mmm": the host's short date and long time formats, then the milliseconds.
std::string LogTimestamp();
// Appends lines to a file, creating it when missing and never truncating it; false when the file
// could not be opened or written. Never throws.
bool AppendLogLines(const std::string& FileName, const std::string* Lines, std::size_t Count);

// Base of the classes that keep their own trace file.
class TDiagnostic : public TObject {
 public:
  std::string DEBUG;        // logging happens only when this is exactly "YES"
  std::int32_t TRACE = 1;   // highest level written
  std::string LogFileName;  // empty: no file
  // When assigned, every line written (dump lines too) also goes here, as the file gets it, for
  // an application that shows the trace itself.
  std::function<void(const std::string& LogStr)> OnDebug;

  bool LogEnabled(std::uint8_t Level) const {
    return kLoggingBuilt && Level <= TRACE && DEBUG == "YES";
  }

  void PutLog(std::uint8_t Level, const std::string& Message) {
    if (LogEnabled(Level)) WriteLine(Message);
  }
  void DumpHex(std::uint8_t Level, std::string_view Data) {
    if (LogEnabled(Level) && !Data.empty()) WriteDump(Data);
  }

  template <class... Parts>
  void Log(std::uint8_t Level, const Parts&... parts) {
    if (LogEnabled(Level)) WriteLine(Concat(parts...));
  }

 private:
  // The writers, reached only once the switch said yes.
  void WriteLine(const std::string& Message);
  void WriteDump(std::string_view Data);
};

// DEBUG, TRACE and LogFileName as published properties, for the property list of a class derived
// from TDiagnostic: ClassInfoBuilder<C>(...)....Inherit(DiagnosticProperties())....
const TClassInfo& DiagnosticProperties();

}  // namespace ravelin
