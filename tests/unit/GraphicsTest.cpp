#include "ravelin/framework/Graphics.h"

#include <gtest/gtest.h>

#include "TempDir.h"

namespace ravelin::test {
namespace {

TEST(Graphics, ColoursAndTheirNames) {
  EXPECT_EQ(ColorToRGB(clRed), 0x0000FFu);
  EXPECT_EQ(ColorToRGB(clBtnFace), 0xC0C0C0u);
  EXPECT_EQ(ColorToRGB(clBtnHighlight), 0xFFFFFFu);
  EXPECT_EQ(ColorToRGB(clBtnShadow), 0x808080u);
  EXPECT_EQ(ColorToString(clBtnFace), "clBtnFace");
  EXPECT_EQ(ColorToString(RGBColor(1, 2, 3)), "$00030201");
  TColor c = clBlack;
  EXPECT_TRUE(StringToColor("clMaroon", c));
  EXPECT_EQ(c, clMaroon);
  EXPECT_TRUE(StringToColor("$00FF0000", c));
  EXPECT_EQ(c, clBlue);
  EXPECT_TRUE(StringToColor("-2147483633", c));  // how a system colour looks as a number
  EXPECT_EQ(c, clBtnFace);
  for (const char* bad : {"", "$", "clNoSuch", "12x", "$1FFFFFFFF", "2147483648"}) {
    c = clBlack;
    EXPECT_FALSE(StringToColor(bad, c)) << bad;
    EXPECT_EQ(c, clBlack);
  }
}

TEST(Graphics, RightAndBottomEdgesAreExclusive) {
  TBitmap b(10, 10);
  TCanvas& c = b.Canvas();
  c.Brush.Color = clBlue;
  c.FillRect(Rect(2, 2, 5, 5));
  EXPECT_EQ(b.Pixel(2, 2), clBlue);
  EXPECT_EQ(b.Pixel(4, 4), clBlue);
  EXPECT_EQ(b.Pixel(5, 4), clWhite);
  EXPECT_EQ(b.Pixel(4, 5), clWhite);

  c.Pen.Color = clRed;
  c.Brush.Color = clLime;
  c.Rectangle(0, 0, 4, 4);
  EXPECT_EQ(b.Pixel(3, 3), clRed);
  EXPECT_EQ(b.Pixel(4, 4), clBlue);
  EXPECT_EQ(b.Pixel(1, 1), clLime);

  c.Ellipse(5, 5, 10, 10);
  EXPECT_EQ(b.Pixel(7, 5), clRed);
  EXPECT_EQ(b.Pixel(9, 7), clRed);
  EXPECT_EQ(b.Pixel(7, 7), clLime);
  EXPECT_EQ(b.Pixel(5, 5), clWhite);

  // Shapes far outside, huge or inverted draw nothing and read nothing out of bounds.
  c.Ellipse(-2000000000, -2000000000, 2000000000, 2000000000);
  c.Rectangle(8, 8, 2, 2);
  c.Polygon({{-5, -5}, {1000000, 3}, {3, 1000000}});
  c.CopyRect(Rect(0, 0, 10, 10), c, Rect(-50, -50, -40, -40));
  EXPECT_EQ(b.Pixel(7, 7), clLime);

  TRect r = Rect(2, 3, 10, 12);
  EXPECT_TRUE(InflateRect(r, -2, 1));
  EXPECT_EQ(r, Rect(4, 2, 8, 13));
}

TEST(Graphics, ResizingKeepsTheTopLeftAndSurvivesEmptySides) {
  TBitmap b(3, 3);
  b.SetPixel(1, 1, clRed);
  b.SetSize(2, 4);
  EXPECT_EQ(b.Pixel(1, 1), clRed);
  EXPECT_EQ(b.Pixel(1, 3), clWhite);
  for (auto [w, h] : {std::pair{0, 4}, {5, 0}, {0, 0}, {3, 2}}) {
    b.SetSize(w, h);
    EXPECT_EQ(b.Data().size(), static_cast<std::size_t>(w * h * 4));
  }
  EXPECT_EQ(b.Pixel(1, 1), clWhite);
}

TEST(Graphics, Frame3DGivesTheFarCornersToTheBottomColour) {
  TBitmap b(6, 6);
  TRect r = Rect(0, 0, 6, 6);
  Frame3D(b.Canvas(), r, clWhite, clBlack, 2);
  b.Canvas().Brush.Color = clRed;
  b.Canvas().FillRect(r);
  EXPECT_EQ(r, Rect(2, 2, 4, 4));
  EXPECT_EQ(b.Pixel(0, 0), clWhite);
  EXPECT_EQ(b.Pixel(1, 3), clWhite);
  EXPECT_EQ(b.Pixel(1, 4), clBlack);  // the inner ring's corner too
  EXPECT_EQ(b.Pixel(5, 0), clBlack);
  EXPECT_EQ(b.Pixel(0, 5), clBlack);
  EXPECT_EQ(b.Pixel(4, 1), clBlack);
  EXPECT_EQ(b.Pixel(2, 2), clRed);
}

TEST(Graphics, PolygonAndChordFillByPixelCentres) {
  TBitmap b(9, 9);
  TCanvas& c = b.Canvas();
  c.Pen.Style = psClear;
  c.Brush.Color = clBlue;
  c.Polygon({{0, 0}, {8, 0}, {0, 8}});  // lower-left half, diagonal excluded below it
  EXPECT_EQ(b.Pixel(0, 0), clBlue);
  EXPECT_EQ(b.Pixel(6, 0), clBlue);
  EXPECT_EQ(b.Pixel(8, 0), clWhite);
  EXPECT_EQ(b.Pixel(4, 4), clWhite);
  EXPECT_EQ(b.Pixel(0, 6), clBlue);
  EXPECT_EQ(b.Pixel(0, 7), clWhite);  // its centre lies on the diagonal

  TBitmap d(8, 8);
  d.Canvas().Pen.Style = psClear;
  d.Canvas().Brush.Color = clRed;
  // The upper-left half of the circle: from the top-right corner's radial to the bottom-left's.
  d.Canvas().Chord(0, 0, 8, 8, 8, 0, 0, 8);
  EXPECT_EQ(d.Pixel(2, 2), clRed);
  EXPECT_EQ(d.Pixel(5, 5), clWhite);
  EXPECT_EQ(d.Pixel(1, 4), clRed);
  EXPECT_EQ(d.Pixel(6, 4), clWhite);
}

TEST(Graphics, PngSavesAndReadsBack) {
  TempDir dir;
  TBitmap b(3, 2);
  b.SetPixel(0, 0, clRed);
  b.SetPixel(2, 1, clBtnShadow, 128);
  ASSERT_TRUE(b.SaveToFile(dir.File("b.png")));
  TBitmap back;
  ASSERT_TRUE(back.LoadFromFile(dir.File("b.png")));
  EXPECT_EQ(back, b);
  EXPECT_EQ(back.Alpha(2, 1), 128);

  // Not a PNG, or no file: false, and the bitmap keeps what it had.
  std::FILE* f = std::fopen(dir.File("junk.png").c_str(), "wb");
  std::fputs("\x89PNG\r\n\x1a\nnot really", f);
  std::fclose(f);
  EXPECT_FALSE(back.LoadFromFile(dir.File("junk.png")));
  EXPECT_FALSE(back.LoadFromFile(dir.File("missing.png")));
  EXPECT_EQ(back, b);
  EXPECT_FALSE(TBitmap().SaveToFile(dir.File("empty.png")));
}

TEST(Graphics, IconCopiesDrawWithTransparency) {
  TBitmap image(2, 1);
  image.SetPixel(0, 0, clRed);
  image.SetPixel(1, 0, clBlue, 0);
  auto icon = std::make_unique<TIcon>();
  icon->SetImage(image);
  TPicture picture;
  picture.Assign(icon.get());
  icon.reset();
  ASSERT_NE(picture.Graphic(), nullptr);
  TBitmap target(2, 1);
  target.Canvas().Draw(0, 0, *picture.Graphic());
  EXPECT_EQ(target.Pixel(0, 0), clRed);
  EXPECT_EQ(target.Pixel(1, 0), clWhite);
}

}  // namespace
}  // namespace ravelin::test
