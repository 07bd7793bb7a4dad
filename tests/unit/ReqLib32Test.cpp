/*
 * Checks string helpers by comparing results with tables of expected values: tokenisers that cut a
 * piece off a string, padding and conversions, filters that rewrite text, and a hex dump written
 * to std::cout. Tokenisers that change their argument go through ExpectCuts, which compares both
 * the returned piece and what is left in the source. Texts with embedded NUL bytes are s-literals
 * or have an explicit length, as a plain literal would end at the first NUL. The tests keep no
 * common state, but the dump tests borrow the global std::cout and have to hand it back working.
 */
#include "ravelin/ReqLib32.h"

#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <string>
#include <vector>

namespace ravelin {
namespace {

using namespace std::string_literals;

// One cut of a tokeniser: what it returns and what it leaves in the source.
struct CutCase {
  std::string source;
  // 0 in the rows for Parse and ParseLine, whose wrappers ignore it; for PopBang '\0' is a real
  // delimiter.
  char delimiter;
  std::string piece;
  std::string rest;
};

// Takes a plain function pointer, so a wrapper lambda must capture nothing. Each row is cut on a
// copy, which keeps c.source intact for the failure message.
void ExpectCuts(std::string (*cut)(std::string&, char), const std::vector<CutCase>& cases) {
  for (const auto& c : cases) {
    std::string s = c.source;
    EXPECT_EQ(cut(s, c.delimiter), c.piece) << "source '" << c.source << "'";
    EXPECT_EQ(s, c.rest) << "source '" << c.source << "'";
  }
}

TEST(ReqLib32Tokenisers, Parse) {
  // Leading blanks are skipped and a blank ends the piece; tabs and inner CRs belong to it. One CR
  // at the very end of the source is dropped: "A\tB C\r\r" gives "A\tB" and leaves "C\r".
  ExpectCuts([](std::string& s, char) { return Parse(s); }, {{"", 0, "", ""},
                                                             {"   ", 0, "", ""},
                                                             {"ABC", 0, "ABC", ""},
                                                             {"ABC   ", 0, "ABC", ""},
                                                             {" A  B\r", 0, "A", "B"},
                                                             {"\r", 0, "", ""},
                                                             {"  \r", 0, "", ""},
                                                             {"A\rB C", 0, "A\rB", "C"},
                                                             {"A\tB C\r\r", 0, "A\tB", "C\r"}});
}

TEST(ReqLib32Tokenisers, ParseRepeatedlyLosesTrailingCrOnce) {
  // The first call already removes the CR at the far end. The double blank survives in the rest
  // until the next cut swallows it, and an exhausted source keeps giving "".
  std::string s = "  PORT 1  ok\r";
  EXPECT_EQ(Parse(s), "PORT");
  EXPECT_EQ(s, "1  ok");
  EXPECT_EQ(Parse(s), "1");
  EXPECT_EQ(Parse(s), "ok");
  EXPECT_EQ(Parse(s), "");
  EXPECT_EQ(s, "");
}

TEST(ReqLib32Tokenisers, PopBangAndPopReverse) {
  // Cuts at the first delimiter. "A:" and "A" both give "A" and an empty rest, so the result does
  // not tell whether a delimiter was there.
  ExpectCuts(PopBang, {{"A:B:C", ':', "A", "B:C"},
                       {"A:", ':', "A", ""},
                       {":A", ':', "", "A"},
                       {"ABC", ':', "ABC", ""},
                       {"", ':', "", ""},
                       {"A\0B"s, '\0', "A", "B"}});
  // Cuts at the last delimiter, returns the text behind it and leaves the text before it.
  ExpectCuts(PopReverse, {{"A.B.C", '.', "C", "A.B"},
                          {".A", '.', "A", ""},
                          {"A.", '.', "", "A"},
                          {"ABC", '.', "ABC", ""},
                          {"", '.', "", ""}});
}

TEST(ReqLib32Tokenisers, ParseLine) {
  // Only the pair CR LF ends a line: "L1\rL2\n" holds both characters but not side by side, so it
  // comes back whole.
  ExpectCuts([](std::string& s, char) { return ParseLine(s); },
             {{"L1\r\nL2\r\n", 0, "L1", "L2\r\n"},
              {"\r\n", 0, "", ""},
              {"", 0, "", ""},
              {"L1\rL2\n", 0, "L1\rL2\n", ""},
              {"\r\nX", 0, "", "X"}});
}

// Positions beyond 65535 must not wrap.
TEST(ReqLib32Tokenisers, LongStrings) {
  // In 16 bits, position 70000 would become 70000 - 65536 = 4464 and cut the piece short.
  const std::string big(70000, 'x');
  std::string s = big + " y";
  EXPECT_EQ(Parse(s), big);
  EXPECT_EQ(s, "y");
  s = big + ":y";
  EXPECT_EQ(PopBang(s, ':'), big);
  EXPECT_EQ(s, "y");
  s = "y." + big;
  EXPECT_EQ(PopReverse(s, '.'), big);
  EXPECT_EQ(s, "y");
}

TEST(ReqLib32Tokenisers, ReversePop) {
  // An empty piece in the middle is kept, one at either end is lost: "A,B," gives "B,A". Of two at
  // the end one remains, so "A,," gives ",A".
  const std::array<std::array<std::string, 2>, 7> cases{{{"A,B,C", "C,B,A"},
                                                         {"A,,B", "B,,A"},
                                                         {",A", "A"},
                                                         {"A,B,", "B,A"},
                                                         {"A,,", ",A"},
                                                         {",,", ""},
                                                         {"", ""}}};
  for (const auto& [in, out] : cases) EXPECT_EQ(ReversePop(in, ','), out) << in;
}

TEST(ReqLib32Conversion, Padding) {
  // XPadStr fills on the left, PadStr on the right. The width is a minimum: seven characters at
  // width 6 come back uncut, and a negative width adds nothing.
  EXPECT_EQ(XPadStr("5", 3, '0'), "005");
  EXPECT_EQ(XPadStr("7", 2, '0'), "07");
  EXPECT_EQ(PadStr("AB", 6, ' '), "AB    ");
  EXPECT_EQ(PadStr("ABCDEFG", 6, ' '), "ABCDEFG");
  EXPECT_EQ(XPadStr("ABCDEFG", 6, ' '), "ABCDEFG");
  EXPECT_EQ(PadStr("AB", -3, ' '), "AB");
}

TEST(ReqLib32Conversion, CalcHexAndHexCVDigit) {
  // Bad digits do not fail, they count as zero: "G1" is 0 * 16 + 1 = 1. A result of 0 therefore
  // does not prove that the text was a valid zero.
  const std::pair<std::string, int> cases[] = {{"F", 15}, {"1f", 31},  {"100", 0}, {"", 0},
                                               {"G1", 1}, {"FF", 255}, {"a", 10}};
  for (const auto& [text, value] : cases) EXPECT_EQ(CalcHex(text), value) << text;
}

TEST(ReqLib32Conversion, PredicatesAndBooleans) {
  EXPECT_FALSE(IsNumeric(""));
  EXPECT_TRUE(IsNumeric("007"));
  EXPECT_FALSE(IsNumeric("-1"));
  EXPECT_FALSE(IsNumeric("1 "));
  // Matches the exact spelling that BooltoStr writes, so the two undo each other.
  EXPECT_TRUE(StrtoBool("TRUE"));
  EXPECT_FALSE(StrtoBool("true"));
  EXPECT_FALSE(StrtoBool("True"));
  EXPECT_EQ(BooltoStr(true), "TRUE");
  EXPECT_EQ(BooltoStr(false), "FALSE");
  // '{' follows 'z' directly in ASCII and \xE4 lies outside it; neither may be shifted.
  EXPECT_EQ(UpCaseStr("abz{\xE4"), "ABZ{\xE4");
}

TEST(ReqLib32Conversion, NulTerminatedTexts) {
  EXPECT_EQ(GetStrZ("AB\0CD"s), "AB");
  EXPECT_EQ(GetStrZ("AB"), "AB");
  // The terminator is part of the result: "AB" gives three characters, and a null pointer gives a
  // single NUL.
  EXPECT_EQ(PChartoStr("AB"), "AB\0"s);
  EXPECT_EQ(PChartoStr(nullptr), "\0"s);
}

// The array views are cut from a larger buffer so that ASan would see a read past them.
TEST(ReqLib32Conversion, CopyArrayStaysInsideTheArray) {
  const char buffer[] = "ABCDEFGH";
  const std::string_view array(buffer, 4);
  EXPECT_EQ(CopyArray(array, 100), "ABCD");
  EXPECT_EQ(CopyArray(array, 2), "AB");
  EXPECT_EQ(CopyArray(array, 0), "");
  EXPECT_EQ(CopyArray(array, -1), "");
  // A NUL ends the copy even where the count would allow more.
  EXPECT_EQ(CopyArray(std::string_view("A\0B", 3), 3), "A");
}

TEST(ReqLib32Conversion, FillPCharStaysInsideItsBound) {
  char buffer[8] = "abcdefg";
  // The smaller of bound and count wins: min(3, 100) = 3 here, min(8, 2) = 2 below. No terminator
  // is written, so the old tail "defg" stays visible.
  FillPChar(buffer, 3, 100, 'X');
  EXPECT_STREQ(buffer, "XXXdefg");
  FillPChar(buffer, 8, 2, 'Y');
  EXPECT_STREQ(buffer, "YYXdefg");
  FillPChar(buffer, 8, 0, 'Z');
  FillPChar(buffer, 0, 5, 'Z');
  EXPECT_STREQ(buffer, "YYXdefg");
}

TEST(ReqLib32Filters, WipingAndCleaning) {
  EXPECT_EQ(WipeString("A-B--C", '-'), "ABC");
  // With no digit left the result is "0" rather than empty.
  EXPECT_EQ(WipeChar("ab"), "0");
  EXPECT_EQ(WipeChar(""), "0");
  EXPECT_EQ(WipeChar("a1b2"), "12");
  EXPECT_EQ(ReplStr("a,b,", ',', "<>"), "a<>b<>");
  EXPECT_EQ(ReplStr("a,b", ',', ""), "ab");
  // Control characters and bytes from 0x80 up become dots, while 0x7F passes. XCleanStr differs in
  // keeping CR and LF.
  const std::string raw = "A\r\n\x1F\x7F\x80\xFF ~"s;
  EXPECT_EQ(CleanStr(raw), "A...\x7F.. ~");
  EXPECT_EQ(XCleanStr(raw), "A\r\n.\x7F.. ~");
}

TEST(ReqLib32Filters, TrRescansUntilGoneOrOnePassWhenItWouldNeverEnd) {
  struct Case {
    std::string in, search, replacement, out;
  };
  // In "aaab" the b doubles with each a it passes, 1 to 2 to 4 to 8, which gives eight b before
  // the three a.
  const Case cases[] = {
      {"%22", "%2", "%", "%"},          // a replacement's output matches again
      {"aab", "ab", "ba", "baa"},       // a match across the text before a replacement
      {"a.b.c", ".", "::", "a::b::c"},  // growing replacement without the search text
      {"AbAB", "ab", "x", "AbAB"},      // case-sensitive
      {"abc", "", "x", "abc"},          // empty search
      {"aa", "a", "aa", "aaaa"},        // would never end: one pass instead
      {"xax", "a", "bab", "xbabx"},
      // A longer replacement is rescanned while the text stays within bounds.
      {"aaab", "ab", "bba", "bbbbbbbbaaa"},
      {"aaaab", "aab", "abbb", "abbbbbbb"},
      // ... and applied in one pass once it keeps rebuilding its match without end.
      {std::string(8, '\0') + " 1", "\0\0\0\0 "s, "  PORT" + std::string(10, '\0'),
       std::string(4, '\0') + "  PORT" + std::string(10, '\0') + "1"},
  };
  for (const auto& c : cases) EXPECT_EQ(tr(c.in, c.search, c.replacement), c.out) << c.in;
}

TEST(ReqLib32Filters, FilterToken) {
  // The replacements run one after another over the whole text, so their order matters: "%2524"
  // becomes "%24" and then "$". An escape without a row of its own, such as %41, stays as it is.
  const std::pair<std::string, std::string> cases[] = {
      {"a+b%3Dc", "a b=c"},
      {"%2524", "$"},  // a "%" from one row starts an escape for a later row
      {"%2B", "+"},    // a decoded "+" is not turned into a space
      {"l1%0D%0Al2", "l1 l2"},
      {"%2f%2F", "%2f/"},  // escapes are upper case only
      {"%41%22%5C%A4", "%41\"\\#"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(FilterToken(in), out) << in;
}

TEST(ReqLib32DumpHex, SeventeenBytesWriteTwoLines) {
  // A line holds 16 bytes, so the 17th stands alone and 15 fillers and 15 blanks keep its columns
  // aligned.
  std::string fillers;
  for (int i = 0; i < 15; ++i) fillers += "-- ";
  ::testing::internal::CaptureStdout();
  DumpHex("ABCDEFGHIJKLMNOP{");
  // An empty text adds no line to the captured output.
  DumpHex("");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            " |41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 |ABCDEFGHIJKLMNOP\n"
            " |7B " +
                fillers + "|." + std::string(15, ' ') + "\n");
}

TEST(ReqLib32DumpHex, OutputFailureIsReported) {
  std::cout.setstate(std::ios::badbit);
  EXPECT_THROW(DumpHex("A"), std::ios_base::failure);
  // Without this, std::cout would stay failed and swallow the output of later tests.
  std::cout.clear();
}

}  // namespace
}  // namespace ravelin
