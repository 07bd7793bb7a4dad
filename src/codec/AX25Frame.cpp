#include "ravelin/AX25Frame.h"

namespace ravelin {

namespace {

constexpr std::size_t kAddressSize = 7;
constexpr std::uint8_t kPollFinal = 0x10;

std::uint8_t At(std::string_view bytes, std::size_t i) {
  return static_cast<std::uint8_t>(bytes[i]);
}

const char* UType(std::uint8_t control) {
  switch (control & ~kPollFinal & 0xFF) {
    case 0x03:
      return "UI";
    case 0x0F:
      return "DM";
    case 0x2F:
      return "SABM";
    case 0x43:
      return "DISC";
    case 0x63:
      return "UA";
    case 0x6F:
      return "SABME";
    case 0x87:
      return "FRMR";
    case 0xAF:
      return "XID";
    case 0xE3:
      return "TEST";
    default:
      return "";
  }
}

constexpr const char* kSTypes[] = {"RR", "RNR", "REJ", "SREJ"};

AX25Address Address(std::string_view bytes) {
  const std::uint8_t ssid = At(bytes, kAddressSize - 1);
  return {AX25CallText(bytes), (ssid & 0x80) != 0, static_cast<std::uint8_t>((ssid >> 5) & 0x03)};
}

}  // namespace

AX25Control DecodeAX25Control(std::string_view Bytes, bool Extended) {
  AX25Control c;
  if (Bytes.empty()) return c;
  const std::uint8_t first = At(Bytes, 0);
  if ((first & 0x03) == 0x03) {
    c.Kind = 'U';
    c.Type = UType(first);
    c.PF = (first & kPollFinal) != 0;
    c.Size = 1;
    return c;
  }
  const bool info = (first & 0x01) == 0;
  c.Kind = info ? 'I' : 'S';
  c.Type = info ? "I" : kSTypes[(first >> 2) & 0x03];
  if (!Extended) {
    c.NR = static_cast<std::uint8_t>(first >> 5);
    if (info) c.NS = static_cast<std::uint8_t>((first >> 1) & 0x07);
    c.PF = (first & kPollFinal) != 0;
    c.Size = 1;
    return c;
  }
  if (info) c.NS = static_cast<std::uint8_t>(first >> 1);
  if (Bytes.size() < 2) return c;
  const std::uint8_t second = At(Bytes, 1);
  c.NR = static_cast<std::uint8_t>(second >> 1);
  c.PF = (second & 0x01) != 0;
  c.Size = 2;
  return c;
}

std::string AX25CallText(std::string_view Address) {
  if (Address.size() < kAddressSize) return {};
  std::string call;
  for (std::size_t i = 0; i + 1 < kAddressSize; ++i) {
    const char c = static_cast<char>(At(Address, i) >> 1);
    if (c == ' ') break;
    call.push_back(c);
  }
  const int ssid = (At(Address, kAddressSize - 1) >> 1) & 0x0F;
  if (ssid != 0) call.append("-").append(std::to_string(ssid));
  return call;
}

std::uint8_t AX25Frame::CommandResponse() const {
  if (Dest.Bit7 == Source.Bit7) return 0;
  return Dest.Bit7 ? 1 : 2;
}

AX25AddressField WalkAX25Addresses(std::string_view KissFrame) {
  AX25AddressField field;
  while (!field.Ended && field.Count < AX25_MAX_DIGIS + 2 &&
         field.End + kAddressSize <= KissFrame.size()) {
    field.Ended = (At(KissFrame, field.End + kAddressSize - 1) & 0x01) != 0;
    ++field.Count;
    field.End += kAddressSize;
  }
  return field;
}

bool DecodeAX25(std::string_view KissFrame, bool Extended, AX25Frame& Out) {
  Out = AX25Frame{};
  const AX25AddressField field = WalkAX25Addresses(KissFrame);
  for (std::size_t k = 0; k < field.Count; ++k) {
    const AX25Address address = Address(KissFrame.substr(1 + k * kAddressSize, kAddressSize));
    if (k == 0)
      Out.Dest = address;
    else if (k == 1)
      Out.Source = address;
    else
      Out.Digis.push_back(address);
  }
  if (!field.Ended || field.Count < 2) return false;
  std::size_t pos = field.End;
  Out.Control = DecodeAX25Control(KissFrame.substr(pos), Extended);
  if (Out.Control.Size == 0) return false;
  pos += Out.Control.Size;
  // I and UI frames carry a PID; the information field of the others (XID, TEST, FRMR) follows
  // the control field directly.
  if (Out.Control.Type == "I" || Out.Control.Type == "UI") {
    if (pos >= KissFrame.size()) return true;
    Out.HasPid = true;
    Out.Pid = At(KissFrame, pos++);
  }
  if (pos < KissFrame.size()) Out.Info = std::string(KissFrame.substr(pos));
  return true;
}

}  // namespace ravelin
