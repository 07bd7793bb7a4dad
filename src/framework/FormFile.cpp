/*
 * Writes a component tree as indented text, and reads such text back into an existing component or
 * a new one. Reading goes in stages: the lexer cuts tokens, the parser builds a plain tree that
 * touches no component, Prepare checks that tree against the real classes and properties, and
 * Commit assigns the values. Errors of syntax, class or property are thus raised before an
 * existing component is changed, while an error thrown by a setter comes up only in Commit. The
 * plan made by Prepare points into the parsed tree, so that tree must outlive it.
 */
#include "ravelin/framework/FormFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_set>
#include <vector>

#include "Identifiers.h"
#include "ravelin/ReqLib32.h"
#include "ravelin/framework/ClassRegistry.h"
#include "ravelin/framework/TypeInfo.h"

namespace ravelin {

EFormError::EFormError(int ALine, const std::string& AMessage)
    : std::runtime_error(ALine != 0 ? "line " + std::to_string(ALine) + ": " + AMessage : AMessage),
      FLine(ALine) {}

namespace {

using detail::IsDigit;
using detail::IsIdentChar;
using detail::IsIdentStart;

// Must stay even, since two digits make a byte. A value of 130 digits is written as rows of 64, 64
// and 2.
constexpr std::size_t kBinaryDigitsPerLine = 64;

// Plain ASCII only; bytes from 127 up count as unprintable, so strings holding them are written as
// # codes.
bool IsPrintable(unsigned char c) {
  return c >= 32 && c < 127;
}

// The inverse of Lexer::StringParts. The bytes a, line feed, b become 'a'#10'b', and it's becomes
// 'it''s'. A digit after a code is safely apart from it, because the digit opens a new quoted run:
// #10'5'.
std::string QuoteString(std::string_view s) {
  if (s.empty()) return "''";
  std::string out;
  bool quoted = false;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsPrintable(c)) {
      if (!quoted) out += '\'';
      quoted = true;
      out += ch;
      if (ch == '\'') out += '\'';
    } else {
      if (quoted) out += '\'';
      quoted = false;
      out += '#';
      out += std::to_string(c);
    }
  }
  // Only a run still open needs closing; a string that ends in a # code has closed its run
  // already.
  if (quoted) out += '\'';
  return out;
}

// ---- writer -----------------------------------------------------------------------------------

void WriteValue(std::string& out, const std::string& indent, TPropKind kind,
                const std::string& text) {
  switch (kind) {
    case TPropKind::String:
      out += QuoteString(text);
      break;
    case TPropKind::Binary:
      // Each row starts on a new line, two blanks deeper than the property; an empty value gives
      // just {}.
      out += '{';
      for (std::size_t i = 0; i < text.size(); i += kBinaryDigitsPerLine)
        out.append("\n").append(indent).append("  ").append(text, i, kBinaryDigitsPerLine);
      out += '}';
      break;
    default:
      // Other kinds go out exactly as the property's Get returned them, without quotes or escapes.
      out += text;
  }
}

// The order of output is part of the format: properties come before nested objects, because the
// parser refuses a property that follows one.
void WriteObject(std::string& out, const TComponent& component, const std::string& indent) {
  out.append(indent).append("object ");
  if (!component.Name().empty()) out.append(component.Name()).append(": ");
  out.append(component.ClassName()).append("\n");
  const std::string inner = indent + "  ";
  if (const TClassInfo* info = component.ClassInfo()) {
    for (const TPropInfo& prop : info->Properties()) {
      // Check refuses events and read-only properties, so writing them would make text that cannot
      // be read back.
      if (prop.Kind == TPropKind::Event || !prop.Writable()) continue;
      out.append(inner).append(prop.Name).append(" = ");
      WriteValue(out, inner, prop.Kind, prop.Get(component));
      out += '\n';
    }
  }
  for (int i = 0; i < component.ComponentCount(); ++i)
    WriteObject(out, *component.Components(i), inner);
  out.append(indent).append("end\n");
}

// ---- lexer ------------------------------------------------------------------------------------

enum class TokKind { Ident, Number, String, Binary, Symbol, End };

// A default token is an End token, which is what Next returns once the text is used up. Symbol has
// a meaning only when Kind is Symbol.
struct Token {
  TokKind Kind = TokKind::End;
  std::string Text;  // identifier, bare number, decoded string bytes, or hex digits
  char Symbol = 0;
  int Line = 1;
};

bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Keeps control bytes out of error messages: x is shown as 'x', byte 7 as #7.
std::string Shown(char c) {
  const auto u = static_cast<unsigned char>(c);
  return IsPrintable(u) ? std::string("'") + c + "'" : "#" + std::to_string(u);
}

// Makes one pass over a view, so the text must outlive the lexer. Line numbers advance only in
// SkipBlanks and BinaryDigits, as no other token can contain a line break.
class Lexer {
 public:
  explicit Lexer(std::string_view text) : FText(text) {
    // Skips a UTF-8 byte order mark, which would otherwise be the first character of the first
    // token.
    if (FText.substr(0, 3) == "\xEF\xBB\xBF") FPos = 3;
  }

  Token Next() {
    SkipBlanks();
    Token tok;
    tok.Line = FLine;
    // Can be reached again and again: each further call gives another End token with the last line
    // number.
    if (FPos >= FText.size()) return tok;
    const char c = FText[FPos];
    if (IsIdentStart(c)) {
      tok.Kind = TokKind::Ident;
      tok.Text = Identifier();
    } else if (IsDigit(c) || c == '-' || c == '$') {
      // Gathers loosely and checks nothing: -12, $FF and 3.5 pass, but so does 12ab. The
      // property's Accepts decides later whether the text is a value.
      tok.Kind = TokKind::Number;
      // The first character is taken without a test because a leading minus is not among those the
      // loop accepts.
      const std::size_t start = FPos++;
      while (FPos < FText.size() &&
             (IsIdentChar(FText[FPos]) || FText[FPos] == '.' || FText[FPos] == '$'))
        ++FPos;
      tok.Text = FText.substr(start, FPos - start);
    } else if (c == '\'' || c == '#') {
      tok.Kind = TokKind::String;
      tok.Text = StringParts();
    } else if (c == '{') {
      tok.Kind = TokKind::Binary;
      tok.Text = BinaryDigits();
    } else if (c == '=' || c == ':' || c == '[' || c == ']' || c == ',' || c == '+') {
      tok.Kind = TokKind::Symbol;
      tok.Symbol = c;
      ++FPos;
    } else {
      throw EFormError(FLine, "unexpected character " + Shown(c));
    }
    return tok;
  }

 private:
  void SkipBlanks() {
    while (FPos < FText.size() && IsBlank(FText[FPos])) {
      if (FText[FPos] == '\n') ++FLine;
      ++FPos;
    }
  }

  // Dotted names ("Icon.Data") are one identifier.
  std::string Identifier() {
    const std::size_t start = FPos;
    while (true) {
      while (FPos < FText.size() && IsIdentChar(FText[FPos])) ++FPos;
      // A dot joins only when a name follows it. In "Icon." the identifier ends before the dot,
      // which Next then reports as an unexpected character.
      if (FPos + 1 < FText.size() && FText[FPos] == '.' && IsIdentStart(FText[FPos + 1]))
        ++FPos;
      else
        break;
    }
    return std::string(FText.substr(start, FPos - start));
  }

  // Adjacent quoted runs and #NN codes make one string: 'a'#13'b'.
  std::string StringParts() {
    std::string bytes;
    while (FPos < FText.size() && (FText[FPos] == '\'' || FText[FPos] == '#')) {
      if (FText[FPos] == '#') {
        ++FPos;
        bytes += static_cast<char>(CharCode());
        continue;
      }
      ++FPos;
      while (true) {
        // A quoted run may not span lines; a line break in the data has to be written as #13 or
        // #10. This also turns a forgotten quote into an error on its own line.
        if (FPos >= FText.size() || FText[FPos] == '\n' || FText[FPos] == '\r')
          throw EFormError(FLine, "unterminated string");
        const char c = FText[FPos++];
        if (c != '\'') {
          bytes += c;
        } else if (FPos < FText.size() && FText[FPos] == '\'') {
          // A doubled quote stands for one. For '''' the first opens the run, the middle two add
          // one quote and the last closes it.
          bytes += '\'';
          ++FPos;
        } else {
          break;
        }
      }
    }
    return bytes;
  }

