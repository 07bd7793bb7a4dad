// Form text naming the visual components: any text goes to the form reader with the package
// registered. Besides sanitizer findings it checks that a component read from text writes the
// same text again after a second round through the reader, and that a lamp read from any text
// paints within its surface.
#include <memory>
#include <string>

#include "FuzzCheck.h"
#include "ravelin/Ravelin.h"
#include "ravelin/framework/EventLoop.h"
#include "ravelin/framework/FormFile.h"

namespace ravelin::fuzz {
namespace {

void Check(std::string_view text) {
  std::unique_ptr<TComponent> component;
  try {
    component = CreateComponentFromText(text);
  } catch (const EFormError&) {
    return;
  }
  RAVELIN_FUZZ_CHECK(component != nullptr);
  if (auto* led = dynamic_cast<TLED*>(component.get())) {
    led->Repaint();
    RAVELIN_FUZZ_CHECK(led->Surface().Width() <= kMaxSurfaceSide);
    RAVELIN_FUZZ_CHECK(led->Surface().Height() <= kMaxSurfaceSide);
  }
  const std::string written = WriteComponentText(*component);
  std::unique_ptr<TComponent> again = CreateComponentFromText(written);
  RAVELIN_FUZZ_CHECK(WriteComponentText(*again) == written);
}

}  // namespace
}  // namespace ravelin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  static const bool registered = (ravelin::RegisterPackage(), true);
  (void)registered;
  ravelin::fuzz::Check(ravelin::fuzz::Bytes(data, size));
  // The repaints the reads asked for, now that their components are gone (with their timers).
  ravelin::EventLoop::Current().Poll();
  return 0;
}
