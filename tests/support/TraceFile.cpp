/*
 * Points an object's trace at a file in a private temporary directory and reads it back as
 * messages. Each query reads the whole file again, and the directory goes with the TraceFile, so
 * the object should not log after that.
 */
#include "TraceFile.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace ravelin::test {

TraceFile::TraceFile(TDiagnostic& target, int level) : file_(dir_.File("trace.log")) {
  target.DEBUG = "YES";
  target.TRACE = level;
  target.LogFileName = file_;
}

std::vector<std::string> TraceFile::Messages() const {
  // A log line is "date time message"; the stamp's form depends on the locale, not on the moment.
  const std::string stamp = LogTimestamp();
  const auto stampWords = std::count(stamp.begin(), stamp.end(), ' ') + 1;
  std::vector<std::string> messages;
  std::istringstream lines(ReadFile(file_));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(" |", 0) != 0) {
      std::size_t start = 0;
      for (long i = 0; i < stampWords && start != std::string::npos; ++i) {
        start = line.find(' ', start);
        if (start != std::string::npos) ++start;
      }
      // A line with fewer words than the stamp becomes an empty message, but still counts as one.
      line = start == std::string::npos ? std::string() : line.substr(start);
    }
    messages.push_back(line);
  }
  return messages;
}

bool TraceFile::Contains(const std::string& message) const {
  const auto messages = Messages();
  return std::find(messages.begin(), messages.end(), message) != messages.end();
}

// Deletes the file and keeps its directory; until something is logged again, Messages is empty.
void TraceFile::Clear() const {
  std::error_code ignored;
  std::filesystem::remove(file_, ignored);
}

}  // namespace ravelin::test
