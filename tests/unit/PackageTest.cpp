#include "ravelin/Ravelin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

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

// Every pixel one of the sixteen colours of the classic palette (transparent ones aside).
bool SixteenColours(const TBitmap& Image) {
  const TColor palette[] = {clBlack, clMaroon,  clGreen,  clOlive, clNavy, clPurple,
                            clTeal,  clGray,    clSilver, clRed,   clLime, clYellow,
                            clBlue,  clFuchsia, clAqua,   clWhite};
  for (std::int32_t y = 0; y < Image.Height(); ++y)
    for (std::int32_t x = 0; x < Image.Width(); ++x)
      if (Image.Alpha(x, y) != 0 &&
          std::find(std::begin(palette), std::end(palette), Image.Pixel(x, y)) == std::end(palette))
        return false;
  return true;
}

TEST(Package, CarriesThePaletteGlyphAndTheIcon) {
  RegisterPackage();
  // Where a palette looks for a component's glyph: TAboutDlg brings its own, the others show
  // the framework's default.
  const TBitmap& glyph = PaletteBitmap("TAboutDlg");
  EXPECT_EQ(&glyph, FindResource("TABOUTDLG"));
  EXPECT_EQ(glyph.Width(), 24);
  EXPECT_EQ(glyph.Height(), 24);
  EXPECT_TRUE(SixteenColours(glyph));
  const TBitmap& fallback = PaletteBitmap("TLED");
  EXPECT_EQ(&fallback, &PaletteBitmap("TAGWAPI"));
  EXPECT_NE(&fallback, &glyph);
  EXPECT_EQ(fallback.Width(), kPaletteGlyphSize);

  const auto* icon = dynamic_cast<const TIcon*>(FindResource(MainIconName));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->Width(), 32);
  EXPECT_EQ(icon->Height(), 32);
  EXPECT_TRUE(SixteenColours(icon->Image()));
  EXPECT_EQ(icon->Image().Alpha(0, 0), 0);  // the corners show what lies under the icon
  EXPECT_EQ(icon->Image().Alpha(16, 20), 255);
}

}  // namespace
}  // namespace ravelin::test
