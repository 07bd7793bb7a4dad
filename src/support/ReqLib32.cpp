#include "ravelin/ReqLib32.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <optional>
#include <utility>
#include <vector>

#include "ravelin/HexStr.h"

namespace ravelin {

namespace {
bool IsDigit(char C) {
  return C >= '0' && C <= '9';
}

// The source keeps what follows the piece cut off at [0, cut) and the delimiter after it.
std::string CutFront(std::string& S, std::size_t cut) {
  if (cut == std::string::npos) return std::exchange(S, std::string());
  std::string piece = S.substr(0, cut);
  S.erase(0, cut + 1);
  return piece;
}

std::string ReplaceInOnePass(const std::string& S, std::string_view Search,
                             std::string_view Replacement) {
  std::string out;
  out.reserve(S.size());
  std::size_t from = 0;
  for (std::size_t at; (at = S.find(Search, from)) != std::string::npos; from = at + Search.size())
    out.append(S, from, at - from).append(Replacement);
  out.append(S, from);
  return out;
}

// Replaces the leftmost occurrence again and again, rescanning after each replacement, so text
// a replacement produces can match once more ("%22" with "%2" -> "%" gives "%"). Only the
// Search.size() - 1 characters before a replacement can start a new match, so those are pushed
// back with the replacement instead of rescanning from the start. The unread text is kept
// reversed, which makes pushing back onto its front an append. Gives up (nullopt) once the text
// outgrows Limit.
std::optional<std::string> ReplaceUntilGone(const std::string& S, std::string_view Search,
                                            std::string_view Replacement, std::size_t Limit) {
  const std::size_t width = Search.size();
  const std::string searchReversed(Search.rbegin(), Search.rend());
  std::string done;
  done.reserve(S.size());
  std::string unread(S.rbegin(), S.rend());
  for (std::size_t at; (at = unread.rfind(searchReversed)) != std::string::npos;) {
    done.append(unread.rbegin(),
                unread.rbegin() + static_cast<std::ptrdiff_t>(unread.size() - at - width));
    unread.resize(at);
    const std::size_t back = std::min(done.size(), width - 1);
    unread.append(Replacement.rbegin(), Replacement.rend());
    unread.append(done.rbegin(), done.rbegin() + static_cast<std::ptrdiff_t>(back));
    done.resize(done.size() - back);
    if (done.size() + unread.size() > Limit) return std::nullopt;
  }
  done.append(unread.rbegin(), unread.rend());
  return done;
}

std::string Pad(const std::string& S, std::int32_t Width, char Fill, bool onLeft) {
  if (Width <= 0 || S.size() >= static_cast<std::size_t>(Width)) return S;
  std::string out;
  out.reserve(static_cast<std::size_t>(Width));
  const std::size_t missing = static_cast<std::size_t>(Width) - S.size();
  if (onLeft) out.append(missing, Fill);
  out.append(S);
  if (!onLeft) out.append(missing, Fill);
  return out;
}

std::string MaskControls(const std::string& S, bool keepLineEnds) {
  std::string out(S);
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    if (keepLineEnds && (byte == '\r' || byte == '\n')) continue;
    if (byte < 32 || byte >= 128) c = '.';
  }
  return out;
}
}  // namespace

std::string Parse(std::string& S) {
  const std::size_t start = S.find_first_not_of(' ');
  if (start == std::string::npos) {
    S.clear();
    return {};
  }
  S.erase(0, start);
  // Only one CR, and only at the very end, belongs to the line rather than to the last word.
  if (S.back() == '\r') S.pop_back();
  const std::size_t wordEnd = S.find(' ');
  if (wordEnd == std::string::npos) return std::exchange(S, std::string());
  std::string word = S.substr(0, wordEnd);
  const std::size_t next = S.find_first_not_of(' ', wordEnd);
  if (next == std::string::npos)
    S.clear();
  else
    S.erase(0, next);
  return word;
}

std::string PopBang(std::string& S, char D) {
  return CutFront(S, S.find(D));
}

std::string PopReverse(std::string& S, char D) {
  const std::size_t at = S.rfind(D);
  if (at == std::string::npos) return std::exchange(S, std::string());
  std::string piece = S.substr(at + 1);
  S.erase(at);
  return piece;
}

std::string ParseLine(std::string& S) {
  const std::size_t at = S.find("\r\n");
  if (at == std::string::npos) return std::exchange(S, std::string());
  std::string line = S.substr(0, at);
  S.erase(0, at + 2);
  return line;
}

