// Frames as the monitor sees them, from either source: the engine's monitor text (kinds I, S, U
// heard, T sent by the engine) or the raw frame (kind K). Both give a FrameView; the raw decoder
// also works out which modulus each session uses.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "station/Format.h"

namespace ravelin::station {

// One monitor text: " 1:Fm A To B Via C*,D <I S0 R0 pid=0xF0 Len=10 P=0 >[09:00:05]" CR, then
// the information and a CR NUL end. Every frame type the engine names is kept as written; P=
// marks a command, F= a response. Kind is the engine frame's ('T' for this engine's own).
FrameView ParseMonitorText(std::int32_t Port, char Kind, const std::string& Text);

// Raw frames of every session on the air. The control field does not say whether a session counts
// modulo 8 or 128: the SABME or SABM last seen between the two stations does, and so does the
// length of a supervisory frame (one control byte or two). Dire Wolf puts no mark of its own in
// the address field. Sessions not yet seen count modulo 8.
class RawFrames {
 public:
  FrameView Decode(std::int32_t Port, const std::string& Frame);
  // A SABME or SABM seen otherwise (in the engine's monitor text of its own transmission, which
  // comes as no raw frame) tells the modulus just as well.
  void Learn(const FrameView& Frame);

 private:
  using Pair = std::pair<std::int32_t, std::string>;  // port and both callsigns, in order
  static Pair PairOf(std::int32_t Port, const std::string& A, const std::string& B);
  void Remember(const Pair& Stations, bool Extended);
  static constexpr std::size_t kMaxPairs = 4096;
  std::map<Pair, bool> FExtended;
};

// Which frames the monitor shows: any of Calls as source, destination or digipeater (a callsign
// without SSID stands for every SSID of it), the port, the frame types. Empty means all.
struct FrameFilter {
  std::vector<std::string> Calls;
  std::int32_t Port = 0;
  std::vector<std::string> Types;
  bool Passes(const FrameView& Frame) const;
};

// The frame types the monitor knows by name, for checking --type.
bool IsFrameType(const std::string& Type);

}  // namespace ravelin::station
