// Published properties: each class lists its properties once, in declaration order, with kind,
// type name and accessors; any of them can then be read and written by name as text
// (GetPropValue, SetPropValue), listed in order (PropertyNames), and stored in form files
// (FormFile.h).
//
// Publishing a class: declare two members in the class and build the list once, next to it.
//
//   class TL2Beacon : public TDiagnostic {
//    public:
//     static const TClassInfo& StaticClassInfo();
//     const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
//     ...
//   };
//
//   const TClassInfo& TL2Beacon::StaticClassInfo() {
//     static const TClassInfo info =
//         ClassInfoBuilder<TL2Beacon>("TL2Beacon")
//             .Property("CallSign", &TL2Beacon::CallSign, &TL2Beacon::SetCallSign)  // write method
//             .Field("Text", &TL2Beacon::Text)           // public member, read/written directly
//             .ReadOnly("Running", &TL2Beacon::Running)  // getter only: never written
//             .Inherit(DiagnosticProperties())           // DEBUG, TRACE, LogFileName
//             .Event("OnBeacon", &TL2Beacon::OnBeacon)   // std::function member: listed only
//             .Build();
//     return info;
//   }
//
// A getter is a const member function, a data member or a callable (const C&); a setter a member
// function taking the value, a data member or a callable (C&, value). The value type is the
// getter's result: bool, any integer type (not char), std::string, TColor, a named enumeration or
// a TSet of one. An enumeration is named by specialising EnumNames (below); any other type by
// specialising PropTraits. Inherit() may sit anywhere in the list, so a base's properties can
// come where the declaration order puts them; a derived class starts its list with
// Inherit(Base::StaticClassInfo()).
//
// Names (of properties, enumeration values, Booleans) compare without regard to ASCII case, as
// the classic framework's identifiers do; colour names are the exception (Graphics.h matches them).
//
// Values as text, the same in GetPropValue/SetPropValue and in form files, except that strings are
// quoted only in form files: Booleans True/False, integers decimal (reading also takes $hex),
// enumerations by identifier, sets in brackets "[akLeft, akTop]", colours by name or $00BBGGRR,
// binary data as hex digits. Events have no text value: GetPropValue gives "", SetPropValue and
// form files refuse them (a handler is code, not a setting); TPropInfo::Assigned tells whether
// one is set, and ClearEvents removes them all.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "ravelin/framework/Object.h"

