#include "visual/Resources.h"

namespace ravelin {

TBitmap AboutDlgGlyph() {
  TBitmap glyph(24, 24);
  TCanvas& c = glyph.Canvas();
  c.Brush.Color = clSilver;
  c.FillRect(Rect(0, 0, 24, 24));
  // The box: black frame, navy title bar with its close button, grey body.
  c.Pen.Color = clBlack;
  c.Brush.Color = clSilver;
  c.Rectangle(1, 2, 23, 22);
  c.Brush.Color = clNavy;
  c.FillRect(Rect(2, 3, 22, 7));
  c.Brush.Color = clSilver;
  c.FillRect(Rect(18, 4, 21, 6));
  // The information sign: a blue disc with a white "i".
  c.Pen.Color = clBlue;
  c.Brush.Color = clBlue;
  c.Ellipse(3, 8, 12, 17);
  c.Brush.Color = clWhite;
  c.FillRect(Rect(7, 10, 8, 11));
  c.FillRect(Rect(7, 12, 8, 16));
  // Two lines of text and the OK button.
  c.Brush.Color = clBlack;
  c.FillRect(Rect(13, 10, 21, 11));
  c.FillRect(Rect(13, 13, 19, 14));
  TRect button = Rect(13, 16, 21, 21);
  Frame3D(c, button, clWhite, clBlack, 1);
  Frame3D(c, button, clSilver, clGray, 1);
  return glyph;
}

TBitmap PackageIconImage() {
  TBitmap image(32, 32);
  // Transparent wherever nothing is drawn.
  for (std::uint8_t& byte : image.Data()) byte = 0;
  TCanvas& c = image.Canvas();
  // Waves: rings around the masthead, of which only the upper half is kept.
  c.Brush.Style = bsClear;
  c.Pen.Color = clRed;
  for (std::int32_t r : {6, 10}) c.Ellipse(16 - r, 9 - r, 16 + r + 1, 9 + r + 1);
  for (std::int32_t y = 9; y < 32; ++y)
    for (std::int32_t x = 0; x < 32; ++x) image.SetPixel(x, y, clBlack, 0);
  // The ravelin: a pointed earthwork, green with a darker face, and the mast on its point.
  c.Brush.Style = bsSolid;
  c.Pen.Color = clBlack;
  c.Brush.Color = clGreen;
  c.Polygon({{1, 30}, {16, 14}, {30, 30}});
  c.Brush.Color = clOlive;
  c.Polygon({{16, 14}, {30, 30}, {16, 30}});
  c.Pen.Color = clBlack;
  c.Line({16, 8}, {16, 14});
  c.Pen.Color = clYellow;
  c.Line({15, 8}, {17, 8});
  return image;
}

}  // namespace ravelin
