#include "station/Converse.h"

namespace ravelin::station {

std::vector<std::string> LineBuffer::Add(std::string_view Bytes) {
  std::vector<std::string> lines;
  for (const char c : Bytes) {
    const bool afterCR = FAfterCR;
    FAfterCR = c == '\r';
    if (c == '\n' && afterCR) continue;
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(FPartial));
      FPartial.clear();
    } else {
      FPartial.push_back(c);
    }
  }
  return lines;
}

std::string LineBuffer::Finish() {
  std::string rest;
  rest.swap(FPartial);
  FAfterCR = false;
  return rest;
}

}  // namespace ravelin::station
