// Renders every lamp shape, off and on, without bevels and in three bevel styles, into one PNG
// sheet:
//   ravelin_led_sheet [output.png]
// Each row is one style, each pair of columns one shape (off, then on); the sheet is enlarged
// four times so single pixels stay visible.
#include <cstdio>
#include <string>

#include "ravelin/LED.h"
#include "ravelin/framework/Controls.h"
#include "ravelin/framework/Graphics.h"

namespace {

using namespace ravelin;

struct Style {
  bool Transparent;
  TBevelCut Outer;
  TBevelCut Inner;
  TBevelWidth Width;
};

constexpr Style kStyles[] = {
    {true, bvNone, bvNone, 1},
    {false, bvLowered, bvNone, 1},
    {false, bvRaised, bvNone, 2},
    {false, bvLowered, bvRaised, 1},
};
constexpr TLEDType kTypes[] = {ltRound, ltRect, ltLeft, ltRight, ltUp, ltDown};
constexpr int kLamp = 21;
constexpr int kGap = 3;
constexpr int kScale = 4;

}  // namespace

int main(int argc, char** argv) {
  const std::string output = argc > 1 ? argv[1] : "led_sheet.png";
  const int columns = 2 * static_cast<int>(std::size(kTypes));
  const int rows = static_cast<int>(std::size(kStyles));
  TBitmap sheet(kGap + columns * (kLamp + kGap), kGap + rows * (kLamp + kGap));
  sheet.Canvas().Brush.Color = clBtnFace;
  sheet.Canvas().FillRect(Rect(0, 0, sheet.Width(), sheet.Height()));

  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      const Style& style = kStyles[row];
      TLED led;
      led.SetBounds(0, 0, kLamp, kLamp);
      led.SetColor(clBtnFace);
      led.SetLEDType(kTypes[column / 2]);
      led.SetTransparent(style.Transparent);
      led.SetBevelOuter(style.Outer);
      led.SetBevelInner(style.Inner);
      led.SetBevelWidth(style.Width);
      led.SetLEDOn(column % 2 == 1);
      led.Repaint();
      led.PaintTo(sheet, kGap + column * (kLamp + kGap), kGap + row * (kLamp + kGap));
    }

  TBitmap large(sheet.Width() * kScale, sheet.Height() * kScale);
  large.Canvas().CopyRect(Rect(0, 0, large.Width(), large.Height()), sheet.Canvas(),
                          Rect(0, 0, sheet.Width(), sheet.Height()));
  if (!large.SaveToFile(output)) {
    std::fprintf(stderr, "cannot write %s\n", output.c_str());
    return 1;
  }
  std::printf("%s\n", output.c_str());
  return 0;
}
