// Hexadecimal formatting of numbers, and the hex dump layout shared by every dump in the package.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ravelin {

// Two upper-case hex digits, high nibble first ("0A", "FF").
std::string HexByte(std::uint8_t Value);
// Four digits: high byte, then low byte.
std::string HexWord(std::uint16_t Value);
// Eight digits; a negative value prints as its two's complement.
std::string HexLong(std::int32_t Value);

// Lines of a 16-bytes-a-line dump: " |" + "41 42 ... " + "|" + "AB..."; bytes 32 to 122 show as
// themselves, the others as "."; a short last line is filled with "-- " and spaces.
std::vector<std::string> HexDumpLines(std::string_view Data);

}  // namespace ravelin
