// The form-file reader on arbitrary text, with every component of the package registered. A text is
// either refused with EFormError, leaving the target as it was, or read; what was read writes back
// to a text that reads to the same thing. Any other exception escapes and counts as a finding.
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzCheck.h"
#include "ravelin/Ravelin.h"
#include "ravelin/framework/EventLoop.h"
#include "ravelin/framework/FormFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ravelin;
  static const bool registered = (RegisterPackage(), true);
  (void)registered;
  const std::string_view text = fuzz::Bytes(data, size);

  std::unique_ptr<TComponent> made;
  try {
    made = CreateComponentFromText(text);
  } catch (const EFormError&) {
  }
  if (made) {
    // A lamp read from any text paints within its surface.
    if (auto* led = dynamic_cast<TLED*>(made.get())) {
      led->Repaint();
      RAVELIN_FUZZ_CHECK(led->Surface().Width() <= kMaxSurfaceSide);
      RAVELIN_FUZZ_CHECK(led->Surface().Height() <= kMaxSurfaceSide);
    }
    const std::string written = WriteComponentText(*made);
    const std::unique_ptr<TComponent> again = CreateComponentFromText(written);
    RAVELIN_FUZZ_CHECK(again && WriteComponentText(*again) == written);
  }

  made.reset();
  {
    TLED target;
    target.SetName("LED1");
    const std::string before = WriteComponentText(target);
    try {
      ReadComponentText(text, target);
    } catch (const EFormError&) {
      RAVELIN_FUZZ_CHECK(WriteComponentText(target) == before);
    }
  }
  // The repaints the reads asked for; with the components gone, and their blink timers with them,
  // this only drops them instead of letting them pile up.
  EventLoop::Current().Poll();
  return 0;
}
