// Colours, bitmaps and a canvas to draw on them, after the classic GDI model.
//
// Geometry follows GDI: a rectangle (Left, Top, Right, Bottom) covers the pixels from Left to
// Right - 1 and from Top to Bottom - 1; a shape drawn "in" a rectangle never touches its right
// column or bottom row. Rasterisation is integer and deterministic, so tests can compare pixels.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ravelin/framework/Object.h"
#include "ravelin/framework/TypeInfo.h"

namespace ravelin {

// 0x00BBGGRR for a plain colour; 0x800000nn names system colour nn, resolved by ColorToRGB.
enum TColor : std::int32_t {
  clBlack = 0x000000,
  clMaroon = 0x000080,
  clGreen = 0x008000,
  clOlive = 0x008080,
  clNavy = 0x800000,
  clPurple = 0x800080,
  clTeal = 0x808000,
  clGray = 0x808080,
  clSilver = 0xC0C0C0,
  clRed = 0x0000FF,
  clLime = 0x00FF00,
  clYellow = 0x00FFFF,
  clBlue = 0xFF0000,
  clFuchsia = 0xFF00FF,
  clAqua = 0xFFFF00,
  clWhite = 0xFFFFFF,

  clScrollBar = static_cast<std::int32_t>(0x80000000),
  clBackground = static_cast<std::int32_t>(0x80000001),
  clActiveCaption = static_cast<std::int32_t>(0x80000002),
  clInactiveCaption = static_cast<std::int32_t>(0x80000003),
  clMenu = static_cast<std::int32_t>(0x80000004),
  clWindow = static_cast<std::int32_t>(0x80000005),
  clWindowFrame = static_cast<std::int32_t>(0x80000006),
  clMenuText = static_cast<std::int32_t>(0x80000007),
  clWindowText = static_cast<std::int32_t>(0x80000008),
  clCaptionText = static_cast<std::int32_t>(0x80000009),
  clActiveBorder = static_cast<std::int32_t>(0x8000000A),
  clInactiveBorder = static_cast<std::int32_t>(0x8000000B),
  clAppWorkSpace = static_cast<std::int32_t>(0x8000000C),
  clHighlight = static_cast<std::int32_t>(0x8000000D),
  clHighlightText = static_cast<std::int32_t>(0x8000000E),
  clBtnFace = static_cast<std::int32_t>(0x8000000F),
  clBtnShadow = static_cast<std::int32_t>(0x80000010),
  clGrayText = static_cast<std::int32_t>(0x80000011),
  clBtnText = static_cast<std::int32_t>(0x80000012),
  clInactiveCaptionText = static_cast<std::int32_t>(0x80000013),
  clBtnHighlight = static_cast<std::int32_t>(0x80000014),
  cl3DDkShadow = static_cast<std::int32_t>(0x80000015),
  cl3DLight = static_cast<std::int32_t>(0x80000016),
  clInfoText = static_cast<std::int32_t>(0x80000017),
  clInfoBk = static_cast<std::int32_t>(0x80000018),

