#include "ravelin/Ravelin.h"

#include <gtest/gtest.h>

#include "ravelin/framework/ClassRegistry.h"
#include "ravelin/framework/FormFile.h"

namespace ravelin::test {
namespace {

std::vector<std::string> KestrelPage() {
  for (const TPalettePage& page : PalettePages())
    if (page.Name == "Kestrel") return page.Classes;
  return {};
}

TEST(Package, PutsItsComponentsOnTheKestrelPage) {
  RegisterPackage();
  RegisterPackage();
  const std::vector<std::string> expected = {"TAGWAPI", "TAboutDlg", "TLED"};
  EXPECT_EQ(KestrelPage(), expected);
  for (const std::string& name : expected) {
    std::unique_ptr<TComponent> component = CreateComponent(name);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->ClassName(), name);
  }
  for (const char* plain : {"TL2", "TL2Digi", "TL2Beacon"}) EXPECT_EQ(FindClass(plain), nullptr);

  // A form file can now name the components.
  std::unique_ptr<TComponent> led =
      CreateComponentFromText("object LED1: TLED\n  LEDType = ltUp\n  LEDOn = True\nend\n");
  ASSERT_NE(dynamic_cast<TLED*>(led.get()), nullptr);
  EXPECT_EQ(static_cast<TLED&>(*led).LEDType(), ltUp);
  EXPECT_TRUE(static_cast<TLED&>(*led).LEDOn());
}

}  // namespace
}  // namespace ravelin::test