  // Reads the number after #, decimal or, with $, hexadecimal: #65 and #$41 both give 65, the
  // latter as 4 * 16 + 1.
  int CharCode() {
    const bool hex = FPos < FText.size() && FText[FPos] == '$';
    if (hex) ++FPos;
    int value = 0;
    std::size_t digits = 0;
    while (FPos < FText.size() && (hex ? IsHexDigit(FText[FPos]) : IsDigit(FText[FPos]))) {
      const char c = FText[FPos++];
      // Setting bit 0x20 turns a capital letter into a small one, so B and b both give 11.
      const int digit = IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
      value = value * (hex ? 16 : 10) + digit;
      // Tested after each digit, so a long run of digits is stopped before the int can overflow.
      if (value > 255) throw EFormError(FLine, "character code above 255");
      ++digits;
    }
    if (digits == 0) throw EFormError(FLine, "character code expected after #");
    return value;
  }

  // Returns the hex digits as text, with blanks and line breaks dropped but nothing converted to
  // bytes. Errors about the whole value name the line of its opening brace, a bad character names
  // its own line.
  std::string BinaryDigits() {
    const int startLine = FLine;
    ++FPos;
    std::string digits;
    while (true) {
      if (FPos >= FText.size()) throw EFormError(startLine, "unterminated binary value");
      const char c = FText[FPos++];
      if (c == '}') break;
      if (c == '\n') ++FLine;
      if (IsBlank(c)) continue;
      if (!IsHexDigit(c))
        throw EFormError(FLine, "unexpected character " + Shown(c) + " in binary value");
      digits += c;
    }
    // Two digits make a byte, so an odd count means that one was lost or added.
    if (digits.size() % 2 != 0)
      throw EFormError(startLine, "odd number of hex digits in binary value");
    return digits;
  }

  std::string_view FText;
  std::size_t FPos = 0;
  int FLine = 1;
};

// ---- parser -------------------------------------------------------------------------------------

enum class Literal { String, Set, Binary, Bare };

// Text is in the form that the property's Accepts and Set are given: decoded bytes for a string,
// digits without braces for binary, and "[a, b]" for a set.
struct ParsedProp {
  std::string Name;
  Literal Kind = Literal::Bare;
  std::string Text;
  int Line = 0;
};

// Name stays empty when the text gives only a class.
struct ParsedObject {
  std::string Name;
  std::string ClassName;
  int Line = 0;
  std::vector<ParsedProp> Props;
  std::vector<ParsedObject> Children;
};

// The lexer takes dotted names as one identifier, which suits properties; names of components and
// classes are refused if they have a dot.
bool IsPlainIdent(std::string_view s) {
  return s.find('.') == std::string_view::npos;
}

// Recursive descent with one token of lookahead: FTok is the next token not yet used, and each
// method leaves it just past what it has read. The constructor loads the first one.
class Parser {
 public:
  explicit Parser(std::string_view text) : FLexer(text) { Advance(); }

  ParsedObject Parse() {
    ParsedObject root = Object(1);
    // The text holds exactly one root object; anything but blanks after its end is an error.
    if (FTok.Kind != TokKind::End) throw EFormError(FTok.Line, "text after the final end");
    return root;
  }

 private:
  void Advance() { FTok = FLexer.Next(); }
  // The lexer knows no keywords; "object" and "end" arrive as identifiers and are told apart here
  // by their text.
  bool AtKeyword(std::string_view word) const {
    return FTok.Kind == TokKind::Ident && SameText(FTok.Text, word);
  }
  bool AtSymbol(char c) const { return FTok.Kind == TokKind::Symbol && FTok.Symbol == c; }

  std::string PlainIdent(const char* what) {
    if (FTok.Kind != TokKind::Ident || !IsPlainIdent(FTok.Text))
      throw EFormError(FTok.Line, std::string(what) + " expected");
    std::string text = std::move(FTok.Text);
    Advance();
    return text;
  }

  // The root is at depth 1. The limit bounds the recursion here and also that of Prepare and
  // Assign, which walk the same tree.
  ParsedObject Object(int depth) {
    if (depth > MAX_FORM_NESTING)
      throw EFormError(
          FTok.Line, "objects nested deeper than " + std::to_string(MAX_FORM_NESTING) + " levels");
    if (!AtKeyword("object")) throw EFormError(FTok.Line, "'object' expected");
    ParsedObject obj;
    obj.Line = FTok.Line;
    Advance();
    // Whether this is a name or a class shows only at the next token. "object Ok: TButton" first
    // stores Ok as the class, then moves it to Name; "object TButton" leaves it in place.
    obj.ClassName = PlainIdent("component name or class name");
    if (AtSymbol(':')) {
      Advance();
      obj.Name = std::move(obj.ClassName);
      obj.ClassName = PlainIdent("class name");
    }
    while (!AtKeyword("end")) {
      // Tested before the rest so that a missing end is reported with the line of the object left
      // open, not as a missing property name.
      if (FTok.Kind == TokKind::End)
        throw EFormError(FTok.Line,
                         "'end' expected for object at line " + std::to_string(obj.Line));
      if (AtKeyword("object")) {
        obj.Children.push_back(Object(depth + 1));
      } else {
        if (!obj.Children.empty()) throw EFormError(FTok.Line, "property after a nested object");
        obj.Props.push_back(Property());
      }
    }
    Advance();
    return obj;
  }

