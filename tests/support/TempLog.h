// A temporary trace file for tests that check log lines.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ravelin/DiagLog.h"

namespace ravelin::test {

class TempLog {
 public:
  TempLog();
  ~TempLog();
  TempLog(const TempLog&) = delete;
  TempLog& operator=(const TempLog&) = delete;

  const std::string& Path() const { return FPath; }
  // Points the object's trace at this file with logging on up to Level.
  void Attach(TDiagnostic& target, std::int32_t Level = 5) const;

  // Every line of the file as written (dump lines included).
  std::vector<std::string> RawLines() const;
  // Dated lines with their date and time removed; dump lines (" |...") as they are.
  std::vector<std::string> Messages() const;
  bool Has(const std::string& message) const;        // a line equal to message
  bool HasSubstring(const std::string& part) const;  // a line containing part
  std::size_t Count(const std::string& message) const;
  void Clear() const;

 private:
  std::string FPath;
};

// A line an object should write, with the level it writes it at. The text "<dump>" stands for one
// hex dump.
struct TracedLine {
  std::int32_t Level;
  std::string Text;
};

// Calls Run once for each TRACE from 1 to 5 (Run attaches its object to Log at that level and
// acts) and checks that exactly the lines of Expected up to that level were written, in order.
void ExpectTrace(const TempLog& Log, const std::function<void(std::int32_t Trace)>& Run,
                 const std::vector<TracedLine>& Expected);

}  // namespace ravelin::test
