// Frames from the air and texts from the engine through every decoder of the codec.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ravelin/AGWL2.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ravelin;
  // Declared before link, so it is constructed first and destroyed last. Both are static, so link
  // keeps its state from one input to the next.
  static EventLoop loop(EventLoop::ClockMode::Virtual);
  static TL2 link;
  // The explicit size keeps zero bytes, which raw frames contain, inside the string.
  const std::string input(reinterpret_cast<const char*>(data), size);

  std::string from, to, via, type, info, port, pid;
  char kind = 0, rawPid = 0;
  std::uint8_t nr = 0, ns = 0, kissPid = 0;
  bool pf = false;
  std::uint32_t len = 0;
  link.KissDecode(input, from, to, via, kind, nr, ns, type, pf, kissPid, len, info);
  link.RawDecode(input, from, to, via, kind, rawPid, len, info);
  link.KissCmdRsp(input);

  std::int32_t hnr = 0, hns = 0;
  link.GetHeader(input, port, from, to, via, type, pid, hnr, hns, len, info);
  link.FormatVIA(input);
  link.FCallSign(input);
  link.XlatSSID(input);
  link.XCallSign(input);
  // ESSIDError is an accepted outcome for malformed text; any other exception escapes and stops
  // the run.
  try {
    link.GetSSID(input);
  } catch (const ESSIDError&) {
  }
  return 0;
}
