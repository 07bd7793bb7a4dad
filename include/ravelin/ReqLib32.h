// String utilities: tokenising, padding, filtering, case folding, Boolean text, URL-style
// unescaping and a console hex dump. Strings are byte strings and may hold NUL bytes.
// The tokenisers that take the source by reference (Parse, PopBang, PopReverse, ParseLine)
// return the piece cut off and leave the rest in the source.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ravelin {

// Digit value to upper-case hexadecimal digit.
inline constexpr char HexDigit[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                      '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

// Tokenisers
std::string Parse(std::string& S);
std::string PopBang(std::string& S, char D);
std::string PopReverse(std::string& S, char D);
std::string ParseLine(std::string& S);
std::string ReversePop(const std::string& S, char D);

// Padding and conversion
std::string PadStr(const std::string& S, std::int32_t Width, char Fill);
std::string XPadStr(const std::string& S, std::int32_t Width, char Fill);
std::string UpCaseStr(const std::string& S);
std::int32_t HexCVDigit(char C);
std::int32_t CalcHex(const std::string& S);
bool IsNumeric(const std::string& S);
bool StrtoBool(const std::string& S);
std::string BooltoStr(bool Value);
std::string GetStrZ(const std::string& S);
// Characters up to the terminator plus one NUL; a null pointer gives just the NUL.
std::string PChartoStr(const char* P);
// At most Count characters from the start of Array, stopping before the first NUL; never reads
// beyond Array.
std::string CopyArray(std::string_view Array, std::int32_t Count);
// Writes Count copies of C from the start of Buffer, never more than Bound bytes; no terminator.
void FillPChar(char* Buffer, std::int32_t Bound, std::int32_t Count, char C);

// Filtering and replacing
std::string WipeString(const std::string& S, char C);
std::string WipeChar(const std::string& S);
std::string ReplStr(const std::string& S, char C, const std::string& Replacement);
// Replaces Search until it no longer occurs, rescanning from the start so a replacement's output
// can match again. A Replacement that holds Search (which would never end), or one that keeps
// rebuilding a match until the text has grown by 64 KiB (which might not), is applied in one pass.
std::string tr(const std::string& S, const std::string& Search, const std::string& Replacement);
std::string CleanStr(const std::string& S);
std::string XCleanStr(const std::string& S);
std::string FilterToken(const std::string& S);
// Hex dump of S on standard output, 16 bytes a line.
void DumpHex(const std::string& S);

}  // namespace ravelin
