// AX.25 frames taken apart completely: every address with its marks, the control field of
// modulo-8 and of modulo-128 (extended) sessions, PID and information. TL2's KissDecode and
// KISSCtl keep their narrower results and classify the control byte with the same routine.
//
// Control field, bit 0 the least significant:
//
//   modulo 8     I  NNNPSSS0        S  NNNPss01        U  mmmPmm11
//   modulo 128   I  SSSSSSS0 NNNNNNNP   S  0000ss01 NNNNNNNP   U as modulo 8 (one byte)
//
//   S types ss: 00 RR, 01 RNR, 10 REJ, 11 SREJ.  U types (P/F masked off): 03 UI, 0F DM, 2F SABM,
//   43 DISC, 63 UA, 6F SABME, 87 FRMR, AF XID, E3 TEST.
//
// Nothing in the frame itself says which modulus a session uses: the SABME or SABM that opened it
// does, so the caller says which one applies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ravelin {

struct AX25Control {
  // "I", "RR", "RNR", "REJ", "SREJ", "UI", "DM", "SABM", "DISC", "UA", "SABME", "FRMR", "XID",
  // "TEST"; empty for a U frame of no known type.
  std::string Type;
  char Kind = 0;  // 'I', 'S' or 'U'; 0 when there is no control byte
  std::uint8_t NR = 0;
  std::uint8_t NS = 0;
  bool PF = false;
  std::size_t Size = 0;  // control bytes: 1, 2 for I and S frames of modulo 128, 0 when missing
};

// Classifies the control field at the start of Bytes. Extended: modulo 128. A modulo-128 I or S
// frame whose second control byte is missing has Size 0, its Kind and Type still set.
AX25Control DecodeAX25Control(std::string_view Bytes, bool Extended);

// "CALL" or "CALL-N" of a 7-byte address (characters shifted right up to the first space, SSID
// bits 4-1); empty for fewer than 7 bytes.
std::string AX25CallText(std::string_view Address);

struct AX25Address {
  std::string Call;
  bool Bit7 = false;  // command/response (destination, source) or has-been-repeated (digipeater)
  std::uint8_t Reserved = 3;  // bits 6-5 of the SSID byte
};

struct AX25Frame {
  AX25Address Dest;
  AX25Address Source;
  std::vector<AX25Address> Digis;
  AX25Control Control;
  bool HasPid = false;
  std::uint8_t Pid = 0;
  std::string Info;
  // 1 command, 2 response, 0 neither (both bits equal, as in AX.25 before version 2).
  std::uint8_t CommandResponse() const;
};

inline constexpr std::size_t AX25_MAX_DIGIS = 8;

// The address field of a raw frame (KISS command byte first), walked by its marks alone: 7-byte
// addresses from the destination on, up to the first with the end mark, at most AX25_MAX_DIGIS + 2.
struct AX25AddressField {
  std::size_t Count = 0;  // whole addresses walked, the destination and the source included
  bool Ended = false;     // the last of them carries the end mark
  std::size_t End = 1;    // the offset after them: where the control field is when Ended
  // The most addresses a frame may hold, and still no end.
  bool TooMany() const { return !Ended && Count == AX25_MAX_DIGIS + 2; }
};
AX25AddressField WalkAX25Addresses(std::string_view KissFrame);

// Decodes a raw frame as the engine hands it over (KISS command byte first). False when the
// address field (WalkAX25Addresses) does not end within the frame, ends before the source or holds
// more than AX25_MAX_DIGIS digipeaters, or the control field is missing; Out then holds what
// could be read.
bool DecodeAX25(std::string_view KissFrame, bool Extended, AX25Frame& Out);

}  // namespace ravelin
