#include "station/Format.h"

#include <ctime>

namespace ravelin::station {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";
constexpr char kLowerHex[] = "0123456789abcdef";

void AppendHexPair(std::string& out, unsigned char c) {
  out.push_back(kHex[c >> 4]);
  out.push_back(kHex[c & 0x0F]);
}

void AppendHexEscape(std::string& out, unsigned char c) {
  out += "\\x";
  AppendHexPair(out, c);
}

// Length of the well-formed UTF-8 sequence at the start of s that encodes a printable code point
// (U+00A0 and above: U+0080..U+009F are the C1 controls), or 0.
std::size_t Utf8Printable(std::string_view s) {
  std::int32_t code = 0;
  const std::size_t len = Utf8Sequence(s, &code);
  return code >= 0xA0 ? len : 0;
}

// Shared by SafeText and SafeLines; lineBreaks turns CR, LF and CR LF into "\n".
std::string Escape(std::string_view bytes, bool lineBreaks) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (lineBreaks && (c == '\r' || c == '\n')) {
      out.push_back('\n');
      i += (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    if (c >= 0x20 && c < 0x7F) {
      if (c == '\\' && !lineBreaks) out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c == '\t' && lineBreaks) {
      out.push_back('\t');
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (const std::size_t len = c >= 0x80 ? Utf8Printable(bytes.substr(i)) : 0; len > 0) {
      out.append(bytes.substr(i, len));
      i += len;
      continue;
    } else {
      AppendHexEscape(out, c);
    }
    ++i;
  }
  return out;
}

std::string_view WithoutLineEnd(std::string_view info) {
  if (!info.empty() && info.back() == '\r') info.remove_suffix(1);
  return info;
}

bool HasSequenceNumbers(const std::string& type) {
  return type == "I";
}
bool HasReceiveNumber(const std::string& type) {
  return type == "I" || type == "RR" || type == "RNR" || type == "REJ" || type == "SREJ";
}
bool CarriesInfo(const FrameView& frame) {
  return frame.Type == "I" || frame.Type == "UI" || frame.Type == "XID" || frame.Type == "TEST" ||
         frame.Type == "FRMR" || !frame.Info.empty();
}
std::int32_t InfoLength(const FrameView& frame) {
  return frame.Length >= 0 ? frame.Length : static_cast<std::int32_t>(frame.Info.size());
}

}  // namespace

std::size_t Utf8Sequence(std::string_view Bytes, std::int32_t* CodePoint) {
  if (Bytes.empty()) return 0;
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(Bytes[i]); };
  const unsigned char lead = b(0);
  std::size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    if (lead == 0xE0) lo = 0xA0;  // no overlong forms
    if (lead == 0xED) hi = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (Bytes.size() < len || b(1) < lo || b(1) > hi) return 0;
  std::int32_t value = lead & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    if (!IsUtf8Continuation(b(i))) return 0;
    value = (value << 6) | (b(i) & 0x3F);
  }
  if (CodePoint != nullptr) *CodePoint = value;
  return len;
}

Stamp StampNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{}, utc{};
  localtime_r(&now, &local);
  gmtime_r(&now, &utc);
  char clock[16], iso[32], date[16];
  std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
  std::strftime(iso, sizeof iso, "%Y-%m-%dT%H:%M:%SZ", &utc);
  std::strftime(date, sizeof date, "%Y-%m-%d", &local);
  return {clock, iso, date};
}

std::string StampText(const Stamp& At, bool Utc) {
  if (Utc && At.Iso.size() >= 19) return At.Iso.substr(0, 10) + " " + At.Iso.substr(11, 8);
  return At.Date.empty() ? At.Clock : At.Date + " " + At.Clock;
}

