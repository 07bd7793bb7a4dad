// Raw (KISS) frames as the engine hands them over; positions count from 1.
//
//   1        KISS command byte (skipped)
//   2-8      destination address          } 7 bytes each; bit 0 of the SSID byte marks the
//   9-15     source address               } last address of the field
//   16...    0 to 8 digipeater addresses  }
//   next     control: xxxxxxx0 I (N(R) 7-5, N(S) 3-1), xxxxss01 S, xxxxxx11 U; P/F is bit 4
//   next     PID (I and UI frames), then the information field to the end
//
// No flags, no FCS, no byte stuffing. Every read is checked against the frame's length.
#include <algorithm>
#include <cstdint>
#include <string>

#include "ravelin/AGWL2.h"
#include "ravelin/AX25Frame.h"
#include "ravelin/ReqLib32.h"

namespace ravelin {

namespace {

constexpr std::size_t kAddressLen = 7;
constexpr std::size_t kHeaderEnd = 15;  // last position of the source address

std::uint8_t ByteAt(const std::string& Frame, std::size_t Position) {
  return static_cast<std::uint8_t>(Frame[Position - 1]);
}

// Bytes from Position (counted from 1) to the end, Position included.
std::size_t Remaining(const std::string& Frame, std::size_t Position) {
  return Position > Frame.size() ? 0 : Frame.size() - Position + 1;
}

}  // namespace

void TL2::KissDecode(const std::string& Frame, std::string& From, std::string& To, std::string& Via,
                     char& Kind, std::uint8_t& NR, std::uint8_t& NS, std::string& FrameType,
                     bool& PF, std::uint8_t& Pid, std::uint32_t& InfoLen, std::string& Info) {
  From.clear();
  To.clear();
  Via.clear();
  Kind = 0;
  NR = 0;
  NS = 0;
  FrameType.clear();
  PF = false;
  Pid = 0;
  InfoLen = 0;
  Info.clear();
  try {
    std::uint32_t position = 1;
    KissHeader(Frame, position, From, To, Via);
    Log(4, "{L2} <KissDecode> Returned N(", position, ") From(", From, ") To(", To, ") VIA(", Via,
        ")");
    auto tooShort = [&] { Log(2, "{L2} <KissDecode> Frame corrupted - too short "); };
    if (Remaining(Frame, position) == 0) return tooShort();
    KISSCtl(Frame[position - 1], FrameType, NR, NS, PF);

    // PID and information follow the control byte of I and UI frames only.
    auto takePidAndInfo = [&] {
      ++position;
      if (Remaining(Frame, position) == 0) return false;
      Pid = ByteAt(Frame, position++);
      if (Remaining(Frame, position) == 0) return false;
      Info = Frame.substr(position - 1);
      InfoLen = static_cast<std::uint32_t>(Info.size());
      return true;
    };

    if (FrameType == "I") {
      Log(5, "{L2} <KissDecode> I Frame Detected ");
      Kind = 'I';
      if (!takePidAndInfo()) {
        FrameType.clear();
        return tooShort();
      }
      Log(5, "{L2} Info Buffer decoded Len(", InfoLen, ")");
    } else if (FrameType == "RR" || FrameType == "RNR" || FrameType == "REJ") {
      Log(5, "{L2} <KissDecode> S Frame Detected ");
      Kind = 'S';
    } else if (FrameType == "UI") {
      if (!takePidAndInfo()) return tooShort();
    } else {
      Log(5, "{L2} <KissDecode> U Frame Detected ");
      Kind = 'C';
      Pid = 0;
    }
  } catch (...) {
    Log(1, "{L2} Exception on module KissDecode");
  }
}

void TL2::KissHeader(const std::string& Frame, std::uint32_t& Position, std::string& From,
                     std::string& To, std::string& Via) {
  try {
    if (Frame.size() <= kHeaderEnd) return;
    From = FCallSign(Frame.substr(8, kAddressLen));
    To = FCallSign(Frame.substr(1, kAddressLen));
    Via.clear();
    Position = kHeaderEnd + 1;
    if (ByteAt(Frame, kHeaderEnd) & 0x01) return;
    // A digipeater address needs its 7 bytes and a control byte after it.
    constexpr std::size_t kHop = kAddressLen + 1;
    if (Frame.size() < kHeaderEnd + kHop) {
      Log(1, "{L2} ERROR Frame too short Port(", TCPPort(), " From(", From, ") To(", To,
          ") ,discarded");
      return;
    }
    while (Remaining(Frame, Position) >= kHop) {
      const std::string address = Frame.substr(Position - 1, kAddressLen);
      const std::string call = WipeString(FCallSign(address), ' ');
      Log(5, "{L2} Frame Digipeater(", call, ")");
      if (!Via.empty()) Via.push_back(',');
      Via.append(call);
      Position += kAddressLen;
      if (static_cast<std::uint8_t>(address.back()) & 0x01) {
        Log(5, "{L2} Last Call of the Frame, abandon");
        return;
      }
      if (Remaining(Frame, Position) < kHop) {
        Log(5, "{L2} Frame Processed Completed without processing");
        return;
      }
    }
  } catch (...) {
    Log(1, "{L2} Exception on KissHeader Module");
  }
}

void TL2::KISSCtl(char Control, std::string& FrameType, std::uint8_t& NR, std::uint8_t& NS,
                  bool& PF) {
  const AX25Control control = DecodeAX25Control(std::string_view(&Control, 1), false);
  Log(5, "{L2} <KissCtl> ", control.Kind, " Frame Detected ");
  FrameType = control.Type;
  NR = control.NR;
  NS = control.NS;
  PF = control.PF;
  // The types of version 2.2 (SREJ, SABME, XID, TEST) are no type this decoder names.
  if (FrameType == "SREJ" || FrameType == "SABME" || FrameType == "XID" || FrameType == "TEST")
    FrameType.clear();
}

std::uint8_t TL2::KissCmdRsp(const std::string& Frame) {
  if (Frame.size() <= 14) return 0;
  const bool dest = (ByteAt(Frame, 8) & 0x80) != 0;
  const bool source = (ByteAt(Frame, 15) & 0x80) != 0;
  if (dest == source) return 0;
  return dest ? 1 : 2;
}

void TL2::RawDecode(const std::string& Frame, std::string& From, std::string& To, std::string& Via,
                    char& Kind, char& Pid, std::uint32_t& InfoLen, std::string& Info) {
  auto clear = [&] {
    From.clear();
    To.clear();
    Via.clear();
    Kind = 0;
    Pid = 0;
    InfoLen = 0;
    Info.clear();
  };
  clear();
  try {
    std::string group;
    std::size_t groups = 0;
    std::size_t position = 2;
    for (; position <= Frame.size(); ++position) {
      const std::uint8_t byte = ByteAt(Frame, position);
      const bool ssidByte = group.size() == kAddressLen - 1;
      group.push_back(static_cast<char>(ssidByte ? (byte >> 1) & 0x0F : byte >> 1));
      if (ssidByte) {
        if (groups == 0) {
          To = group;
        } else if (groups == 1) {
          From = group;
        } else {
          Via.append(group).push_back(' ');
        }
        ++groups;
        group.clear();
      }
      if (byte & 0x01) {
        ++position;
        break;
      }
    }
    // A control byte the frame does not have says nothing about its kind.
    if (position <= Frame.size()) {
      const std::uint8_t control = ByteAt(Frame, position++);
      if ((control & 0x01) == 0) {
        Kind = 'I';
      } else {
        Kind = (control & 0x03) == 0x01 ? 'S' : 'U';
      }
    }
    if (position <= Frame.size()) Pid = Frame[position++ - 1];
    if (position <= Frame.size()) Info = Frame.substr(position - 1);
    InfoLen = static_cast<std::uint32_t>(Info.size());
    From = XlatSSID(From);
    To = XlatSSID(To);
  } catch (...) {
    Log(1, "{L2} Exception on module RawDecode");
    clear();
  }
}

void TL2::L2BroadCast(std::uint8_t Pid, const std::string& To, const std::string& Second,
                      const std::string& Data) {
  try {
    Log(4, "{L2} L2 BroadCast");
    DumpHex(5, Data);
    // PortMax is a plain field; beyond the table no port has a name.
    const std::int32_t last = std::min<std::int32_t>(PortMax, MAX_PORTS);
    for (std::int32_t port = 1; port <= last; ++port) {
      const auto dwPort = static_cast<std::uint32_t>(port);
      if (!GetPort(dwPort).empty()) BroadCast(dwPort, Pid, To, Second, Data);
      Log(4, "{L2}     ---> BroadCast Port(", port, ")");
    }
  } catch (...) {
    Log(1, "{L2} Exception on module L2BroadCast");
  }
}

}  // namespace ravelin