  clNone = 0x1FFFFFFF,
  clDefault = 0x20000000,
};

// A plain 0x00BBGGRR value; system colours map to the fixed scheme of a classic desktop, so
// drawings look the same on every host.
std::uint32_t ColorToRGB(TColor Color);
constexpr TColor RGBColor(std::uint8_t R, std::uint8_t G, std::uint8_t B) {
  return static_cast<TColor>(R | (G << 8) | (B << 16));
}

// Form-file text of a colour: its name ("clRed", "clBtnFace") or "$00BBGGRR".
std::string ColorToString(TColor Color);
// Accepts a name, "$hex" or a decimal number; false (Color untouched) otherwise.
bool StringToColor(const std::string& Text, TColor& Color);

struct TPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
  std::int32_t Width() const { return Right - Left; }
  std::int32_t Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(TPoint P) const { return P.X >= Left && P.X < Right && P.Y >= Top && P.Y < Bottom; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

constexpr TPoint Point(std::int32_t X, std::int32_t Y) {
  return {X, Y};
}
constexpr TRect Rect(std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom) {
  return {Left, Top, Right, Bottom};
}
// The overlap of two rectangles; empty (IsEmpty) when they do not meet.
TRect Intersect(const TRect& A, const TRect& B);
// Grows the rectangle by dx on the left and right and dy on top and bottom (negative shrinks).
bool InflateRect(TRect& R, std::int32_t dx, std::int32_t dy);

enum TPenStyle { psSolid, psClear };
enum TBrushStyle { bsSolid, bsClear };

struct TPen {
  TColor Color = clBlack;
  std::int32_t Width = 1;
  TPenStyle Style = psSolid;
};

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
template <>
struct EnumNames<TFontStyle> {
  static constexpr std::string_view TypeName = "TFontStyle";
  static constexpr std::array<std::string_view, 4> Names = {"fsBold", "fsItalic", "fsUnderline",
                                                            "fsStrikeOut"};
};
using TFontStyles = TSet<TFontStyle>;

// A face asked for by name. Height < 0 is the character height in pixels (the em, as "-11" means
// for the classic 8-point dialog face), Height > 0 the height of the whole cell, ascent plus
// descent. The face comes from fontconfig; classic Windows names that no installed face answers to
// ("MS Sans Serif", "MS Shell Dlg", "Microsoft Sans Serif", "Arial", "Tahoma") fall back to a
// metric-compatible sans face (Liberation Sans), then DejaVu Sans, then whatever sans face there
// is.
struct TFont {
  std::string Name = "MS Sans Serif";
  std::int32_t Height = -11;
  TColor Color = clWindowText;
  TFontStyles Style;
  friend bool operator==(const TFont&, const TFont&) = default;
};

struct TSize {
  std::int32_t cx = 0;
  std::int32_t cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

// Vertical measures of a font at its size, in whole pixels: a line of text is Ascent + Descent
// high, with the baseline Ascent below its top.
struct TFontMetrics {
  std::int32_t Ascent = 0;
  std::int32_t Descent = 0;
  std::int32_t Height = 0;
  std::int32_t AveCharWidth = 0;
};

// What a TFont resolved to: the family and file of the face that draws it (both empty when no
// face could be loaded; text then measures by an estimate and draws nothing).
struct TFontFace {
  std::string Family;
  std::string File;
};

TFontFace ResolveFont(const TFont& Font);
TFontMetrics FontMetrics(const TFont& Font);
// Width of the text as one line (line breaks are not special here) and the font's line height.
TSize TextExtent(const TFont& Font, std::string_view Text);

// How TCanvas::TextRect lays text out in a rectangle: left-aligned and from the top unless told
// otherwise; tfWordBreak breaks lines between words to fit the width (a word wider than the
// rectangle stands alone on its line), tfSingleLine ignores line breaks, tfCalcRect only measures.
enum TTextFormatItem {
  tfBottom,
  tfCalcRect,
  tfCenter,
  tfRight,
  tfSingleLine,
  tfVerticalCenter,
  tfWordBreak
};
template <>
struct EnumNames<TTextFormatItem> {
  static constexpr std::string_view TypeName = "TTextFormatItem";
  static constexpr std::array<std::string_view, 7> Names = {
      "tfBottom",     "tfCalcRect",       "tfCenter",   "tfRight",
      "tfSingleLine", "tfVerticalCenter", "tfWordBreak"};
};
using TTextFormat = TSet<TTextFormatItem>;

// The lines TextRect shows for Text in a rectangle Width pixels wide: broken at CR, LF and CR LF
// unless tfSingleLine; with tfWordBreak also between words (runs of spaces between words collapse
// to one).
std::vector<std::string> LayoutText(const TFont& Font, std::string_view Text, std::int32_t Width,
                                    TTextFormat Format);

class TCanvas;

// Something that can be drawn onto a canvas at a position.
class TGraphic : public TObject {
 public:
  std::string ClassName() const override { return "TGraphic"; }
  virtual std::int32_t Width() const = 0;
  virtual std::int32_t Height() const = 0;
  bool Empty() const { return Width() <= 0 || Height() <= 0; }
  virtual void Draw(TCanvas& Canvas, std::int32_t X, std::int32_t Y) const = 0;
  virtual std::unique_ptr<TGraphic> Clone() const = 0;
};

// An RGBA image, 8 bits per channel; a new pixel is opaque white.
class TBitmap : public TGraphic {
 public:
  TBitmap();
  TBitmap(std::int32_t AWidth, std::int32_t AHeight);
  TBitmap(const TBitmap& Other);
  TBitmap& operator=(const TBitmap& Other);
  ~TBitmap() override;

  std::string ClassName() const override { return "TBitmap"; }
  std::int32_t Width() const override { return FWidth; }
  std::int32_t Height() const override { return FHeight; }
  // Resizing keeps the overlapping top-left part; new pixels are opaque white.
  void SetSize(std::int32_t AWidth, std::int32_t AHeight);

  // 0x00BBGGRR of a pixel (alpha ignored); clNone outside the image.
  TColor Pixel(std::int32_t X, std::int32_t Y) const;
  std::uint8_t Alpha(std::int32_t X, std::int32_t Y) const;
  void SetPixel(std::int32_t X, std::int32_t Y, TColor Color, std::uint8_t Alpha = 255);
  // Four bytes per pixel in R, G, B, A order, rows top to bottom.
  const std::vector<std::uint8_t>& Data() const { return FData; }
  std::vector<std::uint8_t>& Data() { return FData; }

  TCanvas& Canvas();

  // PNG files; false when the file cannot be written or read (the image is then unchanged).
  bool SaveToFile(const std::string& FileName) const;
  bool LoadFromFile(const std::string& FileName);
  // The same as the bytes of a PNG file in memory.
  bool SaveToBytes(std::string& Bytes) const;
  bool LoadFromBytes(std::string_view Bytes);

  void Draw(TCanvas& Canvas, std::int32_t X, std::int32_t Y) const override;
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TBitmap>(*this); }

  friend bool operator==(const TBitmap& A, const TBitmap& B) {
    return A.FWidth == B.FWidth && A.FHeight == B.FHeight && A.FData == B.FData;
  }

 private:
  // Takes over pixels read from a PNG.
  bool Adopt(std::int32_t AWidth, std::int32_t AHeight, std::vector<std::uint8_t> AData);

  std::int32_t FWidth = 0;
  std::int32_t FHeight = 0;
  std::vector<std::uint8_t> FData;
  std::unique_ptr<TCanvas> FCanvas;
};

// Draws on a bitmap, optionally through an origin offset and a clip rectangle (both in the
// bitmap's coordinates), which is how a control paints into its parent's surface.
class TCanvas : public TObject {
 public:
  TCanvas() = default;
  explicit TCanvas(TBitmap* Target) { Attach(Target); }

  std::string ClassName() const override { return "TCanvas"; }

  void Attach(TBitmap* Target);
  void Attach(TBitmap* Target, TPoint Origin, const TRect& Clip);
  TBitmap* Target() const { return FTarget; }

  TPen Pen;
  TBrush Brush;
  TFont Font;

  TColor Pixel(std::int32_t X, std::int32_t Y) const;
  void SetPixel(std::int32_t X, std::int32_t Y, TColor Color);
  // What drawing can reach, in drawing coordinates.
  TRect ClipRect() const;

  // The brush only, over [Left, Right) x [Top, Bottom).
  void FillRect(const TRect& R);
  // Outline with the pen inside the rectangle, interior with the brush.
  void Rectangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2);
  void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
  // The ellipse inscribed in the rectangle: pixels whose centre lies inside it.
  void Ellipse(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2);
  void Ellipse(const TRect& R) { Ellipse(R.Left, R.Top, R.Right, R.Bottom); }
  // The part of the ellipse in (X1, Y1, X2, Y2) swept counter-clockwise from the radial through
  // (X3, Y3) to the radial through (X4, Y4), closed by the straight line between the two ends.
  void Chord(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, std::int32_t X3,
             std::int32_t Y3, std::int32_t X4, std::int32_t Y4);
  // Filled with the brush (even-odd rule, pixel centres), every edge outlined with the pen.
  void Polygon(const std::vector<TPoint>& Points);
  // The pen's line from one point to the other, both ends included.
  void Line(TPoint From, TPoint To);

  // Copies Source's pixels in SourceRect to DestRect, stretching when the sizes differ.
  void CopyRect(const TRect& DestRect, const TCanvas& Source, const TRect& SourceRect);
  void Draw(std::int32_t X, std::int32_t Y, const TGraphic& Graphic) { Graphic.Draw(*this, X, Y); }
  // Source-over blending of an RGBA image.
  void DrawBlended(std::int32_t X, std::int32_t Y, const TBitmap& Image);

  // Text in Font, one line, the top-left of its cell at (X, Y). Unless the brush is bsClear, the
  // cell behind the text is filled with it first. Bytes are UTF-8 where they form it, otherwise
  // one character each (Latin-1).
  void TextOut(std::int32_t X, std::int32_t Y, std::string_view Text);
  // The same, drawn only inside Rect (which the brush fills, unless bsClear).
  void TextRect(const TRect& Rect, std::int32_t X, std::int32_t Y, std::string_view Text);
  // Text laid out in Rect as Format says, clipped to it. With tfCalcRect nothing is drawn and Rect
  // becomes the laid-out text's extent: as wide as its widest line, as high as its lines.
  void TextRect(TRect& Rect, std::string_view Text, TTextFormat Format);
  TSize TextExtent(std::string_view Text) const { return ravelin::TextExtent(Font, Text); }
  std::int32_t TextWidth(std::string_view Text) const { return TextExtent(Text).cx; }
  std::int32_t TextHeight(std::string_view Text) const { return TextExtent(Text).cy; }

  // Called after every drawing operation, so that whoever shows the pixels knows they changed.
  std::function<void()> OnChange;

 private:
  friend class TBitmap;
  void Plot(std::int32_t X, std::int32_t Y, std::uint32_t RGB);
  // Paints the pixels of Box for which Inside(x, y) holds: a Pen.Width ring along the region's
  // border with the pen, the rest with the brush.
  template <class Inside>
  void PaintRegion(const TRect& Box, const Inside& Inside_);
  void Changed() const {
    if (OnChange) OnChange();
  }
  // One line of text with its cell's top-left at (X, Y), only inside Clip (drawing coordinates).
  void DrawLine(std::int32_t X, std::int32_t Y, std::string_view Text, const TRect& Clip);

  TBitmap* FTarget = nullptr;
  TPoint FOrigin;
  TRect FClip;
};

// An icon: an RGBA image drawn with its transparency.
class TIcon : public TGraphic {
 public:
  TIcon() = default;
  std::string ClassName() const override { return "TIcon"; }
  std::int32_t Width() const override { return FImage.Width(); }
  std::int32_t Height() const override { return FImage.Height(); }
  const TBitmap& Image() const { return FImage; }
  void SetImage(const TBitmap& Value) { FImage = Value; }
  // Copies Source's image; a null Source empties the icon.
  void Assign(const TIcon* Source);
  bool LoadFromFile(const std::string& FileName) { return FImage.LoadFromFile(FileName); }
  bool SaveToFile(const std::string& FileName) const { return FImage.SaveToFile(FileName); }
  // PNG bytes; an empty icon is no bytes, and no bytes make an empty icon.
  std::string SaveToBytes() const;
  bool LoadFromBytes(std::string_view Bytes);
  void Draw(TCanvas& Canvas, std::int32_t X, std::int32_t Y) const override;
  std::unique_ptr<TGraphic> Clone() const override;

