// Text as the framework shows it: bytes that form UTF-8 are read as UTF-8, any other byte as one
// Latin-1 character, so every byte string has a meaning and none is refused.
#pragma once

#include <string>
#include <string_view>

namespace ravelin {

// The character at Pos, which moves past it; Pos must be inside Text.
char32_t NextChar(std::string_view Text, std::size_t& Pos);
// The same characters as well-formed UTF-8.
std::string ToUtf8(std::string_view Text);
// The same characters in Latin-1, '?' for those it lacks.
std::string ToLatin1(std::string_view Text);

}  // namespace ravelin
