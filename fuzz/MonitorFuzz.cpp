// The monitor header parser and the via-list routines on arbitrary engine text: GetHeader,
// CleanViaList and FormatVIA.
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "ravelin/AGWL2.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ravelin;
  static TL2 link;
  const std::string text(fuzz::Bytes(data, size));

  std::string port, from, to, via, type, pid, info;
  std::int32_t nr = 0, ns = 0;
  std::uint32_t len = 0;
  if (!link.GetHeader(text, port, from, to, via, type, pid, nr, ns, len, info))
    RAVELIN_FUZZ_CHECK(info == "\r" && len == 1);
  RAVELIN_FUZZ_CHECK(info.size() <= text.size() + 1);

  const std::string list = CleanViaList(text);
  RAVELIN_FUZZ_CHECK(list.find_first_of(",*") == std::string::npos);
  RAVELIN_FUZZ_CHECK(list.empty() || (list.front() != ' ' && list.back() != ' '));
  RAVELIN_FUZZ_CHECK(list.find("  ") == std::string::npos);

  // One count byte, then ten bytes per digipeater.
  const std::string block = link.FormatVIA(text);
  if (!block.empty())
    RAVELIN_FUZZ_CHECK(block.size() == 1 + 10 * static_cast<std::uint8_t>(block[0]));
  return 0;
}