std::vector<std::string> SplitPath(std::string_view Path) {
  std::vector<std::string> calls;
  std::string current;
  for (const char c : Path) {
    if (c == ',' || c == ' ') {
      if (!current.empty()) calls.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) calls.push_back(std::move(current));
  return calls;
}

std::string SafeText(std::string_view Bytes) {
  return Escape(Bytes, false);
}

std::vector<ViaHop> ViaHops(std::string_view Path) {
  std::vector<ViaHop> hops;
  for (std::string call : SplitPath(Path)) {
    const bool repeated = call.back() == '*';
    if (repeated) call.pop_back();
    if (!call.empty()) hops.push_back({call, repeated});
  }
  return hops;
}

std::string PathText(const std::vector<ViaHop>& Via) {
  std::string text;
  for (const auto& hop : Via) text += "," + SafeText(hop.Call) + (hop.Repeated ? "*" : "");
  return text;
}

std::string SafeLines(std::string_view Bytes) {
  return Escape(Bytes, true);
}

std::string MonitorLine(const std::string& When, const FrameView& Frame) {
  std::string line = When + " [" + std::to_string(Frame.Port) + "] ";
  if (!Frame.Direction.empty()) line += Frame.Direction + " ";
  line += SafeText(Frame.From) + ">" + SafeText(Frame.To) + PathText(Frame.Via);
  line += " " + (Frame.Type.empty() ? std::string("?") : SafeText(Frame.Type));
  if (Frame.CR != 0) line += Frame.CR == 'C' ? " cmd" : " res";
  if (HasSequenceNumbers(Frame.Type)) line += " S" + std::to_string(Frame.NS);
  if (HasReceiveNumber(Frame.Type)) line += " R" + std::to_string(Frame.NR);
  if (Frame.HasPF && Frame.PF) line += Frame.CR == 'C' ? " P" : Frame.CR == 'R' ? " F" : " P/F";
  if (!Frame.Pid.empty()) line += " pid=" + SafeText(Frame.Pid);
  if (CarriesInfo(Frame)) line += " len=" + std::to_string(InfoLength(Frame));
  const std::string_view info = WithoutLineEnd(Frame.Info);
  if (!info.empty()) line += ": " + SafeText(info);
  return line;
}

std::string JsonString(std::string_view Bytes) {
  std::string out = "\"";
  for (const char ch : Bytes) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c >= 0x20 && c < 0x7F) {
          out.push_back(ch);
        } else {
          out += "\\u00";
          out.push_back(kLowerHex[c >> 4]);
          out.push_back(kLowerHex[c & 0x0F]);
        }
    }
  }
  out += "\"";
  return out;
}

std::string JsonFrame(const Stamp& At, const FrameView& Frame, bool Hex) {
  std::string out = "{\"time\":" + JsonString(At.Iso) + ",\"port\":" + std::to_string(Frame.Port);
  if (!Frame.Direction.empty()) out += ",\"direction\":" + JsonString(Frame.Direction);
  out += ",\"from\":" + JsonString(Frame.From) + ",\"to\":" + JsonString(Frame.To) + ",\"via\":[";
  for (std::size_t i = 0; i < Frame.Via.size(); ++i)
    out += std::string(i ? "," : "") + "{\"call\":" + JsonString(Frame.Via[i].Call) +
           ",\"repeated\":" + (Frame.Via[i].Repeated ? "true" : "false") + "}";
  out += "],\"type\":" + JsonString(Frame.Type);
  if (Frame.CR != 0)
    out += std::string(",\"cr\":") + (Frame.CR == 'C' ? "\"command\"" : "\"response\"");
  if (HasSequenceNumbers(Frame.Type)) out += ",\"ns\":" + std::to_string(Frame.NS);
  if (HasReceiveNumber(Frame.Type)) out += ",\"nr\":" + std::to_string(Frame.NR);
  if (Frame.HasPF) out += std::string(",\"pf\":") + (Frame.PF ? "true" : "false");
  if (Frame.Modulo != 0) out += ",\"modulo\":" + std::to_string(Frame.Modulo);
  out += ",\"pid\":" + JsonString(Frame.Pid);
  if (CarriesInfo(Frame)) out += ",\"len\":" + std::to_string(InfoLength(Frame));
  out += ",\"info\":" + JsonString(Frame.Info);
  if (Hex) {
    out += ",\"hex\":\"";
    for (const char c : Frame.Bytes) AppendHexPair(out, static_cast<unsigned char>(c));
    out += '"';
  }
  out += '}';
  return out;
}

}  // namespace ravelin::station