namespace ravelin {

// Raised for an unknown property name, a value that does not parse for the property's type, a
// value out of its range, or a write to a read-only property or an event. The object is unchanged.
class EPropertyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TPropKind { String, Integer, Boolean, Enumeration, Set, Binary, Other, Event };

// ---- value traits -----------------------------------------------------------------------------
// A specialisation provides:
//   static constexpr TPropKind Kind;           // String and Binary choose the form-file literal
//   static constexpr std::string_view TypeName; // "Integer", "TLEDType", "TColor", ...
//   static std::string ToText(const T&);
//   static std::optional<T> FromText(std::string_view);  // nullopt: not a value of T
// A type used as a property value must be distinct from the built-in ones (TColor as an enum
// class or struct, not an alias of std::int32_t), or it would take the integer traits.
template <class T>
struct PropTraits;

template <class T>
concept PropValue = requires(const T& value, std::string_view text) {
  { PropTraits<T>::Kind } -> std::convertible_to<TPropKind>;
  { PropTraits<T>::TypeName } -> std::convertible_to<std::string_view>;
  { PropTraits<T>::ToText(value) } -> std::convertible_to<std::string>;
  { PropTraits<T>::FromText(text) } -> std::same_as<std::optional<T>>;
};

bool SameText(std::string_view a, std::string_view b);

namespace detail {
std::optional<std::int64_t> ParseSigned(std::string_view text);
std::optional<std::uint64_t> ParseUnsigned(std::string_view text);

template <class T>
constexpr std::string_view IntegerTypeName() {
  constexpr std::size_t size = sizeof(T);
  if constexpr (std::is_signed_v<T>)
    return size == 1 ? "ShortInt" : size == 2 ? "SmallInt" : size == 4 ? "Integer" : "Int64";
  else
    return size == 1 ? "Byte" : size == 2 ? "Word" : size == 4 ? "Cardinal" : "UInt64";
}

template <class T>
concept PlainInteger =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
    !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t> &&
    !std::is_same_v<T, wchar_t>;
}  // namespace detail

template <>
struct PropTraits<std::string> {
  static constexpr TPropKind Kind = TPropKind::String;
  static constexpr std::string_view TypeName = "string";
  static std::string ToText(const std::string& value) { return value; }
  static std::optional<std::string> FromText(std::string_view text) { return std::string(text); }
};

template <>
struct PropTraits<bool> {
  static constexpr TPropKind Kind = TPropKind::Boolean;
  static constexpr std::string_view TypeName = "Boolean";
  static std::string ToText(bool value) { return value ? "True" : "False"; }
  static std::optional<bool> FromText(std::string_view text) {
    if (SameText(text, "True")) return true;
    if (SameText(text, "False")) return false;
    return std::nullopt;
  }
};

template <detail::PlainInteger T>
struct PropTraits<T> {
  static constexpr TPropKind Kind = TPropKind::Integer;
  static constexpr std::string_view TypeName = detail::IntegerTypeName<T>();
  static std::string ToText(T value) { return std::to_string(value); }
  static std::optional<T> FromText(std::string_view text) {
    if constexpr (std::is_signed_v<T>) {
      const auto v = detail::ParseSigned(text);
      if (!v || *v < std::numeric_limits<T>::min() || *v > std::numeric_limits<T>::max())
        return std::nullopt;
      return static_cast<T>(*v);
    } else {
      const auto v = detail::ParseUnsigned(text);
      if (!v || *v > std::numeric_limits<T>::max()) return std::nullopt;
      return static_cast<T>(*v);
    }
  }
};

// Enumerations: specialise EnumNames with the identifiers in ordinal order (values 0, 1, ...):
//   template <> struct EnumNames<TLEDType> {
//     static constexpr std::string_view TypeName = "TLEDType";
//     static constexpr std::array<std::string_view, 6> Names = {"ltRound", ..., "ltDown"};
//   };
template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
  { EnumNames<E>::TypeName } -> std::convertible_to<std::string_view>;
  EnumNames<E>::Names.size();
};

namespace detail {
// Index of Name in Names, or -1.
int FindName(const std::string_view* Names, std::size_t Count, std::string_view Name);
}  // namespace detail

template <NamedEnum E>
struct PropTraits<E> {
  static constexpr TPropKind Kind = TPropKind::Enumeration;
  static constexpr std::string_view TypeName = EnumNames<E>::TypeName;
  // A value outside the table has no identifier; its ordinal is the best that can be shown.
  static std::string ToText(E value) {
    const auto ordinal = static_cast<std::size_t>(value);
    if (ordinal < EnumNames<E>::Names.size()) return std::string(EnumNames<E>::Names[ordinal]);
    return std::to_string(static_cast<std::underlying_type_t<E>>(value));
  }
  static std::optional<E> FromText(std::string_view text) {
    const int i = detail::FindName(EnumNames<E>::Names.data(), EnumNames<E>::Names.size(), text);
    if (i < 0) return std::nullopt;
    return static_cast<E>(i);
  }
};

// A Pascal-style set over a named enumeration of at most 32 values.
template <NamedEnum E>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> items) {
    for (E e : items) Include(e);
  }

  constexpr bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
  constexpr TSet& Include(E e) {
    FBits |= Bit(e);
    return *this;
  }
  constexpr TSet& Exclude(E e) {
    FBits &= ~Bit(e);
    return *this;
  }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr std::uint32_t Bits() const { return FBits; }

  friend constexpr TSet operator+(TSet a, TSet b) { return FromBits(a.FBits | b.FBits); }
  friend constexpr TSet operator-(TSet a, TSet b) { return FromBits(a.FBits & ~b.FBits); }
  friend constexpr TSet operator*(TSet a, TSet b) { return FromBits(a.FBits & b.FBits); }
  friend constexpr bool operator==(TSet, TSet) = default;

 private:
  static constexpr TSet FromBits(std::uint32_t bits) {
    TSet s;
    s.FBits = bits;
    return s;
  }
  static constexpr std::uint32_t Bit(E e) {
    const auto ordinal = static_cast<std::uint32_t>(e);
    return ordinal < 32 ? std::uint32_t{1} << ordinal : 0;
  }
  std::uint32_t FBits = 0;
};

