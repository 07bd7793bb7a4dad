// An object's diagnostic trace switched fully on into a file of its own, read back as messages,
// for tests that check what was logged.
#pragma once

#include <string>
#include <vector>

#include "TempDir.h"
#include "ravelin/DiagLog.h"

namespace ravelin::test {

class TraceFile {
 public:
  // Sets DEBUG "YES", TRACE to Level and LogFileName to a fresh file.
  explicit TraceFile(TDiagnostic& target, int level = 5);

  // Every line in order: log lines without their date and time, hex dump lines as written.
  std::vector<std::string> Messages() const;
  bool Contains(const std::string& message) const;
  void Clear() const;

 private:
  TempDir dir_;
  std::string file_;
};

}  // namespace ravelin::test
