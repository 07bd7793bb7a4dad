// The raw-frame decoders on arbitrary frames from the air: KissDecode (with KissHeader and
// KISSCtl), RawDecode, KissCmdRsp and DecodeAX25 of either modulus. Besides sanitizer findings: the information is always the
// frame's own tail and its length is reported as it is, and the decoded numbers are in range.
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "ravelin/AGWL2.h"
#include "ravelin/AX25Frame.h"

namespace {

bool IsTailOf(const std::string& tail, const std::string& frame) {
  return tail.size() <= frame.size() &&
         frame.compare(frame.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ravelin;
  static TL2 link;  // the decoders keep no state between frames
  const std::string frame(fuzz::Bytes(data, size));

  std::string from, to, via, type, info;
  char kind = 0;
  std::uint8_t nr = 0, ns = 0, pid = 0;
  bool pf = false;
  std::uint32_t infoLen = 0;
  link.KissDecode(frame, from, to, via, kind, nr, ns, type, pf, pid, infoLen, info);
  RAVELIN_FUZZ_CHECK(infoLen == info.size() && IsTailOf(info, frame));
  RAVELIN_FUZZ_CHECK(kind == 0 || kind == 'I' || kind == 'S' || kind == 'C');
  RAVELIN_FUZZ_CHECK(nr < 8 && ns < 8);

  std::uint32_t position = 1;
  link.KissHeader(frame, position, from, to, via);
  RAVELIN_FUZZ_CHECK(position >= 1 && position <= frame.size() + 1);

  char rawKind = 0, rawPid = 0;
  link.RawDecode(frame, from, to, via, rawKind, rawPid, infoLen, info);
  RAVELIN_FUZZ_CHECK(infoLen == info.size() && IsTailOf(info, frame));
  RAVELIN_FUZZ_CHECK(rawKind == 0 || rawKind == 'I' || rawKind == 'S' || rawKind == 'U');

  RAVELIN_FUZZ_CHECK(link.KissCmdRsp(frame) <= 2);
  if (!frame.empty()) {
    link.KISSCtl(frame[0], type, nr, ns, pf);
    RAVELIN_FUZZ_CHECK(nr < 8 && ns < 8);
  }

  for (const bool extended : {false, true}) {
    AX25Frame decoded;
    if (!DecodeAX25(frame, extended, decoded)) continue;
    RAVELIN_FUZZ_CHECK(decoded.Digis.size() <= AX25_MAX_DIGIS);
    RAVELIN_FUZZ_CHECK(IsTailOf(decoded.Info, frame));
    RAVELIN_FUZZ_CHECK(decoded.Control.Size == 1 || (extended && decoded.Control.Size == 2));
    RAVELIN_FUZZ_CHECK(decoded.Control.NR < (extended ? 128 : 8));
  }
  return 0;
}
