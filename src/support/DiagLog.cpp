#include "ravelin/DiagLog.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <locale>
#include <sstream>

#include "ravelin/HexStr.h"
#include "ravelin/framework/TypeInfo.h"

namespace ravelin {

namespace {
const std::locale& HostLocale() {
  static const std::locale loc = [] {
    try {
      return std::locale("");
    } catch (...) {
      return std::locale::classic();
    }
  }();
  return loc;
}
}  // namespace

std::string LogTimestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  std::tm parts{};
  localtime_r(&seconds, &parts);
  std::ostringstream out;
  out.imbue(HostLocale());
  // Milliseconds after the time: frames a few milliseconds apart stay in order when read back.
  out << std::put_time(&parts, "%x %X") << '.' << std::setw(3) << std::setfill('0')
      << millis.count();
  return out.str();
}

bool AppendLogLines(const std::string& FileName, const std::string* Lines, std::size_t Count) {
  try {
    std::ofstream file(FileName, std::ios::out | std::ios::app | std::ios::binary);
    if (!file) return false;
    for (std::size_t i = 0; i < Count; ++i) file << Lines[i] << '\n';
    file.close();
    return !file.fail();
  } catch (...) {
    return false;
  }
}

void TDiagnostic::WriteLine(const std::string& Message) {
  const std::string line = LogTimestamp() + " " + Message;
  if (!LogFileName.empty()) AppendLogLines(LogFileName, &line, 1);
  if (OnDebug) OnDebug(line);
}

void TDiagnostic::WriteDump(std::string_view Data) {
  const auto lines = HexDumpLines(Data);
  if (!LogFileName.empty()) AppendLogLines(LogFileName, lines.data(), lines.size());
  if (OnDebug)
    for (const std::string& line : lines) OnDebug(line);
}

const TClassInfo& DiagnosticProperties() {
  static const TClassInfo info = ClassInfoBuilder<TDiagnostic>("TDiagnostic")
                                     .Field("DEBUG", &TDiagnostic::DEBUG)
                                     .Field("TRACE", &TDiagnostic::TRACE)
                                     .Field("LogFileName", &TDiagnostic::LogFileName)
                                     .Build();
  return info;
}

}  // namespace ravelin
