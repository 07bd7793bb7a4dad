// The frame header codec. Any 36 bytes decode to fields that encode back to a header with the same
// meaning; any port, callsigns and length encode to 36 bytes that decode as documented.
//
// Input: a 36-byte header, then (optionally) 5 bytes of port and length, From, a NUL, To.
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "ravelin/AGWL2.h"

namespace {

using namespace ravelin;

std::string ExpectedCall(std::string_view call) {
  const std::string_view head = call.substr(0, 10);
  return std::string(head.substr(0, head.find('\0')));
}

void CheckDecodeThenEncode(std::string_view header) {
  const AGWCB cb = DecodeAGWHeader(header);
  RAVELIN_FUZZ_CHECK(cb.From == ExpectedCall(header.substr(8, 10)));
  RAVELIN_FUZZ_CHECK(cb.To == ExpectedCall(header.substr(18, 10)));
  RAVELIN_FUZZ_CHECK(cb.DataLen == static_cast<std::uint8_t>(header[28]) +
                                       256u * static_cast<std::uint8_t>(header[29]));
  RAVELIN_FUZZ_CHECK(cb.DataLen <= MAX_DATA_LEN);

  // The link numbers ports from 1 in a byte; wire port 0 is its port 1, and wire port 255 wraps
  // to its port 0 ("no port"), which goes back out as wire port 0.
  const auto linkPort = static_cast<std::uint8_t>(cb.Port + 1);
  const std::string again =
      EncodeAGWHeader(linkPort, cb.DataKind, cb.PID, cb.From, cb.To, cb.DataLen);
  RAVELIN_FUZZ_CHECK(again.size() == AGW_HEADER_SIZE);
  const AGWCB back = DecodeAGWHeader(again);
  RAVELIN_FUZZ_CHECK(back.Port == (linkPort == 0 ? 0 : cb.Port));
  RAVELIN_FUZZ_CHECK(back.DataKind == cb.DataKind && back.PID == cb.PID);
  RAVELIN_FUZZ_CHECK(back.From == cb.From && back.To == cb.To && back.DataLen == cb.DataLen);
  for (std::size_t i : {1, 2, 3, 5, 7, 30, 31, 32, 33, 34, 35}) RAVELIN_FUZZ_CHECK(again[i] == 0);
}

void CheckEncodeThenDecode(std::string_view rest) {
  if (rest.size() < 5) return;
  std::uint32_t port = 0;
  for (int i = 0; i < 3; ++i) port = port << 8 | static_cast<std::uint8_t>(rest[i]);
  const std::uint32_t len = static_cast<std::uint8_t>(rest[3]) << 8 |
                            static_cast<std::uint8_t>(rest[4]) | (port & 0x70000u);
  rest.remove_prefix(5);
  const std::size_t cut = rest.find('\0');
  const std::string from(rest.substr(0, cut));
  const std::string to(cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1));

  const std::string header = EncodeAGWHeader(port, 'D', 0xF0, from, to, len);
  RAVELIN_FUZZ_CHECK(header.size() == AGW_HEADER_SIZE);
  const AGWCB cb = DecodeAGWHeader(header);
  // The port less one as a byte; the 255 that port 0 (or 256, 512, ...) gives is written as 0.
  const auto wire = static_cast<std::uint8_t>(port - 1);
  RAVELIN_FUZZ_CHECK(cb.Port == (wire == 0xFF ? 0 : wire));
  RAVELIN_FUZZ_CHECK(cb.From == ExpectedCall(from));
  RAVELIN_FUZZ_CHECK(cb.To == ExpectedCall(to));
  RAVELIN_FUZZ_CHECK(cb.DataLen == (len & 0xFFFF));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = ravelin::fuzz::Bytes(data, size);
  if (input.size() < ravelin::AGW_HEADER_SIZE) return 0;
  CheckDecodeThenEncode(input.substr(0, ravelin::AGW_HEADER_SIZE));
  CheckEncodeThenDecode(input.substr(ravelin::AGW_HEADER_SIZE));
  return 0;
}
