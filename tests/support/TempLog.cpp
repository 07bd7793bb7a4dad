/*
 * Gives a test its own log file, points a TDiagnostic object at it and reads the file back as
 * messages to compare. The queries keep no copy: each call reads the file again, so it sees what
 * has been written up to then. ExpectTrace runs one scenario at five levels and clears the log
 * before each run.
 */
#include "TempLog.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <fstream>

namespace ravelin::test {

namespace {
// A fresh stamp serves as the model: its spaces plus one give the number of words to cut, so a
// stamp with one space means two.
std::size_t TimestampFields() {
  const std::string stamp = LogTimestamp();
  return static_cast<std::size_t>(std::count(stamp.begin(), stamp.end(), ' ')) + 1;
}
}  // namespace

TempLog::TempLog() {
  static std::atomic<int> counter{0};
  FPath = (std::filesystem::temp_directory_path() /
           ("ravelin-log-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".log"))
              .string();
  std::filesystem::remove(FPath);
}

TempLog::~TempLog() {
  std::error_code ec;
  std::filesystem::remove(FPath, ec);
}

void TempLog::Attach(TDiagnostic& target, std::int32_t Level) const {
  target.DEBUG = "YES";
  target.TRACE = Level;
  target.LogFileName = FPath;
}

std::vector<std::string> TempLog::RawLines() const {
  std::vector<std::string> lines;
  std::ifstream in(FPath, std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> TempLog::Messages() const {
  const std::size_t fields = TimestampFields();
  std::vector<std::string> out;
  for (const std::string& line : RawLines()) {
    if (line.rfind(" |", 0) == 0) {
      out.push_back(line);
      continue;
    }
    // Each round steps past one space: with two fields, "D T msg" gives 2, then 4, and the text
    // from 4 on is kept. A line with too few spaces is kept whole.
    std::size_t pos = 0;
    for (std::size_t i = 0; i < fields && pos != std::string::npos; ++i) {
      pos = line.find(' ', pos);
      if (pos != std::string::npos) ++pos;
    }
    out.push_back(pos == std::string::npos ? line : line.substr(pos));
  }
  return out;
}

bool TempLog::Has(const std::string& message) const {
  return Count(message) > 0;
}

bool TempLog::HasSubstring(const std::string& part) const {
  for (const auto& m : Messages())
    if (m.find(part) != std::string::npos) return true;
  return false;
}

std::size_t TempLog::Count(const std::string& message) const {
  const auto m = Messages();
  return static_cast<std::size_t>(std::count(m.begin(), m.end(), message));
}

void TempLog::Clear() const {
  std::ofstream(FPath, std::ios::trunc);
}

void ExpectTrace(const TempLog& Log, const std::function<void(std::int32_t Trace)>& Run,
                 const std::vector<TracedLine>& Expected) {
  const std::string dump = "<dump>";
  // Consecutive dump lines, or dumps, are one "<dump>".
  const auto push = [&](std::vector<std::string>& lines, const std::string& line) {
    if (line == dump && !lines.empty() && lines.back() == dump) return;
    lines.push_back(line);
  };
  for (std::int32_t trace = 1; trace <= 5; ++trace) {
    SCOPED_TRACE("TRACE " + std::to_string(trace));
    Log.Clear();
    Run(trace);
    std::vector<std::string> written, wanted;
    for (const std::string& m : Log.Messages()) push(written, m.rfind(" |", 0) == 0 ? dump : m);
    // Levels add up: lines at 1 and 3 are both wanted at TRACE 3, only the first at TRACE 2. Using
    // push here too folds neighbouring dumps alike on both sides.
    for (const TracedLine& line : Expected)
      if (line.Level <= trace) push(wanted, line.Text);
    EXPECT_EQ(written, wanted);
  }
}

}  // namespace ravelin::test
