// Monitor text of the engine, and the via block of its V and v requests.
//
//   " 1:Fm N0CALL To CQ Via WIDE1-1,WIDE2-2 <UI pid=F0 Len=5 >[12:00:00]" CR information
//   " 1:Fm N0CALL-2 To N0CALL-1 <I S0 R0 pid=0xF0 Len=13 P=0 >[03:25:17]" CR information  (Dire
//   Wolf) " 1:Fm A To B <RR P R5 >[12:00:00]"
//
// Via block: count n (1 byte), then n callsigns NUL-filled to 10 bytes each.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

#include "ravelin/AGWL2.h"
#include "ravelin/ReqLib32.h"

namespace ravelin {

namespace {

constexpr std::size_t kMaxInfo = 256;
constexpr std::size_t kViaCallLen = 10;
constexpr std::size_t kMaxVia = 25;

template <class Number>
bool ToNumber(const std::string& text, Number& value) {
  if (!IsNumeric(text)) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// The engine counts ports from 1 and the callers want them from 0, as text. Two-digit ports must
// stay distinct from single-digit ones, so decimal ports are written out in full.
std::string ZeroBasedPort(const std::string& word) {
  std::uint32_t port = 0;
  if (ToNumber(word, port) && port >= 1) return std::to_string(port - 1);
  if (word.empty()) return std::string(1, '\0');
  return std::string(1, static_cast<char>(word[0] - 1));
}

bool IsOneOf(const std::string& word, std::initializer_list<const char*> words) {
  for (const char* w : words) {
    if (word == w) return true;
  }
  return false;
}

// The fields between the frame type and ">" of UI and I headers. Engines differ in the order of
// the sequence numbers (AGWPE "R3 S4", Dire Wolf "S0 R0"), in the PID form ("F0", "0xF0") and in
// further fields ("PF=0", "P=0"), so words are recognised by their shape: the first "=" field is
// the PID, the one named Len the length.
struct InfoFields {
  std::string NR, NS, Pid;
  std::string Len = "0";
};

InfoFields ReadInfoFields(std::string fields) {
  InfoFields out;
  bool nr = false, ns = false;
  int assignments = 0;
  while (!fields.empty()) {
    const std::string word = Parse(fields);
    if (word.empty()) break;
    const std::size_t eq = word.find('=');
    if (eq != std::string::npos) {
      if (assignments++ == 0)
        out.Pid = word.substr(eq + 1);
      else if (UpCaseStr(word.substr(0, eq)) == "LEN")
        out.Len = word.substr(eq + 1);
    } else if (word.size() > 1 && word[0] == 'R' && !nr) {
      out.NR = word.substr(1);
      nr = true;
    } else if (word.size() > 1 && word[0] == 'S' && !ns) {
      out.NS = word.substr(1);
      ns = true;
    }
  }
  if (out.Pid.size() > 2 && out.Pid[0] == '0' && (out.Pid[1] == 'x' || out.Pid[1] == 'X')) {
    out.Pid.erase(0, 2);
  }
  return out;
}

// N(R) of an S frame: the digits after "R", which AX.25 2.2's modulo 128 makes up to three.
std::int32_t SFrameNR(const std::string& word) {
  if (word.size() < 2 || word[0] != 'R' || word[1] < '0' || word[1] > '9') return 0;
  std::uint8_t value = 0;  // at most 127: three digits
  const auto end = std::min(word.size(), std::size_t{4});
  std::from_chars(word.data() + 1, word.data() + end, value);
  return value;
}

}  // namespace

bool TL2::GetHeader(const std::string& Text, std::string& Port, std::string& From, std::string& To,
                    std::string& Via, std::string& FrameType, std::string& Pid, std::int32_t& NR,
                    std::int32_t& NS, std::uint32_t& Len, std::string& Info) {
  Port.clear();
  From.clear();
  To.clear();
  Via.clear();
  FrameType.clear();
  Pid.clear();
  NR = 0;
  NS = 0;
  Len = 0;
  Info.clear();
  try {
    Log(4, "{L2} GetHeader ->", Text);
    DumpHex(5, Text);
    // The header is read word by word up to its CR; the information is taken as it stands, so
    // nothing in it can shift a header field and no field search runs into it.
    std::string information = Text;
    std::string header = PopBang(information, '\r');

    std::string portField = PopBang(header, ':');
    Port = ZeroBasedPort(Parse(portField));
    Parse(header);
    From = Parse(header);
    Parse(header);
    To = Parse(header);

    std::string path = PopBang(header, '<');
    if (UpCaseStr(path).find("VIA ") != std::string::npos) {
      Parse(path);
      Via = ReplStr(WipeString(path, ' '), ',', " ");
    }

    FrameType = Parse(header);
    if (const auto end = FrameType.find('>'); end != std::string::npos) FrameType.resize(end);
    if (IsOneOf(FrameType, {"UA", "FRMR", "DISC", "DM", "SABM"})) return true;
    if (IsOneOf(FrameType, {"RR", "RNR", "REJ"})) {
      std::string word = Parse(header);
      if (!word.empty() && word[0] == 'P') word = Parse(header);
      NR = SFrameNR(word);
      return true;
    }

    const bool ui = FrameType == "UI";
    const bool iframe = FrameType == "I";
    if (ui || iframe) {
      const InfoFields fields = ReadInfoFields(PopBang(header, '>'));
      Pid = fields.Pid;
      if (iframe) {
        if (!ToNumber(fields.NR, NR)) NR = 0;
        if (!ToNumber(fields.NS, NS)) NS = 0;
        // The I-frame information reaches applications without the CR the engine ends it with,
        // also when a NUL follows that CR.
        if (!information.empty() && information.back() == '\0') information.pop_back();
        if (!information.empty() && information.back() == '\r') information.pop_back();
      }
      if (!ToNumber(fields.Len, Len)) {
        Len = 0;
        information.clear();
      }
      Info = information.substr(0, kMaxInfo);
    }

    if (Pid == "CD" || Pid == "CC") {
      std::string line = PopBang(Info, '\r');
      const std::string first = PopBang(line, '\n');
      const std::string second = PopBang(line, '\n');
      Info = first + "\r" + second;
    } else if (Pid == "CF") {
      std::string rest = Info;
      std::string line = PopBang(rest, '\r');
      Info = PopBang(line, '\n');
    }
    if (!Info.empty() && Info.back() == '\0') Info.pop_back();
    if ((ui || iframe) && Info.empty()) {
      Len = 1;
      Info = "\r";
    }
    return true;
  } catch (...) {
    Log(1, " Exception on module GetHeader");
    Info = "\r";
    Len = 1;
    return false;
  }
}

std::string CleanViaList(const std::string& Via) {
  std::string list;
  std::string words = ReplStr(WipeString(Via, '*'), ',', " ");
  for (std::string word = Parse(words); !word.empty(); word = Parse(words)) {
    if (!list.empty()) list.push_back(' ');
    list.append(word);
  }
  return list;
}

std::string TL2::FormatVIA(const std::string& Digipeaters) {
  std::string block;
  std::size_t count = 0;
  std::string list = CleanViaList(Digipeaters);
  while (!list.empty()) {
    const std::string word = Parse(list);
    if (word.empty()) break;
    // The count is one byte and the engine's block holds 25 entries.
    if (count == kMaxVia) {
      Log(1, "{L2} <FormatVIA> More than 25 digipeaters, the rest left out");
      break;
    }
    if (block.empty()) block.push_back('\0');
    std::string entry = word.substr(0, kViaCallLen);
    entry.resize(kViaCallLen, '\0');
    block.append(entry);
    ++count;
  }
  if (count > 0) block[0] = static_cast<char>(count);
  return block;
}

}  // namespace ravelin