  ParsedProp Property() {
    ParsedProp prop;
    prop.Line = FTok.Line;
    if (FTok.Kind != TokKind::Ident) throw EFormError(FTok.Line, "property name expected");
    prop.Name = std::move(FTok.Text);
    Advance();
    if (!AtSymbol('=')) throw EFormError(FTok.Line, prop.Name + ": '=' expected");
    Advance();
    switch (FTok.Kind) {
      case TokKind::String:
        prop.Kind = Literal::String;
        prop.Text = std::move(FTok.Text);
        Advance();
        // Strings joined by + make one value and may stand on several lines: 'ab' + 'cd' gives
        // abcd.
        while (AtSymbol('+')) {
          Advance();
          if (FTok.Kind != TokKind::String)
            throw EFormError(FTok.Line, prop.Name + ": string expected after +");
          prop.Text += FTok.Text;
          Advance();
        }
        break;
      case TokKind::Binary:
        prop.Kind = Literal::Binary;
        prop.Text = std::move(FTok.Text);
        Advance();
        break;
      case TokKind::Ident:
      case TokKind::Number:
        prop.Kind = Literal::Bare;
        prop.Text = std::move(FTok.Text);
        Advance();
        break;
      default:
        // What is left is a symbol or the end of the text, and only an opening bracket can start a
        // value.
        if (!AtSymbol('[')) throw EFormError(FTok.Line, prop.Name + ": value expected");
        prop.Kind = Literal::Set;
        prop.Text = SetElements(prop.Name);
    }
    return prop;
  }

  // Enters at the opening bracket and returns the set with uniform spacing: [a,b] becomes "[a,
  // b]", and an empty set "[]".
  std::string SetElements(const std::string& name) {
    Advance();
    std::string text = "[";
    if (!AtSymbol(']')) {
      while (true) {
        // An element is required here after each comma too, so [a,] is refused.
        if (FTok.Kind != TokKind::Ident && FTok.Kind != TokKind::Number)
          throw EFormError(FTok.Line, name + ": set element expected");
        if (text.size() > 1) text += ", ";
        text += FTok.Text;
        Advance();
        if (AtSymbol(']')) break;
        if (!AtSymbol(',')) throw EFormError(FTok.Line, name + ": ',' or ']' expected");
        Advance();
      }
    }
    Advance();
    return text + "]";
  }

  Lexer FLexer;
  Token FTok;
};

// Puts back the quotes or braces that the lexer took off, so an error message shows the value much
// as the file has it.
std::string ShowLiteral(const ParsedProp& prop) {
  switch (prop.Kind) {
    case Literal::String:
      return QuoteString(prop.Text);
    case Literal::Binary:
      return "{" + prop.Text + "}";
    default:
      return prop.Text;
  }
}

// Compares only the form of the value with the kind of property: a bare 12 does not fit a String
// property, though '12' does. Whether the content is valid is left to Accepts.
bool LiteralFits(TPropKind kind, Literal literal) {
  switch (kind) {
    case TPropKind::String:
      return literal == Literal::String;
    case TPropKind::Binary:
      return literal == Literal::Binary;
    case TPropKind::Set:
      return literal == Literal::Set;
    case TPropKind::Other:
      return literal == Literal::Bare || literal == Literal::Set;
    default:
      return literal == Literal::Bare;
  }
}

}  // namespace

// ---- checking and assigning
// ------------------------------------------------------------------------

// Friend of TComponent: it sets the loading flag and attaches new components to their owners.
class TFormReader {
 public:
  // The target keeps its identity and its owner; only its contents are loaded, so the class in the
  // text must be the target's own.
  static void Read(std::string_view text, TComponent& target) {
    const ParsedObject root = Parser(text).Parse();
    if (!SameText(root.ClassName, target.ClassName()))
      throw EFormError(root.Line,
                       "class " + root.ClassName + " does not match " + target.ClassName());
    CheckRootName(root, target.Owner(), &target);
    Node plan = Prepare(root, &target);
    Commit(plan, nullptr);
  }

