// The string routines of ReqLib32 and HexStr on arbitrary text. The tokenisers must always make
// progress and give back exactly what they cut; the replacers must end, and tr must leave no
// occurrence behind when it rescans.
//
// Input (FuzzedDataProvider): delimiter, width, fill, search text, replacement text, then the
// subject text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "ravelin/HexStr.h"
#include "ravelin/ReqLib32.h"

namespace {

using namespace ravelin;

// Each round must shorten s, so a text of n characters can take at most n rounds; the rounds check
// turns an endless loop into a reported failure.
void CheckParse(const std::string& text) {
  std::string s = text;
  for (std::size_t rounds = 0; !s.empty(); ++rounds) {
    RAVELIN_FUZZ_CHECK(rounds <= text.size());
    const std::size_t before = s.size();
    const std::string word = Parse(s);
    RAVELIN_FUZZ_CHECK(word.find(' ') == std::string::npos);
    RAVELIN_FUZZ_CHECK(s.size() < before);
    RAVELIN_FUZZ_CHECK(s.empty() || s.front() != ' ');
    // Leading blanks may not produce an empty word while text remains: "  PORT 1" has to yield a
    // word at once. Only input that is used up, such as a text of blanks alone, may end with an
    // empty one.
    RAVELIN_FUZZ_CHECK(!word.empty() || s.empty());
  }
}

// Rejoining the parts proves that nothing but one delimiter was dropped, and a piece without d
// fixes which one. With "a;b;c" and ';', PopBang must give "a" and leave "b;c", while PopReverse
// gives "c" and leaves "a;b".
void CheckCuts(const std::string& text, char d) {
  {
    std::string s = text;
    const std::string piece = PopBang(s, d);
    if (text.find(d) == std::string::npos)
      RAVELIN_FUZZ_CHECK(piece == text && s.empty());
    else
      RAVELIN_FUZZ_CHECK(piece + d + s == text && piece.find(d) == std::string::npos);
  }
  {
    std::string s = text;
    const std::string piece = PopReverse(s, d);
    if (text.find(d) == std::string::npos)
      RAVELIN_FUZZ_CHECK(piece == text && s.empty());
    else
      RAVELIN_FUZZ_CHECK(s + d + piece == text && piece.find(d) == std::string::npos);
  }
  {
    std::string s = text;
    std::string joined;
    while (!s.empty()) {
      // This has to be read before ParseLine cuts s, because a last line without a terminator
      // looks the same afterwards. For "a\r\nb" it is true, then false, so joined gets exactly one
      // "\r\n".
      const bool ended = s.find("\r\n") != std::string::npos;
      const std::size_t before = s.size();
      const std::string line = ParseLine(s);
      RAVELIN_FUZZ_CHECK(line.find("\r\n") == std::string::npos && s.size() < before);
      joined += line;
      if (ended) joined += "\r\n";
    }
    RAVELIN_FUZZ_CHECK(joined == text);
  }
  const std::string reversed = ReversePop(text, d);
  RAVELIN_FUZZ_CHECK(reversed.size() <= text.size());
}

void CheckReplace(const std::string& text, const std::string& search, const std::string& repl,
                  char c) {
  const std::string out = tr(text, search, repl);
  if (search.empty() || text.find(search) == std::string::npos) RAVELIN_FUZZ_CHECK(out == text);
  // Removing a match can form a new one: cutting "ab" from "aabb" leaves "ab" again, so a single
  // pass would fail here. A replacement that contains the search text may leave matches, and
  // longer replacements are not held to this rule.
  if (!search.empty() && repl.find(search) == std::string::npos && repl.size() <= search.size())
    RAVELIN_FUZZ_CHECK(out.find(search) == std::string::npos);
  const std::string single = ReplStr(text, c, repl);
  RAVELIN_FUZZ_CHECK(repl.find(c) != std::string::npos || single.find(c) == std::string::npos);
  const std::string filtered = FilterToken(text);
  RAVELIN_FUZZ_CHECK(filtered.size() <= text.size());
}

void CheckOthers(const std::string& text, char c, std::int32_t width) {
  const std::string padded = PadStr(text, width, c);
  const std::string xpadded = XPadStr(text, width, c);
  RAVELIN_FUZZ_CHECK(padded.size() == xpadded.size());
  // The inner max turns a negative width into 0 before the conversion to size_t, where -4 would
  // become a huge number. Three characters padded to width 8 give 8, and to width -4 stay 3.
  RAVELIN_FUZZ_CHECK(padded.size() == std::max<std::size_t>(text.size(), std::max(width, 0)));
  RAVELIN_FUZZ_CHECK(padded.compare(0, text.size(), text) == 0);
  RAVELIN_FUZZ_CHECK(UpCaseStr(text).size() == text.size());
  RAVELIN_FUZZ_CHECK(CleanStr(text).size() == text.size());
  RAVELIN_FUZZ_CHECK(XCleanStr(text).size() == text.size());
  RAVELIN_FUZZ_CHECK(WipeString(text, c).find(c) == std::string::npos);
  RAVELIN_FUZZ_CHECK(IsNumeric(WipeChar(text)));
  const std::int32_t hex = CalcHex(text);
  RAVELIN_FUZZ_CHECK(hex >= 0 && hex <= 255);
  RAVELIN_FUZZ_CHECK(GetStrZ(text).find('\0') == std::string::npos);
  const std::string copied = CopyArray(text, width);
  RAVELIN_FUZZ_CHECK(copied.size() <= text.size() && copied.find('\0') == std::string::npos);
  std::string buffer = text;
  // The width may be negative or far beyond the size passed, so a write outside the buffer is left
  // to the sanitizer to catch.
  FillPChar(buffer.data(), static_cast<std::int32_t>(buffer.size()), width, c);
  RAVELIN_FUZZ_CHECK(buffer.size() == text.size());
  const auto lines = HexDumpLines(text);
  // Sixteen bytes go on a line, rounded up: 17 bytes need two lines and empty text none.
  RAVELIN_FUZZ_CHECK(lines.size() == (text.size() + 15) / 16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // FuzzedDataProvider takes integers from the back of the input and strings from the front, so
  // reordering these reads changes what existing seeds mean.
  const char d = in.ConsumeIntegral<char>();
  const std::int32_t width = in.ConsumeIntegralInRange<std::int32_t>(-4, 4096);
  const std::string search = in.ConsumeRandomLengthString(16);
  const std::string repl = in.ConsumeRandomLengthString(16);
  const std::string text = in.ConsumeRemainingBytesAsString();
  CheckParse(text);
  CheckCuts(text, d);
  CheckReplace(text, search, repl, d);
  CheckOthers(text, d, width);
  return 0;
}
