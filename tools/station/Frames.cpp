#include "station/Frames.h"

#include <algorithm>

#include "ravelin/AX25Frame.h"
#include "ravelin/HexStr.h"
#include "ravelin/ReqLib32.h"
#include "station/Session.h"

namespace ravelin::station {

namespace {

constexpr const char* kTypes[] = {"I",     "RR",   "RNR", "REJ", "SREJ", "UI",  "SABM",
                                  "SABME", "DISC", "DM",  "UA",  "FRMR", "XID", "TEST"};

bool Digits(std::string_view text) {
  return !text.empty() && text.size() <= 9 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The fields inside "<...>": numbers, PID, length, and P= (command) or F= (response).
void ReadBracket(const std::vector<std::string>& words, FrameView& frame) {
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    const std::size_t eq = w.find('=');
    const std::string key = w.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : w.substr(eq + 1);
    if (eq == std::string::npos && w.size() > 1 && (w[0] == 'S' || w[0] == 'R') &&
        Digits(w.substr(1))) {
      (w[0] == 'S' ? frame.NS : frame.NR) = std::stoi(w.substr(1));
    } else if (key == "pid" && !value.empty()) {
      std::string pid = UpCaseStr(value);
      if (pid.rfind("0X", 0) == 0) pid.erase(0, 2);
      frame.Pid = pid;
    } else if (key == "Len" && Digits(value)) {
      frame.Length = std::stoi(value);
    } else if (key == "P" || key == "F" || key == "PF") {
      if (key != "PF") frame.CR = key == "P" ? 'C' : 'R';
      frame.HasPF = true;
      frame.PF = value.empty() || value == "1";
    }
  }
}

}  // namespace

FrameView ParseMonitorText(std::int32_t Port, char Kind, const std::string& Text) {
  FrameView frame;
  frame.Port = Port;
  frame.Direction = Kind == 'T' ? "sent" : "heard";
  const std::size_t open = Text.find('<');
  const std::size_t colon = Text.find(':');
  const std::size_t start = colon == std::string::npos || colon > open ? 0 : colon + 1;
  // Only a path has commas in it.
  const std::vector<std::string> head = SplitPath(std::string_view(Text).substr(
      start, open == std::string::npos ? std::string::npos : open - start));
  for (std::size_t i = 0; i + 1 < head.size(); ++i) {
    if (head[i] == "Fm") frame.From = head[i + 1];
    if (head[i] == "To") frame.To = head[i + 1];
    if (head[i] == "Via") {
      std::string path;
      for (std::size_t j = i + 1; j < head.size(); ++j) path += head[j] + ',';
      frame.Via = ViaHops(path);
      break;
    }
  }
  if (open == std::string::npos) return frame;
  const std::size_t close = Text.find('>', open);
  const std::vector<std::string> bracket = SplitPath(std::string_view(Text).substr(
      open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
  if (!bracket.empty()) frame.Type = bracket[0];
  ReadBracket(bracket, frame);
  // The information follows the header's CR; the engine ends it with CR and NUL. Its Len= field
  // tells the true length, unless the engine cut the text short (at a NUL in the data).
  const std::size_t cr = Text.find('\r', close == std::string::npos ? open : close);
  if (cr == std::string::npos) return frame;
  std::string info = Text.substr(cr + 1);
  if (!info.empty() && info.back() == '\0') info.pop_back();
  if (frame.Length >= 0 && static_cast<std::size_t>(frame.Length) <= info.size())
    info.resize(static_cast<std::size_t>(frame.Length));
  else if (!info.empty() && info.back() == '\r')
    info.pop_back();
  frame.Info = info;
  frame.Bytes = info;
  return frame;
}

RawFrames::Pair RawFrames::PairOf(std::int32_t Port, const std::string& A, const std::string& B) {
  return {Port, std::min(A, B) + " " + std::max(A, B)};
}

void RawFrames::Remember(const Pair& Stations, bool Extended) {
  FExtended[Stations] = Extended;
  if (FExtended.size() > kMaxPairs) FExtended.erase(FExtended.begin());
}

void RawFrames::Learn(const FrameView& Frame) {
  if (Frame.Type == "SABME" || Frame.Type == "SABM")
    Remember(PairOf(Frame.Port, Frame.From, Frame.To), Frame.Type == "SABME");
}

FrameView RawFrames::Decode(std::int32_t Port, const std::string& Frame) {
  AX25Frame f;
  bool whole = DecodeAX25(Frame, false, f);
  const Pair pair = PairOf(Port, f.Source.Call, f.Dest.Call);
  bool extended = false;
  if (whole && f.Control.Kind == 'S') {
    // Nothing follows a supervisory frame's control field: its size is the modulus.
    extended = !f.Info.empty();
    Remember(pair, extended);
  } else if (whole && f.Control.Kind == 'I') {
    const auto known = FExtended.find(pair);
    extended = known != FExtended.end() && known->second;
  } else if (whole && (f.Control.Type == "SABME" || f.Control.Type == "SABM")) {
    Remember(pair, f.Control.Type == "SABME");
  }
  if (extended) whole = DecodeAX25(Frame, true, f);

  FrameView view;
  view.Port = Port;
  view.Direction = "heard";
  view.From = f.Source.Call;
  view.To = f.Dest.Call;
  for (const auto& digi : f.Digis) view.Via.push_back({digi.Call, digi.Bit7});
  view.Bytes = Frame;
  if (!whole) return view;  // shown with its type unknown
  view.Type = f.Control.Type;
  view.NR = f.Control.NR;
  view.NS = f.Control.NS;
  view.HasPF = true;
  view.PF = f.Control.PF;
  const std::uint8_t cr = f.CommandResponse();
  view.CR = cr == 1 ? 'C' : cr == 2 ? 'R' : 0;
  if (f.Control.Kind == 'I' || f.Control.Kind == 'S') view.Modulo = extended ? 128 : 8;
  if (f.HasPid) view.Pid = HexByte(f.Pid);
  view.Info = f.Info;
  return view;
}

bool FrameFilter::Passes(const FrameView& Frame) const {
  if (Port != 0 && Frame.Port != Port) return false;
  if (!Types.empty() && std::find(Types.begin(), Types.end(), Frame.Type) == Types.end())
    return false;
  if (Calls.empty()) return true;
  const auto matches = [&](const std::string& call) {
    for (const auto& want : Calls) {
      if (call == want) return true;
      if (want.find('-') == std::string::npos && call.rfind(want + "-", 0) == 0) return true;
    }
    return false;
  };
  if (matches(Frame.From) || matches(Frame.To)) return true;
  return std::any_of(Frame.Via.begin(), Frame.Via.end(),
                     [&](const ViaHop& hop) { return matches(hop.Call); });
}

bool IsFrameType(const std::string& Type) {
  return std::find(std::begin(kTypes), std::end(kTypes), Type) != std::end(kTypes);
}

}  // namespace ravelin::station
