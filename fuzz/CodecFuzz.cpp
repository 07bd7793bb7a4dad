// Frames from the air and texts from the engine through every decoder of the codec. Besides
// sanitizer findings it checks what the decoders promise about their results: lengths that match,
// addresses of seven bytes, via blocks of whole entries.
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "ravelin/AGWL2.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ravelin;
  static TL2 link;
  const std::string input(fuzz::Bytes(data, size));

  std::string from, to, via, type, info;
  char kind = 0;
  std::uint8_t nr = 0, ns = 0, pid = 0;
  bool pf = false;
  std::uint32_t len = 0;
  link.KissDecode(input, from, to, via, kind, nr, ns, type, pf, pid, len, info);
  RAVELIN_FUZZ_CHECK(len == info.size() && info.size() <= input.size());
  RAVELIN_FUZZ_CHECK(nr < 8 && ns < 8);

  char rawPid = 0;
  link.RawDecode(input, from, to, via, kind, rawPid, len, info);
  RAVELIN_FUZZ_CHECK(len == info.size() && info.size() <= input.size());
  RAVELIN_FUZZ_CHECK(link.KissCmdRsp(input) <= 2);

  std::string port, hpid;
  std::int32_t hnr = 0, hns = 0;
  link.GetHeader(input, port, from, to, via, type, hpid, hnr, hns, len, info);
  // 256 characters, and the CR that a NET/ROM line without LF gains.
  RAVELIN_FUZZ_CHECK(info.size() <= 257 && hnr >= 0 && hns >= 0);

  const std::string block = link.FormatVIA(input);
  RAVELIN_FUZZ_CHECK(block.empty() ||
                     block.size() == 1 + 10u * static_cast<std::uint8_t>(block[0]));
  const std::string address = link.XCallSign(input);
  RAVELIN_FUZZ_CHECK(address.empty() || address.size() == 7);
  link.FCallSign(input);
  link.XlatSSID(input);
  try {
    link.GetSSID(input);
  } catch (const ESSIDError&) {
  }
  return 0;
}
