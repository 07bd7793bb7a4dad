// The digipeater on arbitrary raw frames: Post marks the next hop and raises OnDigi, whose handler
// runs every path operation on the marked frame, as an application that rewrites paths would; the
// cache takes the result as well.
//
// Input (FuzzedDataProvider): the digipeater's callsign and the callsign texts the operations use,
// a switch byte, then the frame.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "ravelin/L2Digi.h"

namespace {

using namespace ravelin;

// Digipeater address k of a frame starts at offset 15 + 7k and holds 7 bytes.
std::int32_t MaxHops(const std::string& frame) {
  return frame.size() < 15 ? 0 : static_cast<std::int32_t>((frame.size() - 15) / 7);
}

struct Texts {
  std::string mine, other, push, add;
  bool uiOnly = false;
};

void RunOperations(TL2Digi& digi, TL2& link, const Texts& t, const std::string& frame) {
  const std::int32_t hops = digi.NumDigi(frame);
  RAVELIN_FUZZ_CHECK(hops >= 0 && hops <= MaxHops(frame));

  std::string digied, next;
  digi.DigiPath(&link, frame, digied, next);
  std::string data = frame;
  digi.MarkDigi(&link, data, t.mine);
  RAVELIN_FUZZ_CHECK(data.size() == frame.size());

  // Each hop equal to the pushed one gains one address in front of it.
  const std::size_t most = frame.size() + 7 * static_cast<std::size_t>(MaxHops(frame));
  data = frame;
  if (digi.AddDigi(&link, t.uiOnly, t.push, t.add, data)) RAVELIN_FUZZ_CHECK(data.size() <= most);
  data = frame;
  if (digi.SwitchDigi(&link, t.uiOnly, t.other, t.push, t.add, data))
    RAVELIN_FUZZ_CHECK(data.size() <= most);
  data = frame;
  digi.XDigi(&link, t.mine, t.other, data);

  std::uint32_t offset = 0;
  std::string path, down, up;
  digi.GetMyDigi(&link, t.mine, frame, offset, path);
  offset = 0;
  digi.DigiVIA(&link, t.mine, frame, offset, down, up);
  // Without a link the operations fail through their guard instead of crashing.
  digi.XDigi(nullptr, t.mine, t.other, data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  Texts t;
  t.mine = in.ConsumeRandomLengthString(12);
  t.other = in.ConsumeRandomLengthString(12);
  t.push = in.ConsumeRandomLengthString(12);
  t.add = in.ConsumeRandomLengthString(12);
  const auto switches = in.ConsumeIntegral<std::uint8_t>();
  t.uiOnly = switches & 1;
  const std::string frame = in.ConsumeRemainingBytesAsString();

  TL2 link;
  TL2Digi digi;
  digi.DEBUG.clear();  // its log file is on by default
  digi.CallSign = t.mine;
  digi.SetBrutus(switches & 2);
  digi.SetActive(true);
  std::size_t offered = 0;
  digi.OnDigi = [&](TObject*, TL2* lpL2, std::uint32_t dwPort, const std::string&,
                    const std::string&, const std::string&, const std::string& marked,
                    std::uint32_t& dwErrorCode) {
    ++offered;
    RAVELIN_FUZZ_CHECK(lpL2 == &link);
    RunOperations(digi, link, t, marked);
    digi.SmartDigi(dwPort, "N0CALL", dwPort, "CQ", marked, lpL2);
    dwErrorCode = switches & 4;
  };
  digi.Post(&link, 1, frame);
  RunOperations(digi, link, t, frame);
  return 0;
}
