#include "ravelin/HexStr.h"

namespace ravelin {

namespace {
constexpr char kHex[] = "0123456789ABCDEF";
constexpr std::size_t kDumpWidth = 16;
}  // namespace

std::string HexByte(std::uint8_t Value) {
  return std::string{kHex[Value >> 4], kHex[Value & 0x0F]};
}

std::string HexWord(std::uint16_t Value) {
  return HexByte(static_cast<std::uint8_t>(Value >> 8)) + HexByte(static_cast<std::uint8_t>(Value & 0xFF));
}

std::string HexLong(std::int32_t Value) {
  const auto bits = static_cast<std::uint32_t>(Value);
  return HexWord(static_cast<std::uint16_t>(bits >> 16)) + HexWord(static_cast<std::uint16_t>(bits & 0xFFFF));
}

std::vector<std::string> HexDumpLines(std::string_view Data) {
  std::vector<std::string> lines;
  lines.reserve(Data.size() / kDumpWidth + 1);
  std::string hex, text;
  auto flush = [&] {
    std::string line;
    line.reserve(2 + hex.size() + 1 + text.size());
    line.append(" |").append(hex).append("|").append(text);
    lines.push_back(std::move(line));
    hex.clear();
    text.clear();
  };
  for (unsigned char byte : Data) {
    hex.push_back(kHex[byte >> 4]);
    hex.push_back(kHex[byte & 0x0F]);
    hex.push_back(' ');
    text.push_back(byte >= 32 && byte <= 122 ? static_cast<char>(byte) : '.');
    if (text.size() == kDumpWidth) flush();
  }
  if (!text.empty()) {
    while (text.size() < kDumpWidth) {
      text.push_back(' ');
      hex.append("-- ");
    }
    flush();
  }
  return lines;
}

}  // namespace ravelin
