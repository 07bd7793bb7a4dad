/*
 * Gives access to an object's properties by name, with values as text. A TClassInfo holds the
 * property table and checks it when built; the free functions find an entry through the object's
 * ClassInfo and call the accessors stored in it. The helpers in detail turn numbers, names and
 * sets into text and back. Parsers report bad text with an empty result, while reading or writing
 * an unknown property throws EPropertyError. Names match without regard to ASCII case throughout.
 */
#include "ravelin/framework/TypeInfo.h"

#include <charconv>

#include "Identifiers.h"
#include "ravelin/HexStr.h"
#include "ravelin/framework/Graphics.h"

namespace ravelin {

namespace {

// Works on ASCII alone and ignores the locale, so bytes of other characters pass unchanged.
char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Dotted identifiers ("Icon.Data") are allowed so a nested persistent can be listed flat.
bool IsPropertyName(std::string_view name) {
  // Checks the parts between dots one at a time: "Icon", then "Data". For the last part dot is
  // npos, and substr takes the rest.
  while (true) {
    const std::size_t dot = name.find('.');
    if (!detail::IsIdentifier(name.substr(0, dot))) return false;
    if (dot == std::string_view::npos) return true;
    name.remove_prefix(dot + 1);
  }
}

std::string_view TrimBlanks(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Returns -1 for anything that is not a hex digit.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = AsciiUpper(c);
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Digits only, decimal or "$" hex; whole text, no blanks or sign.
std::optional<std::uint64_t> ParseMagnitude(std::string_view text) {
  int base = 10;
  if (!text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  // For an unsigned type from_chars takes no sign, and it skips no blanks. It stops at the first
  // character that is not a digit, so comparing end with the end of the text is what refuses
  // "12x". A number too large for 64 bits comes back as an error code.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Turns a failed lookup into an exception, so GetPropValue and SetPropValue can use the reference
// without a test.
const TPropInfo& RequireProp(const TObject& object, std::string_view name) {
  const TPropInfo* info = FindPropInfo(object, name);
  if (info == nullptr)
    throw EPropertyError("unknown property '" + std::string(name) + "' of " + object.ClassName());
  return *info;
}

}  // namespace

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

namespace detail {

// The minus sign comes before the "$", so "-$10" is -16.
std::optional<std::int64_t> ParseSigned(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  const auto magnitude = ParseMagnitude(text);
  if (!magnitude) return std::nullopt;
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    // The negative range reaches one further than the positive, so a magnitude of 2^63 is allowed
    // here. Subtracting from 0 as unsigned avoids negating a value that has no positive signed
    // counterpart.
    if (*magnitude > max + 1) return std::nullopt;
    return static_cast<std::int64_t>(0 - *magnitude);
  }
  if (*magnitude > max) return std::nullopt;
  return static_cast<std::int64_t>(*magnitude);
}

std::optional<std::uint64_t> ParseUnsigned(std::string_view text) {
  return ParseMagnitude(text);
}

// Returns the position of the first match, or -1. SetFromText uses that position as the bit
// number.
int FindName(const std::string_view* Names, std::size_t Count, std::string_view Name) {
  for (std::size_t i = 0; i < Count; ++i)
    if (SameText(Names[i], Name)) return static_cast<int>(i);
  return -1;
}

// Bit i stands for Names[i]: with names A, B and C, the value 5 gives "[A, C]" and 0 gives "[]".
// Bits from Count upwards are left out. Count must not exceed 64, the width of Bits.
std::string SetToText(std::uint64_t Bits, const std::string_view* Names, std::size_t Count) {
  std::string text = "[";
  for (std::size_t i = 0; i < Count; ++i) {
    if (((Bits >> i) & 1) == 0) continue;
    if (text.size() > 1) text += ", ";
    text += Names[i];
  }
  text += ']';
  return text;
}

// Reverses SetToText, with blanks allowed round the brackets and names. One unknown name refuses
// the whole text, while a repeated name just sets its bit again.
std::optional<std::uint64_t> SetFromText(std::string_view Text, const std::string_view* Names,
                                         std::size_t Count) {
  Text = TrimBlanks(Text);
  if (Text.size() < 2 || Text.front() != '[' || Text.back() != ']') return std::nullopt;
  Text = TrimBlanks(Text.substr(1, Text.size() - 2));
  std::uint64_t bits = 0;
  if (Text.empty()) return bits;
  while (true) {
    const std::size_t comma = Text.find(',');
    const int i = FindName(Names, Count, TrimBlanks(Text.substr(0, comma)));
    if (i < 0) return std::nullopt;
    bits |= std::uint64_t{1} << i;
    if (comma == std::string_view::npos) return bits;
    Text.remove_prefix(comma + 1);
  }
}

}  // namespace detail

std::string PropTraits<TColor>::ToText(TColor value) {
  return ColorToString(value);
}

std::optional<TColor> PropTraits<TColor>::FromText(std::string_view text) {
  TColor color{};
  if (!StringToColor(std::string(text), color)) return std::nullopt;
  return color;
}

std::string BinaryToText(std::string_view Bytes) {
  std::string text;
  text.reserve(Bytes.size() * 2);
  for (char c : Bytes) text += HexByte(static_cast<std::uint8_t>(c));
  return text;
}

// Blanks may stand anywhere, even between the two digits of a byte: "4 1" gives the single byte 4
// * 16 + 1 = 65.
std::optional<std::string> BinaryFromText(std::string_view Text) {
  std::string bytes;
  // Holds the first digit of a pair until the second arrives; -1 means none is waiting.
  int high = -1;
  for (char c : Text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    const int digit = HexValue(c);
    if (digit < 0) return std::nullopt;
    if (high < 0) {
      high = digit;
    } else {
      bytes += static_cast<char>(high * 16 + digit);
      high = -1;
    }
  }
  // A digit left over means an odd count, which is refused.
  if (high >= 0) return std::nullopt;
  return bytes;
}

// Throws std::logic_error for a malformed or repeated name. FindProperty returns the first match,
// so a second entry differing only in case could never be reached. Messages use FClassName because
// the parameter has been moved from.
TClassInfo::TClassInfo(std::string AClassName, std::vector<TPropInfo> AProperties)
    : FClassName(std::move(AClassName)), FProperties(std::move(AProperties)) {
  for (std::size_t i = 0; i < FProperties.size(); ++i) {
    const std::string& name = FProperties[i].Name;
    if (!IsPropertyName(name))
      throw std::logic_error(FClassName + ": '" + name + "' is not a property name");
    for (std::size_t j = 0; j < i; ++j)
      if (SameText(FProperties[j].Name, name))
        throw std::logic_error(FClassName + ": property " + name + " is declared twice");
  }
}

// The pointer leads into FProperties, so it is good only while this TClassInfo lives.
const TPropInfo* TClassInfo::FindProperty(std::string_view AName) const {
  for (const TPropInfo& info : FProperties)
    if (SameText(info.Name, AName)) return &info;
  return nullptr;
}

// Null both for an object without class information and for an unknown name.
const TPropInfo* FindPropInfo(const TObject& Object, std::string_view Name) {
  const TClassInfo* info = Object.ClassInfo();
  return info != nullptr ? info->FindProperty(Name) : nullptr;
}

std::string GetPropValue(const TObject& Object, std::string_view Name) {
  const TPropInfo& info = RequireProp(Object, Name);
  // A property without a getter reads as empty text.
  return info.Get ? info.Get(Object) : std::string();
}

void SetPropValue(TObject& Object, std::string_view Name, std::string_view Text) {
  const TPropInfo& info = RequireProp(Object, Name);
  // The checks run from the property to the value, and Set is called only with text that Accepts
  // has passed. A refused value therefore leaves the object untouched by Set.
  if (info.Kind == TPropKind::Event)
    throw EPropertyError("event " + info.Name + " of " + Object.ClassName() +
                         " cannot be set from text");
  if (!info.Writable())
    throw EPropertyError("property " + info.Name + " of " + Object.ClassName() + " is read-only");
  if (!info.Accepts(Text))
    throw EPropertyError("invalid value '" + std::string(Text) + "' for property " + info.Name +
                         " (" + info.TypeName + ") of " + Object.ClassName());
  info.Set(Object, Text);
}

std::vector<std::string> PropertyNames(const TObject& Object) {
  std::vector<std::string> names;
  if (const TClassInfo* info = Object.ClassInfo())
    for (const TPropInfo& prop : info->Properties()) names.push_back(prop.Name);
  return names;
}

void ClearEvents(TObject& Object) {
  if (const TClassInfo* info = Object.ClassInfo())
    for (const TPropInfo& prop : info->Properties())
      if (prop.Clear) prop.Clear(Object);
}

}  // namespace ravelin
