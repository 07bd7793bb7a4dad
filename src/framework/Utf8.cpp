/*
 * Reads byte strings that may be UTF-8, Latin-1 or a mixture, and converts them to either.
 * NextChar decodes one character and moves the position on; both converters call it until the text
 * ends, so malformed input yields characters rather than an error.
 */
#include "framework/Utf8.h"

namespace ravelin {

// The next character of Text at Pos: a well-formed UTF-8 sequence, or else one byte as Latin-1.
char32_t NextChar(std::string_view Text, std::size_t& Pos) {
  // Pos must be below Text.size(). It moves on by at least one byte, so loops over a text end.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(Text[i]); };
  const unsigned char lead = byte(Pos);
  // Continuation bytes, the lead's payload bits, and the least value that needs this length.
  int extra = 0;
  char32_t value = lead;
  char32_t least = 0;
  // The bytes C3 A9 give 3 * 64 + 0x29 = 0xE9. Leads C0 and C1 could only begin overlong forms, so
  // they fall through to Latin-1.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    value = lead & 0x1F;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    value = lead & 0x0F;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    value = lead & 0x07;
    least = 0x10000;
  }
  // Makes sure the last continuation byte lies inside Text.
  if (extra > 0 && Pos + extra < Text.size()) {
    bool ok = true;
    for (int i = 1; i <= extra && ok; ++i) {
      const unsigned char next = byte(Pos + i);
      ok = (next & 0xC0) == 0x80;
      value = (value << 6) | (next & 0x3F);
    }
    // Refuses overlong forms, surrogates and values past the end of Unicode.
    if (ok && value >= least && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF)) {
      Pos += static_cast<std::size_t>(extra) + 1;
      return value;
    }
  }
  // Steps over the lead alone, so the bytes after it are read afresh.
  ++Pos;
  return lead;
}

std::string ToUtf8(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  for (std::size_t pos = 0; pos < Text.size();) {
    const char32_t c = NextChar(Text, pos);
    // A lone Latin-1 byte E9 comes out as C3 A9, while well-formed UTF-8 comes out unchanged.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string ToLatin1(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  for (std::size_t pos = 0; pos < Text.size();) {
    const char32_t c = NextChar(Text, pos);
    // Characters above 0xFF have no Latin-1 byte and become one question mark each.
    out += c < 0x100 ? static_cast<char>(c) : '?';
  }
  return out;
}

}  // namespace ravelin