  static std::unique_ptr<TComponent> Create(std::string_view text) {
    const ParsedObject root = Parser(text).Parse();
    Node plan = Prepare(root, nullptr);
    Commit(plan, nullptr);
    // With a null owner Assign does not release the root, so the plan still holds it and can hand
    // it to the caller.
    return std::move(plan.Created);
  }

  static TComponent* Create(std::string_view text, TComponent& owner) {
    const ParsedObject root = Parser(text).Parse();
    CheckRootName(root, &owner, nullptr);
    Node plan = Prepare(root, nullptr);
    // Taken before Commit, which empties Created when it passes the component to its owner.
    TComponent* component = plan.Instance;
    try {
      Commit(plan, &owner);
    } catch (...) {
      // Take back a component that had already joined its owner, so it is freed with the plan.
      if (!plan.Created) {
        owner.RemoveComponent(component);
        plan.Created.reset(component);
      }
      throw;
    }
    return component;
  }

 private:
  // Pairs a parsed object with the component it will fill. Instance is set in either case, Created
  // only for a new component; dropping a plan frees those not yet handed over.
  struct Node {
    const ParsedObject* Source = nullptr;
    TComponent* Instance = nullptr;
    std::unique_ptr<TComponent> Created;  // new, not yet given to its owner
    std::vector<Node> Children;
  };

  // Everything that can be refused is refused here, before any existing component changes.
  // New components are made here, unowned, so their own property lists can be checked.
  static Node Prepare(const ParsedObject& source, TComponent* existing) {
    Node node;
    node.Source = &source;
    node.Instance = existing;
    if (existing == nullptr) {
      // Tested apart from the creation below, so that an unknown class and a constructor that
      // throws give different messages.
      if (FindClass(source.ClassName) == nullptr)
        throw EFormError(source.Line, "unknown class " + source.ClassName);
      try {
        node.Created = CreateComponent(source.ClassName);
      } catch (const std::exception& e) {
        throw EFormError(source.Line, "cannot create " + source.ClassName + ": " + e.what());
      }
      node.Instance = node.Created.get();
    }
    const TComponent& component = *node.Instance;
    for (const ParsedProp& prop : source.Props) Check(component, prop);
    std::unordered_set<std::string> names;
    for (const ParsedObject& child : source.Children) {
      // Names are compared in upper case, so Ok and OK clash. Unnamed children are exempt and may
      // repeat.
      if (!child.Name.empty() && !names.insert(UpCaseStr(child.Name)).second)
        throw EFormError(child.Line, "component " + child.Name + " appears twice");
      // A child already present under this name is updated in place, provided its class agrees;
      // with no match the recursive call creates a new one. Children that the text does not
      // mention get no node.
      TComponent* match = component.FindComponent(child.Name);
      if (match != nullptr && !SameText(match->ClassName(), child.ClassName))
        throw EFormError(child.Line, "component " + child.Name + " is a " + match->ClassName() +
                                         ", not a " + child.ClassName);
      node.Children.push_back(Prepare(child, match));
    }
    return node;
  }

  static void Check(const TComponent& component, const ParsedProp& prop) {
    const TPropInfo* info = FindPropInfo(component, prop.Name);
    if (info == nullptr)
      throw EFormError(prop.Line, "unknown property " + prop.Name + " of " + component.ClassName());
    if (info->Kind == TPropKind::Event)
      throw EFormError(prop.Line, prop.Name + ": events are not read from form files");
    if (!info->Writable()) throw EFormError(prop.Line, prop.Name + " is read-only");
    // The form is compared first, so Accepts is asked only about text of a fitting kind.
    if (!LiteralFits(info->Kind, prop.Kind) || !info->Accepts(prop.Text))
      throw EFormError(prop.Line,
                       prop.Name + " = " + ShowLiteral(prop) + ": not a valid " + info->TypeName);
  }

  // The name a file gives its root must not be taken by a sibling under the owner.
  static void CheckRootName(const ParsedObject& root, const TComponent* owner,
                            const TComponent* self) {
    // Self is let through, so that reading a component again under its present name is no clash.
    // An unnamed root or one without an owner has nothing to clash with.
    if (owner == nullptr || root.Name.empty()) return;
    const TComponent* other = owner->FindComponent(root.Name);
    if (other != nullptr && other != self)
      throw EFormError(root.Line, "a component named " + root.Name + " already exists");
  }

