// The identifier rule shared by property names, component names and the form-file lexer: a letter
// or '_', then letters, digits and '_'; ASCII only, as in the classic frameworks.
#pragma once

#include <string_view>

namespace ravelin::detail {

inline bool IsIdentStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
inline bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
inline bool IsIdentChar(char c) {
  return IsIdentStart(c) || IsDigit(c);
}

inline bool IsIdentifier(std::string_view s) {
  if (s.empty() || !IsIdentStart(s.front())) return false;
  for (char c : s)
    if (!IsIdentChar(c)) return false;
  return true;
}

}  // namespace ravelin::detail
