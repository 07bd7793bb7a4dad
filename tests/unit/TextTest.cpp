#include <gtest/gtest.h>

#include <limits>

#include "Golden.h"
#include "HeadlessScreen.h"
#include "LoopFixture.h"
#include "ravelin/framework/Forms.h"
#include "ravelin/framework/Graphics.h"
#include "ravelin/framework/StdCtrls.h"

namespace ravelin::test {
namespace {

TFont Styled(TFontStyles Style) {
  TFont font;
  font.Style = Style;
  return font;
}

std::int32_t Width(const TFont& Font, std::string_view Text) {
  return TextExtent(Font, Text).cx;
}

TBitmap Blank(std::int32_t W, std::int32_t H) {
  TBitmap image(W, H);
  return image;  // opaque white
}

TEST(Text, TheDialogFaceAndItsMeasures) {
  const TFont font;
  const TFontFace face = ResolveFont(font);
  ASSERT_FALSE(face.File.empty()) << "no face for " << font.Name << " (scripts/install-deps.sh)";
  const TFontMetrics m = FontMetrics(font);
  EXPECT_EQ(m.Height, m.Ascent + m.Descent);
  EXPECT_GE(m.Height, 11);  // -11: the characters alone are 11 pixels
  EXPECT_LE(m.Height, 15);
  EXPECT_GT(m.AveCharWidth, 0);
  TFont cell;
  cell.Height = 13;  // positive: the whole cell
  EXPECT_NEAR(FontMetrics(cell).Height, 13, 1);
  EXPECT_EQ(TextExtent(font, ""), (TSize{0, m.Height}));
  EXPECT_GT(Width(Styled({fsBold}), "Ravelin"), Width(font, "Ravelin"));
  // A name no face answers to still draws, in the system's sans face.
  TFont unknown;
  unknown.Name = "No Such Face At All";
  EXPECT_FALSE(ResolveFont(unknown).File.empty());

  // Widths add up character by character (no kerning, as on the classic desktop); UTF-8 and
  // Latin-1 spell the same character; a broken sequence is its bytes; control characters take no
  // room.
  const struct {
    const char* Text;
    const char* Parts[3];
  } sums[] = {
      {"Ravelin", {"Rav", "el", "in"}},
      {"\xC3\xA9t\xC3\xA9", {"\xE9", "t", "\xE9"}},
      {"\xC3(", {"\xC3", "(", ""}},
      {"a\tb\x7F", {"a", "b", ""}},
  };
  for (const auto& s : sums) {
    std::int32_t total = 0;
    for (const char* part : s.Parts) total += Width(font, part);
    EXPECT_EQ(Width(font, s.Text), total) << s.Text;
  }
}

// A form file can ask for any height: one beyond the largest size draws at that size, whichever
// way it is given, and never wraps round to a tiny one.
TEST(Text, HeightsBeyondTheLargestDrawAtTheLargest) {
  TFont largest;
  largest.Height = -512;
  const TFontMetrics top = FontMetrics(largest);
  ASSERT_GT(top.Height, 400);
  for (const std::int32_t height : {std::numeric_limits<std::int32_t>::min(), -100000, 2000000,
                                    std::numeric_limits<std::int32_t>::max()}) {
    TFont font;
    font.Height = height;
    EXPECT_EQ(FontMetrics(font).Height, top.Height) << height;
  }
}

TEST(Text, InkIsCrispAndStaysInItsCellAndClip) {
  TBitmap image = Blank(120, 40);
  TCanvas& canvas = image.Canvas();
  canvas.Brush.Style = bsClear;
  canvas.TextOut(5, 5, "Ravelin 0.1");
  const TSize size = canvas.TextExtent("Ravelin 0.1");
  const TRect cell = Rect(5, 5, 5 + size.cx, 5 + size.cy);
  // Monochrome: every pixel is ink or untouched paper, nothing grey between.
  for (std::int32_t y = 0; y < image.Height(); ++y)
    for (std::int32_t x = 0; x < image.Width(); ++x) {
      const TColor c = image.Pixel(x, y);
      ASSERT_TRUE(c == clBlack || c == clWhite) << x << ", " << y;
      if (c == clBlack) {
        ASSERT_TRUE(cell.Contains({x, y})) << x << ", " << y;
      }
    }
  EXPECT_FALSE(InkBox(image, cell).IsEmpty());

  // An opaque brush fills the cell; the font's colour inks; a clip rectangle cuts.
  TBitmap opaque = Blank(120, 40);
  opaque.Canvas().Brush.Color = clYellow;
  opaque.Canvas().Font.Color = clRed;
  opaque.Canvas().TextRect(Rect(5, 5, 30, 40), 5, 5, "Ravelin 0.1");
  EXPECT_EQ(opaque.Pixel(5, 5), clYellow);
  EXPECT_EQ(opaque.Pixel(29, 39), clYellow);
  EXPECT_EQ(opaque.Pixel(30, 5), clWhite);
  EXPECT_FALSE(InkBox(opaque, Rect(5, 5, 30, 40), clRed).IsEmpty());
  EXPECT_TRUE(InkBox(opaque, Rect(30, 0, 120, 40), clRed).IsEmpty());

  // Underline: a rule under the whole text.
  TBitmap ruled = Blank(120, 40);
  ruled.Canvas().Font.Style = {fsUnderline};
  ruled.Canvas().Brush.Style = bsClear;
  ruled.Canvas().TextOut(5, 5, "ab");
  const std::int32_t rule = 5 + FontMetrics(ruled.Canvas().Font).Ascent + 1;
  for (std::int32_t x = 5; x < 5 + ruled.Canvas().TextWidth("ab"); ++x)
    EXPECT_EQ(ruled.Pixel(x, rule), clBlack) << x;
}

// Laid out text lands where one line drawn by hand at the computed place would (both clipped to
// the rectangle: a glyph may reach a pixel left of its pen position).
TEST(Text, TextRectPlacesLinesAsItsFormatSays) {
  const TFont font;
  const TRect box = Rect(4, 4, 84, 54);
  const std::int32_t line = FontMetrics(font).Height;
  const auto w = [&](const char* t) { return Width(font, t); };
  const struct {
    TTextFormat Format;
    const char* Text;
    std::vector<std::pair<TPoint, const char*>> Lines;  // where each line goes
  } cases[] = {
      {{}, "OK", {{{4, 4}, "OK"}}},
      {{tfCenter, tfVerticalCenter, tfSingleLine},
       "OK",
       {{{4 + (80 - w("OK")) / 2, 4 + (50 - line) / 2}, "OK"}}},
      {{tfRight, tfBottom}, "OK", {{{84 - w("OK"), 54 - line}, "OK"}}},
      {{tfWordBreak}, "one two three four", {{{4, 4}, "one two three"}, {{4, 4 + line}, "four"}}},
      {{}, "one\r\ntwo", {{{4, 4}, "one"}, {{4, 4 + line}, "two"}}},
  };
  ASSERT_LE(w("one two three"), 80);
  ASSERT_GT(w("one two three four"), 80);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    TBitmap laid = Blank(90, 60);
    laid.Canvas().Brush.Style = bsClear;
    TRect r = box;
    laid.Canvas().TextRect(r, c.Text, c.Format);
    TBitmap byHand = Blank(90, 60);
    byHand.Canvas().Brush.Style = bsClear;
    std::int32_t widest = 0;
    for (const auto& [at, text] : c.Lines) {
      byHand.Canvas().TextRect(box, at.X, at.Y, text);
      widest = std::max(widest, w(text));
    }
    EXPECT_TRUE(laid == byHand);
    TRect measured = box;
    laid.Canvas().TextRect(measured, c.Text, c.Format + TTextFormat{tfCalcRect});
    EXPECT_EQ(measured,
              Rect(4, 4, 4 + widest, 4 + line * static_cast<std::int32_t>(c.Lines.size())));
  }
}

using ControlText = LoopFixture;

TEST_F(ControlText, LabelsAndButtonsShowTheirCaptions) {
  HeadlessScreen screen;
  TForm form;
  form.SetBounds(0, 0, 200, 100);
  auto* label = new TLabel(&form);
  label->SetBounds(10, 10, 60, 13);
  label->SetWordWrap(true);
  label->SetParent(&form);
  label->SetCaption("Ravelin packet radio");
  auto* button = new TButton(&form);
  button->SetBounds(100, 60, 75, 25);
  button->SetCaption("OK");
  button->Default = true;
  button->SetParent(&form);
  auto* off = new TButton(&form);
  off->SetBounds(10, 60, 75, 25);
  off->SetCaption("Off");
  off->SetEnabled(false);
  off->SetParent(&form);
  form.ShowModal();
  const TBitmap& shot = screen.Backend.LastShot();

  // The label wrapped its words over more than one line, all inside its bounds.
  const TRect ink = InkBox(shot, Rect(0, 0, 200, 55));
  ASSERT_FALSE(ink.IsEmpty());
  EXPECT_GT(label->Height(), FontMetrics(label->Font).Height);
  EXPECT_GT(ink.Height(), FontMetrics(label->Font).Height);
  EXPECT_EQ(Intersect(ink, label->BoundsRect()), ink);
  // The button's caption sits in the middle of its face, within the frame.
  const TRect face = Rect(103, 63, 172, 82);
  const TRect caption = InkBox(shot, face);
  ASSERT_FALSE(caption.IsEmpty());
  EXPECT_NEAR(caption.Left - face.Left, face.Right - caption.Right, 2);
  EXPECT_NEAR(caption.Top - face.Top, face.Bottom - caption.Bottom, 3);
  // A disabled button's caption is etched, in the shadow and highlight colours, not inked.
  const TRect offFace = Rect(13, 63, 82, 82);
  EXPECT_TRUE(InkBox(shot, offFace).IsEmpty());
  EXPECT_FALSE(InkBox(shot, offFace, static_cast<TColor>(ColorToRGB(clBtnShadow))).IsEmpty());
  EXPECT_FALSE(InkBox(shot, offFace, static_cast<TColor>(ColorToRGB(clBtnHighlight))).IsEmpty());
}

}  // namespace
}  // namespace ravelin::test