std::string ReversePop(const std::string& S, char D) {
  // Fields as PopBang cuts them: a trailing delimiter ends the text without one more field.
  std::vector<std::string_view> fields;
  const std::string_view text(S);
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t at = std::min(text.find(D, from), text.size());
    fields.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  // Empty fields before the first non-empty one never reach the result.
  const auto first =
      std::find_if(fields.begin(), fields.end(), [](std::string_view f) { return !f.empty(); });
  std::string out;
  out.reserve(S.size());
  for (auto it = fields.end(); it != first;) {
    --it;
    out.append(*it);
    if (it != first) out.push_back(D);
  }
  return out;
}

std::string PadStr(const std::string& S, std::int32_t Width, char Fill) {
  return Pad(S, Width, Fill, false);
}

std::string XPadStr(const std::string& S, std::int32_t Width, char Fill) {
  return Pad(S, Width, Fill, true);
}

std::string UpCaseStr(const std::string& S) {
  std::string out(S);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::int32_t HexCVDigit(char C) {
  if (IsDigit(C)) return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return 0;
}

std::int32_t CalcHex(const std::string& S) {
  if (S.empty() || S.size() > 2) return 0;
  const std::string digits = XPadStr(S, 2, '0');
  return 16 * HexCVDigit(digits[0]) + HexCVDigit(digits[1]);
}

bool IsNumeric(const std::string& S) {
  return !S.empty() && std::all_of(S.begin(), S.end(), IsDigit);
}

bool StrtoBool(const std::string& S) {
  return S == "TRUE";
}

std::string BooltoStr(bool Value) {
  return Value ? "TRUE" : "FALSE";
}

std::string GetStrZ(const std::string& S) {
  return S.substr(0, S.find('\0'));
}

std::string PChartoStr(const char* P) {
  std::string out = P ? std::string(P) : std::string();
  out.push_back('\0');
  return out;
}

std::string CopyArray(std::string_view Array, std::int32_t Count) {
  if (Count <= 0) return {};
  const std::string_view head = Array.substr(0, static_cast<std::size_t>(Count));
  return std::string(head.substr(0, head.find('\0')));
}

void FillPChar(char* Buffer, std::int32_t Bound, std::int32_t Count, char C) {
  if (!Buffer || Count <= 0 || Bound <= 0) return;
  std::memset(Buffer, C, static_cast<std::size_t>(std::min(Count, Bound)));
}

std::string WipeString(const std::string& S, char C) {
  std::string out(S);
  std::erase(out, C);
  return out;
}

std::string WipeChar(const std::string& S) {
  std::string out;
  std::copy_if(S.begin(), S.end(), std::back_inserter(out), IsDigit);
  return out.empty() ? "0" : out;
}

std::string ReplStr(const std::string& S, char C, const std::string& Replacement) {
  return ReplaceInOnePass(S, std::string_view(&C, 1), Replacement);
}

std::string tr(const std::string& S, const std::string& Search, const std::string& Replacement) {
  if (Search.empty() || S.find(Search) == std::string::npos) return S;
  // A replacement that holds the search text would replace forever: one pass.
  if (Replacement.find(Search) != std::string::npos)
    return ReplaceInOnePass(S, Search, Replacement);
  // A longer one may rebuild its own match with the text around it, and some such pairs grow
  // without end ("\0\0\0\0 " -> "  PORT" + ten NULs): past a bound well beyond any text the
  // package handles, rescanning gives up and the result is that of one pass.
  const std::size_t limit = Replacement.size() > Search.size() ? S.size() + 65536 : S.size();
  if (auto out = ReplaceUntilGone(S, Search, Replacement, limit)) return *std::move(out);
  return ReplaceInOnePass(S, Search, Replacement);
}

std::string CleanStr(const std::string& S) {
  return MaskControls(S, false);
}

std::string XCleanStr(const std::string& S) {
  return MaskControls(S, true);
}

std::string FilterToken(const std::string& S) {
  // Order matters: a "%" decoded by one row may start an escape that a later row decodes.
  static constexpr std::pair<const char*, const char*> kEscapes[] = {
      {"+", " "},   {"%0D", " "}, {"%0A", ""},  {"%3D", "="}, {"%2B", "+"},  {"%2C", ","},
      {"%2F", "/"}, {"%3B", ";"}, {"%3F", "?"}, {"%23", "#"}, {"%5C", "\\"}, {"%26", "&"},
      {"%25", "%"}, {"%24", "$"}, {"%28", "("}, {"%29", ")"}, {"%2E", "."},  {"%3E", ">"},
      {"%3A", ":"}, {"%3C", "<"}, {"%A4", "#"}, {"%A5", "#"}, {"%27", "'"},  {"%22", "\""},
  };
  std::string out(S);
  for (const auto& [escape, plain] : kEscapes) out = tr(out, escape, plain);
  return out;
}

void DumpHex(const std::string& S) {
  for (const std::string& line : HexDumpLines(S)) std::cout << line << '\n';
  std::cout.flush();
  if (!std::cout) throw std::ios_base::failure("DumpHex: standard output failed");
}

}  // namespace ravelin
