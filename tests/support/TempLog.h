// A temporary trace file for tests that check log lines.
#pragma once

#include <filesystem>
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

}  // namespace ravelin::test