namespace detail {
std::string SetToText(std::uint64_t Bits, const std::string_view* Names, std::size_t Count);
std::optional<std::uint64_t> SetFromText(std::string_view Text, const std::string_view* Names,
                                         std::size_t Count);
}  // namespace detail

template <NamedEnum E>
struct PropTraits<TSet<E>> {
  static constexpr TPropKind Kind = TPropKind::Set;
  static constexpr std::string_view TypeName = EnumNames<E>::TypeName;  // the element type
  static_assert(EnumNames<E>::Names.size() <= 32, "a set holds at most 32 elements");
  static std::string ToText(const TSet<E>& value) {
    return detail::SetToText(static_cast<std::uint64_t>(value.Bits()), EnumNames<E>::Names.data(),
                             EnumNames<E>::Names.size());
  }
  static std::optional<TSet<E>> FromText(std::string_view text) {
    const auto bits =
        detail::SetFromText(text, EnumNames<E>::Names.data(), EnumNames<E>::Names.size());
    if (!bits) return std::nullopt;
    TSet<E> set;
    for (std::size_t i = 0; i < EnumNames<E>::Names.size(); ++i)
      if ((*bits >> i) & 1) set.Include(static_cast<E>(i));
    return set;
  }
};

// Colours (Graphics.h): written by name ("clBtnFace") or as "$00BBGGRR"; read also in decimal.
// Colour names are matched as the colour table spells them.
enum TColor : std::int32_t;

template <>
struct PropTraits<TColor> {
  static constexpr TPropKind Kind = TPropKind::Integer;
  static constexpr std::string_view TypeName = "TColor";
  static std::string ToText(TColor value);
  static std::optional<TColor> FromText(std::string_view text);
};

// Binary values (an icon's data): traits of Kind Binary convert with these two, as upper-case hex
// digits; reading skips blanks and refuses an odd number of digits.
std::string BinaryToText(std::string_view Bytes);
std::optional<std::string> BinaryFromText(std::string_view Text);

// ---- the registry -------------------------------------------------------------------------------

struct TPropInfo {
  std::string Name;
  TPropKind Kind = TPropKind::Other;
  std::string TypeName;
  // Empty for events.
  std::function<std::string(const TObject&)> Get;
  // Events only: whether a handler is assigned, and removing it.
  std::function<bool(const TObject&)> Assigned;
  std::function<void(TObject&)> Clear;
  // Whether the text is a value this property takes (type and range); empty for events.
  std::function<bool(std::string_view)> Accepts;
  // Assigns an accepted text; empty for read-only properties and events.
  std::function<void(TObject&, std::string_view)> Set;

  bool Writable() const { return static_cast<bool>(Set); }
};

class TClassInfo {
 public:
  // Throws std::logic_error for a malformed or repeated property name.
  TClassInfo(std::string AClassName, std::vector<TPropInfo> AProperties);

  const std::string& ClassName() const { return FClassName; }
  const std::vector<TPropInfo>& Properties() const { return FProperties; }
  const TPropInfo* FindProperty(std::string_view AName) const;

 private:
  std::string FClassName;
  std::vector<TPropInfo> FProperties;
};

template <class C>
class ClassInfoBuilder {
 public:
  explicit ClassInfoBuilder(std::string AClassName) : FClassName(std::move(AClassName)) {}

  // Appends the base class's properties, so a derived list starts from its base's.
  ClassInfoBuilder& Inherit(const TClassInfo& Base) {
    FProperties.insert(FProperties.end(), Base.Properties().begin(), Base.Properties().end());
    return *this;
  }

  // Getter: a const member function, a data member or a callable taking const C&. Setter: a
  // member function taking the value, a data member, or a callable (C&, value).
  template <class Getter, class Setter>
  ClassInfoBuilder& Property(std::string AName, Getter AGetter, Setter ASetter) {
    using T = ValueType<Getter>;
    TPropInfo& info = Add<T>(std::move(AName), AGetter);
    info.Set = [ASetter, name = info.Name](TObject& object, std::string_view text) {
      std::optional<T> value = PropTraits<T>::FromText(text);
      if (!value) throw EPropertyError(InvalidValueMessage(name, text));
      C& self = static_cast<C&>(object);
      if constexpr (std::is_member_object_pointer_v<Setter>)
        self.*ASetter = std::move(*value);
      else
        std::invoke(ASetter, self, std::move(*value));
    };
    return *this;
  }

