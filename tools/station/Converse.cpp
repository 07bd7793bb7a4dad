#include "station/Converse.h"

namespace ravelin::station {

std::vector<LinePiece> LineBuffer::Add(std::string_view Bytes) {
  std::vector<LinePiece> lines;
  for (const char c : Bytes) {
    if (FEnds.Joins(c)) continue;
    if (c == '\r' || c == '\n') {
      lines.push_back({std::move(FPartial), true, FFirst});
      FPartial.clear();
      FFirst = true;
      continue;
    }
    if (FPartial.size() >= FLimit) {
      lines.push_back({std::move(FPartial), false, FFirst});
      FPartial.clear();
      FFirst = false;
    }
    FPartial.push_back(c);
  }
  return lines;
}

LinePiece LineBuffer::Finish() {
  LinePiece rest{std::move(FPartial), true, FFirst};
  FPartial.clear();
  FEnds.Reset();
  FFirst = true;
  return rest;
}

std::string LineEnds::Convert(std::string_view Bytes) {
  std::string out;
  out.reserve(Bytes.size());
  for (const char c : Bytes) {
    if (FEnds.Joins(c)) continue;
    out.push_back(c == '\r' ? '\n' : c);
  }
  return out;
}

char EscapeCommand(std::string_view Line) {
  if (Line.size() < 2 || Line[0] != '~') return 0;
  return Line[1] == '.' || Line[1] == '?' ? Line[1] : 0;
}

std::string_view WithoutEscape(std::string_view Line) {
  if (Line.size() >= 2 && Line[0] == '~' && Line[1] == '~') Line.remove_prefix(1);
  return Line;
}

std::string LineEndNamed(std::string_view Name) {
  if (Name == "cr") return "\r";
  if (Name == "crlf") return "\r\n";
  if (Name == "lf") return "\n";
  return {};
}

}  // namespace ravelin::station