 private:
  TBitmap FImage;
};

// An image as a property value in a form file: the bytes of a PNG (none for no image), written
// as hex digits; text that is not a PNG is no value.
struct TImageData {
  std::string Png;
  friend bool operator==(const TImageData&, const TImageData&) = default;
};

template <>
struct PropTraits<TImageData> {
  static constexpr TPropKind Kind = TPropKind::Binary;
  static constexpr std::string_view TypeName = "TIcon";
  static std::string ToText(const TImageData& Value) { return BinaryToText(Value.Png); }
  static std::optional<TImageData> FromText(std::string_view Text);
};

// Holds a copy of one graphic of any kind.
class TPicture : public TObject {
 public:
  std::string ClassName() const override { return "TPicture"; }
  const TGraphic* Graphic() const { return FGraphic.get(); }
  // Stores a copy of Source (none for null) and fires OnChange.
  void Assign(const TGraphic* Source);
  std::int32_t Width() const { return FGraphic ? FGraphic->Width() : 0; }
  std::int32_t Height() const { return FGraphic ? FGraphic->Height() : 0; }
  std::function<void()> OnChange;

 private:
  std::unique_ptr<TGraphic> FGraphic;
};

// The classic 3-D frame: Width rings, the top and left sides in TopColor, the bottom and right in
// BottomColor (which also owns the top-right and bottom-left corners). Shrinks Rect by Width.
void Frame3D(TCanvas& Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, std::int32_t Width);

}  // namespace ravelin