  template <class Member>
  requires std::is_member_object_pointer_v<Member> ClassInfoBuilder& Field(std::string AName,
                                                                           Member AMember) {
    return Property(std::move(AName), AMember, AMember);
  }

  template <class Getter>
  ClassInfoBuilder& ReadOnly(std::string AName, Getter AGetter) {
    Add<ValueType<Getter>>(std::move(AName), AGetter);
    return *this;
  }

  // Event members are std::function objects; they are listed but carry no text value.
  template <class Member>
  requires std::is_member_object_pointer_v<Member> ClassInfoBuilder& Event(
      std::string AName, Member AMember, std::string ATypeName = "event") {
    TPropInfo info;
    info.Name = std::move(AName);
    info.Kind = TPropKind::Event;
    info.TypeName = std::move(ATypeName);
    info.Assigned = [AMember](const TObject& object) {
      return static_cast<bool>(static_cast<const C&>(object).*AMember);
    };
    info.Clear = [AMember](TObject& object) { static_cast<C&>(object).*AMember = {}; };
    FProperties.push_back(std::move(info));
    return *this;
  }

  // Limits the integer property added last to Min..Max (a Pascal subrange such as 0..5).
  ClassInfoBuilder& Range(std::int64_t Min, std::int64_t Max) {
    if (FProperties.empty() || FProperties.back().Kind != TPropKind::Integer)
      throw std::logic_error("Range follows an integer property");
    TPropInfo& info = FProperties.back();
    auto inRange = [Min, Max](std::string_view text) {
      const auto v = detail::ParseSigned(text);
      return v && *v >= Min && *v <= Max;
    };
    info.Accepts = [inRange, accepts = std::move(info.Accepts)](std::string_view text) {
      return accepts(text) && inRange(text);
    };
    if (info.Set)
      info.Set = [inRange, set = std::move(info.Set), name = info.Name](TObject& object,
                                                                        std::string_view text) {
        if (!inRange(text)) throw EPropertyError(InvalidValueMessage(name, text));
        set(object, text);
      };
    info.TypeName += " (" + std::to_string(Min) + ".." + std::to_string(Max) + ")";
    return *this;
  }

  TClassInfo Build() { return TClassInfo(std::move(FClassName), std::move(FProperties)); }

 private:
  template <class Getter>
  using ValueType = std::remove_cvref_t<std::invoke_result_t<Getter, const C&>>;

  static std::string InvalidValueMessage(const std::string& name, std::string_view text) {
    return "invalid value '" + std::string(text) + "' for property " + name;
  }

  template <class T, class Getter>
  TPropInfo& Add(std::string AName, Getter AGetter) {
    static_assert(PropValue<T>, "the property's type needs a PropTraits specialisation");
    TPropInfo info;
    info.Name = std::move(AName);
    info.Kind = PropTraits<T>::Kind;
    info.TypeName = std::string(PropTraits<T>::TypeName);
    info.Get = [AGetter](const TObject& object) {
      return PropTraits<T>::ToText(std::invoke(AGetter, static_cast<const C&>(object)));
    };
    info.Accepts = [](std::string_view text) { return PropTraits<T>::FromText(text).has_value(); };
    FProperties.push_back(std::move(info));
    return FProperties.back();
  }

  std::string FClassName;
  std::vector<TPropInfo> FProperties;
};

// ---- access by name
// -------------------------------------------------------------------------------

// The property's entry, or null when the object has none of that name.
const TPropInfo* FindPropInfo(const TObject& Object, std::string_view Name);
// The value as text; "" for an event. Throws EPropertyError for an unknown name.
std::string GetPropValue(const TObject& Object, std::string_view Name);
// Assigns through the write method where there is one. Throws EPropertyError, changing nothing,
// for an unknown name, a read-only property, an event, or a text that is no value of the type.
void SetPropValue(TObject& Object, std::string_view Name, std::string_view Text);
// Every published property, events included, in declaration order.
std::vector<std::string> PropertyNames(const TObject& Object);
// Removes the handler of every published event of Object, whatever events its class has: for an
// owner whose handlers reach things that go before the object does.
void ClearEvents(TObject& Object);

}  // namespace ravelin