  // Assigns the whole tree before it calls Loaded on any component. If a setter throws, the
  // loading flags are taken back and Loaded is not called at all. The list may keep pointers to
  // nodes because the plan no longer grows.
  static void Commit(Node& root, TComponent* owner) {
    std::vector<Node*> loading;
    try {
      Assign(root, owner, loading);
    } catch (...) {
      for (Node* node : loading) node->Instance->FLoading = false;
      throw;
    }
    // All flags fall before the first Loaded, so no Loaded runs while another component of the
    // tree is still marked as loading. Parents come before their children.
    for (Node* node : loading) node->Instance->FLoading = false;
    for (Node* node : loading) node->Instance->Loaded();
  }

  static void Assign(Node& node, TComponent* owner, std::vector<Node*>& loading) {
    // Ownership passes here, before name and properties are set. Components that existed before
    // have no Created and stay where they are.
    if (owner != nullptr && node.Created) owner->InsertComponent(node.Created.release());
    TComponent& component = *node.Instance;
    component.FLoading = true;
    loading.push_back(&node);
    // An unnamed object in the text leaves the component's name alone.
    if (!node.Source->Name.empty()) component.SetName(node.Source->Name);
    for (const ParsedProp& prop : node.Source->Props) {
      try {
        // Check has already found this property and accepted its text, but the setter may still
        // throw; the handler adds the line and the property name.
        FindPropInfo(component, prop.Name)->Set(component, prop.Text);
      } catch (const std::exception& e) {
        throw EFormError(prop.Line, prop.Name + ": " + e.what());
      }
    }
    // The component becomes the owner of its new children, whatever owner it has itself.
    for (Node& child : node.Children) Assign(child, &component, loading);
  }
};

std::string WriteComponentText(const TComponent& Component) {
  std::string out;
  WriteObject(out, Component, "");
  return out;
}

void ReadComponentText(std::string_view Text, TComponent& Target) {
  TFormReader::Read(Text, Target);
}

// The owner holds the new component; the returned pointer does not pass ownership to the caller.
TComponent* CreateComponentFromText(std::string_view Text, TComponent& Owner) {
  return TFormReader::Create(Text, Owner);
}

// Here the caller owns the result, which has no owner component.
std::unique_ptr<TComponent> CreateComponentFromText(std::string_view Text) {
  return TFormReader::Create(Text);
}

// The helper below throws on each call, so the code after a failed test is not reached. The file
// is read whole before any of it is parsed.
void ReadComponentFile(const std::string& FileName, TComponent& Target) {
  const auto fail = [&](const std::string& why) {
    throw EFormError(0, "cannot read form file " + FileName + ": " + why);
  };
  const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) fail(std::strerror(errno));
  // Closes the descriptor on every way out, including the exceptions thrown by the tests below and
  // by the parser.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) fail(std::strerror(errno));
  if (S_ISDIR(info.st_mode)) fail("it is a directory");
  const std::string tooLarge = "larger than " + std::to_string(MAX_FORM_FILE_SIZE >> 20) + " MiB";
  // Refuses a large regular file before reading any of it. For other kinds of file the size says
  // nothing, so the loop below counts as well.
  if (S_ISREG(info.st_mode) && info.st_size > static_cast<off_t>(MAX_FORM_FILE_SIZE))
    fail(tooLarge);
  // Opened without blocking so that a pipe without a writer cannot hang the open; read with
  // blocking, to the end, rather than trust the size: a pipe or device has none, and a file may
  // grow while it is read.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::string text;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    // A signal interrupted the read before any data came, which is no failure.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(std::strerror(errno));
    if (n == 0) break;
    // Tested before appending, so the text never grows past the limit, even for a pipe or a file
    // that is still growing.
    if (text.size() + static_cast<std::size_t>(n) > MAX_FORM_FILE_SIZE) fail(tooLarge);
    text.append(chunk, static_cast<std::size_t>(n));
  }
  ReadComponentText(text, Target);
}

// The text is complete before the file is opened, since opening cuts the file to nothing: an
// exception while the text is made leaves the old contents in place.
void WriteComponentFile(const std::string& FileName, const TComponent& Component) {
  const std::string text = WriteComponentText(Component);
  std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
  // Flushing is part of the test because buffered data may fail only when it is really written, as
  // on a full disk.
  if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size())) || !out.flush())
    throw EFormError(0, "cannot write form file " + FileName);
}

}  // namespace ravelin
