// The form-file reader on arbitrary text. A text is either refused with EFormError, leaving the
// target as it was, or read; what was read writes back to a text that reads to the same thing.
// Any other exception escapes and counts as a finding.
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzCheck.h"
#include "ravelin/AboutDlg.h"
#include "ravelin/LED.h"
#include "ravelin/framework/FormFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ravelin;
  static const bool registered = [] {
    RegisterLED();
    RegisterAboutDlg();
    return true;
  }();
  (void)registered;
  const std::string_view text = fuzz::Bytes(data, size);

  std::unique_ptr<TComponent> made;
  try {
    made = CreateComponentFromText(text);
  } catch (const EFormError&) {
  }
  if (made) {
    const std::string written = WriteComponentText(*made);
    const std::unique_ptr<TComponent> again = CreateComponentFromText(written);
    RAVELIN_FUZZ_CHECK(again && WriteComponentText(*again) == written);
  }

  TLED target;
  target.SetName("LED1");
  const std::string before = WriteComponentText(target);
  try {
    ReadComponentText(text, target);
  } catch (const EFormError&) {
    RAVELIN_FUZZ_CHECK(WriteComponentText(target) == before);
  }
  return 0;
}
