/*
 * Stores images as RGBA bytes, draws on them in software and converts them to and from PNG through
 * libpng. A TBitmap keeps four bytes per pixel (red, green, blue, alpha), row after row without
 * padding; a TCanvas holds a target bitmap, an origin and a clip rectangle. Drawing calls take
 * canvas coordinates, turn colours into plain RGB with ColorToRGB, and add the origin and test the
 * clip before bytes are written. The clip is worked out from the bitmap's size, so a bitmap that
 * changes size must attach its canvas again. Icons and pictures are built on top of these bitmaps.
 */
#include "ravelin/framework/Graphics.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace ravelin {

namespace {

// The classic desktop scheme, indexed by system colour number.
constexpr std::array<std::uint32_t, 25> kSystemColors = {
    0xC0C0C0, 0x808000, 0x800000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000000, 0x000000, 0x000000,
    0xFFFFFF, 0xC0C0C0, 0xC0C0C0, 0x808080, 0x800000, 0xFFFFFF, 0xC0C0C0, 0x808080, 0x808080,
    0x000000, 0xC0C0C0, 0xFFFFFF, 0x000000, 0xC0C0C0, 0x000000, 0xE1FFFF};

// One row of the name table, which serves both directions: ColorToString searches it by value and
// StringToColor by name.
struct ColorName {
  TColor Color;
  const char* Name;
};

// Searched from the top, so if two rows held the same value, the earlier name would be the one
// written out.
constexpr ColorName kColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
};

// Shapes larger than this are not drawn: the integer tests below stay exact well inside it.
constexpr std::int64_t kMaxShape = 1 << 20;
// Caps the border search in PaintRegion, whose cost per pixel grows with the square of the pen
// width.
constexpr std::int32_t kMaxPenWidth = 64;

// C++ division truncates towards zero, so a quotient with a remainder and operands of different
// sign must go down by one. FloorDiv(-7, 2): -7 / 2 gives -3 with remainder -1, and the result is
// -4. b must not be zero.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Rounds up by negating, rounding down and negating back: CeilDiv(7, 2) is -FloorDiv(-7, 2), which
// is 4. Polygon uses it to find the first pixel centre at or after a crossing.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) {
  return -FloorDiv(-a, b);
}

// The sides are subtracted in 64 bits, because the distance between two 32-bit coordinates may not
// fit in 32 bits. A side of exactly kMaxShape is still accepted.
bool ShapeTooLarge(const TRect& Box) {
  return static_cast<std::int64_t>(Box.Right) - Box.Left > kMaxShape ||
         static_cast<std::int64_t>(Box.Bottom) - Box.Top > kMaxShape;
}

// Pixel centres inside the ellipse inscribed in Box, in doubled coordinates so all is integer.
struct EllipseTest {
  explicit EllipseTest(const TRect& Box)
      : L(Box.Left), T(Box.Top), W(Box.Width()), H(Box.Height()) {}
  bool operator()(std::int32_t X, std::int32_t Y) const {
    // Twice the distance from the box centre to the pixel centre, so the half pixel vanishes. In a
    // 4 by 4 box at the origin, pixel (0, 0) gives dx = dy = -3 and 9 * 16 + 9 * 16 = 288 > 256,
    // outside; pixel (1, 0) gives -1 and -3, so 160, inside.
    const __int128 dx = 2 * (static_cast<std::int64_t>(X) - L) + 1 - W;
    const __int128 dy = 2 * (static_cast<std::int64_t>(Y) - T) + 1 - H;
    const __int128 w2 = static_cast<__int128>(W) * W;
    const __int128 h2 = static_cast<__int128>(H) * H;
    // The ellipse equation multiplied out to avoid division. With sides up to 2^20 the products
    // reach about 2^80, which is why the terms are 128 bits wide.
    return dx * dx * h2 + dy * dy * w2 <= w2 * h2;
  }
  std::int64_t L, T, W, H;
};

// Finishes a read begun from a file or from memory; frees the image in every case.
bool FinishRead(png_image& Image, std::int32_t& Width, std::int32_t& Height,
                std::vector<std::uint8_t>& Data) {
  // Refuses images that would need an absurd buffer: a few compressed bytes can claim any size.
  constexpr png_uint_32 kMaxSide = 16384;
  // Both limits matter: 16384 by 16384 passes the side test but holds 2^28 pixels. At the limit,
  // for example 4096 by 4096, the buffer takes 64 MiB.
  constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 24;
  if (Image.width == 0 || Image.height == 0 || Image.width > kMaxSide || Image.height > kMaxSide ||
      static_cast<std::uint64_t>(Image.width) * Image.height > kMaxPixels) {
    png_image_free(&Image);
    return false;
  }
  // The format has to be set before PNG_IMAGE_SIZE, which derives the byte count from it. Asking
  // for RGBA makes libpng convert other PNG colour types to the layout TBitmap uses.
  Image.format = PNG_FORMAT_RGBA;
  Data.assign(PNG_IMAGE_SIZE(Image), 0);
  // A row stride of 0 means rows packed without padding, as the index arithmetic in TBitmap
  // expects.
  const bool ok = png_image_finish_read(&Image, nullptr, Data.data(), 0, nullptr) != 0;
  // The sizes are filled in even when decoding failed, so a caller must look at the result before
  // using them.
  Width = static_cast<std::int32_t>(Image.width);
  Height = static_cast<std::int32_t>(Image.height);
  png_image_free(&Image);
  return ok;
}

}  // namespace

// A top byte of exactly 0x80 marks a system colour, whose low byte is the table index; an index
// past the table gives black. Other values just lose their top byte. Red is the lowest byte:
// system colour 1 is 0x808000, that is red 0, green 128, blue 128.
std::uint32_t ColorToRGB(TColor Color) {
  const auto bits = static_cast<std::uint32_t>(Color);
  if ((bits & 0xFF000000u) == 0x80000000u) {
    const std::uint32_t index = bits & 0xFFu;
    return index < kSystemColors.size() ? kSystemColors[index] : 0;
  }
  return bits & 0x00FFFFFFu;
}

// Falls back to a dollar sign and eight hex digits, a form StringToColor reads back to the same
// value. With its terminator that takes 10 of the 16 characters.
std::string ColorToString(TColor Color) {
  for (const ColorName& entry : kColorNames)
    if (entry.Color == Color) return entry.Name;
  char text[16];
  std::snprintf(text, sizeof text, "$%08X",
                static_cast<unsigned>(static_cast<std::uint32_t>(Color)));
  return text;
}

// Accepts a name from the table, matched with exact case, or a number: decimal, or hex after '$',
// each with an optional leading minus. Color is written only on success.
bool StringToColor(const std::string& Text, TColor& Color) {
  for (const ColorName& entry : kColorNames)
    if (Text == entry.Name) {
      Color = entry.Color;
      return true;
    }
  std::size_t pos = 0;
  const bool negative = !Text.empty() && Text[0] == '-';
  if (negative) ++pos;
  const bool hex = pos < Text.size() && Text[pos] == '$';
  if (hex) ++pos;
  // Rejects empty text, a lone "-", a lone "$" and "-$", none of which has a digit.
  if (pos >= Text.size()) return false;
  std::uint64_t value = 0;
  for (; pos < Text.size(); ++pos) {
    const char c = Text[pos];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    // Checked after every digit, so value is at most 0xFFFFFFFF before the next multiplication and
    // the 64-bit sum cannot overflow, however long the text is.
    if (value > 0xFFFFFFFFull) return false;
  }
  // Decimal text must fit a signed 32-bit number: "-2147483648" passes and "2147483648" does not.
  // Hex may use all 32 bits, since system colours have the top bit set.
  if (!hex && value > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return false;
  // Negation is done on unsigned numbers, where wrapping is defined: "-1" becomes 0xFFFFFFFF and
  // then the signed value -1.
  const auto bits = static_cast<std::uint32_t>(negative ? (0 - value) : value);
  Color = static_cast<TColor>(static_cast<std::int32_t>(bits));
  return true;
}

// Rectangles that do not overlap give one whose right or bottom lies before its left or top. It is
// not normalised; the drawing loops simply run zero times over it.
TRect Intersect(const TRect& A, const TRect& B) {
  return {std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
          std::min(A.Bottom, B.Bottom)};
}

// Negative amounts shrink the rectangle, as Frame3D and the panel layout do. Nothing stops the
// sides from crossing, so a caller that shrinks must cope with an inverted rectangle. The result
// is true in every case.
bool InflateRect(TRect& R, std::int32_t dx, std::int32_t dy) {
  R.Left -= dx;
  R.Top -= dy;
  R.Right += dx;
  R.Bottom += dy;
  return true;
}

// ---- TBitmap ----

TBitmap::TBitmap() = default;

TBitmap::TBitmap(std::int32_t AWidth, std::int32_t AHeight) {
  SetSize(AWidth, AHeight);
}

// The canvas is left out of the copy because it points at the bitmap it was made for; the new
// bitmap gets its own on the first call of Canvas().
TBitmap::TBitmap(const TBitmap& Other)
    : TGraphic(), FWidth(Other.FWidth), FHeight(Other.FHeight), FData(Other.FData) {}

TBitmap& TBitmap::operator=(const TBitmap& Other) {
  if (this != &Other) {
    FWidth = Other.FWidth;
    FHeight = Other.FHeight;
    FData = Other.FData;
    // An existing canvas stays with this bitmap, but its clip still describes the old size and
    // must be computed again.
    if (FCanvas) FCanvas->Attach(this);
  }
  return *this;
}

TBitmap::~TBitmap() = default;

// Keeps the overlapping top left part and fills new area with opaque white. Going from 4 by 4 to 6
// by 2 copies four pixels of each of two rows and leaves the two columns on the right white.
// Negative sizes count as zero.
void TBitmap::SetSize(std::int32_t AWidth, std::int32_t AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (AWidth == FWidth && AHeight == FHeight) return;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(AWidth) * AHeight * 4, 0xFF);
  // With no column kept there is nothing to copy, and one of the buffers may be empty.
  const std::int32_t keepW = std::min(AWidth, FWidth);
  const std::int32_t keepH = keepW > 0 ? std::min(AHeight, FHeight) : 0;
  for (std::int32_t y = 0; y < keepH; ++y)
    std::memcpy(data.data() + static_cast<std::size_t>(y) * AWidth * 4,
                FData.data() + static_cast<std::size_t>(y) * FWidth * 4,
                static_cast<std::size_t>(keepW) * 4);
  // Buffer and size change together before Attach, which reads the new width and height to set the
  // clip.
  FData = std::move(data);
  FWidth = AWidth;
  FHeight = AHeight;
  if (FCanvas) FCanvas->Attach(this);
}

// Outside the bitmap the answer is clNone rather than an error. Alpha is not part of the result.
TColor TBitmap::Pixel(std::int32_t X, std::int32_t Y) const {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return clNone;
  // Row first, then column, then four bytes per pixel: at width 10, pixel (3, 2) starts at byte (2
  // * 10 + 3) * 4 = 92. The cast keeps the product out of 32-bit arithmetic.
  const std::uint8_t* p = &FData[(static_cast<std::size_t>(Y) * FWidth + X) * 4];
  return RGBColor(p[0], p[1], p[2]);
}

// A position outside the bitmap reads as fully transparent.
std::uint8_t TBitmap::Alpha(std::int32_t X, std::int32_t Y) const {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return 0;
  return FData[(static_cast<std::size_t>(Y) * FWidth + X) * 4 + 3];
}

// Ignores positions outside the bitmap. A system colour is resolved at this moment, so Pixel later
// returns the plain RGB value. Unlike drawing through a canvas, this can store any alpha.
void TBitmap::SetPixel(std::int32_t X, std::int32_t Y, TColor Color, std::uint8_t Alpha) {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return;
  const std::uint32_t rgb = ColorToRGB(Color);
  std::uint8_t* p = &FData[(static_cast<std::size_t>(Y) * FWidth + X) * 4];
  p[0] = static_cast<std::uint8_t>(rgb);
  p[1] = static_cast<std::uint8_t>(rgb >> 8);
  p[2] = static_cast<std::uint8_t>(rgb >> 16);
  p[3] = Alpha;
}

// Made on first use and then kept, so later calls return the same canvas with its pen, brush and
// origin as they were left.
TCanvas& TBitmap::Canvas() {
  if (!FCanvas) FCanvas = std::make_unique<TCanvas>(this);
  return *FCanvas;
}

bool TBitmap::SaveToFile(const std::string& FileName) const {
  // PNG has no images with a zero side, so an empty bitmap is reported as a failure.
  if (FWidth <= 0 || FHeight <= 0) return false;
  png_image image;
  // libpng's simplified interface requires a zeroed structure with the version set before any
  // call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(FWidth);
  image.height = static_cast<png_uint_32>(FHeight);
  image.format = PNG_FORMAT_RGBA;
  const bool ok =
      png_image_write_to_file(&image, FileName.c_str(), 0, FData.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

bool TBitmap::SaveToBytes(std::string& Bytes) const {
  if (FWidth <= 0 || FHeight <= 0) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(FWidth);
  image.height = static_cast<png_uint_32>(FHeight);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The first pass has no buffer and only asks for the size; the second one writes into a string
  // of that length.
  if (png_image_write_to_memory(&image, nullptr, &size, 0, FData.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return false;
  }
  std::string bytes(size, '\0');
  const bool ok =
      png_image_write_to_memory(&image, bytes.data(), &size, 0, FData.data(), 0, nullptr) != 0;
  png_image_free(&image);
  if (!ok) return false;
  // The second call updates size to the bytes really written, so the string is cut to it. Bytes is
  // replaced only now, and keeps its old content on failure.
  bytes.resize(size);
  Bytes = std::move(bytes);
  return true;
}

// Takes over a decoded buffer without copying it. AData must hold AWidth * AHeight * 4 bytes,
// since the accessors index by the sizes alone; FinishRead allocates exactly that.
bool TBitmap::Adopt(std::int32_t AWidth, std::int32_t AHeight, std::vector<std::uint8_t> AData) {
  FWidth = AWidth;
  FHeight = AHeight;
  FData = std::move(AData);
  if (FCanvas) FCanvas->Attach(this);
  return true;
}

// Decodes into local variables first, so a missing or damaged file leaves the current image as it
// was.
bool TBitmap::LoadFromFile(const std::string& FileName) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, FileName.c_str()) == 0) return false;
  std::int32_t width = 0, height = 0;
  std::vector<std::uint8_t> data;
  if (!FinishRead(image, width, height, data)) return false;
  return Adopt(width, height, std::move(data));
}

bool TBitmap::LoadFromBytes(std::string_view Bytes) {
  if (Bytes.empty()) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // libpng reads from the caller's bytes without copying them, so they must stay valid until
  // FinishRead is done. As with files, the bitmap changes only after a full decode.
  if (png_image_begin_read_from_memory(&image, Bytes.data(), Bytes.size()) == 0) return false;
  std::int32_t width = 0, height = 0;
  std::vector<std::uint8_t> data;
  if (!FinishRead(image, width, height, data)) return false;
  return Adopt(width, height, std::move(data));
}

void TBitmap::Draw(TCanvas& Canvas, std::int32_t X, std::int32_t Y) const {
  // The cast is needed because a canvas takes a non-const bitmap; CopyRect only reads from its
  // source. Pixels are copied at their own size with their alpha, not blended.
  TCanvas source(const_cast<TBitmap*>(this));
  Canvas.CopyRect(Rect(X, Y, X + FWidth, Y + FHeight), source, Rect(0, 0, FWidth, FHeight));
}

// ---- TCanvas ----

void TCanvas::Attach(TBitmap* Target) {
  Attach(Target, {0, 0}, Target ? Rect(0, 0, Target->Width(), Target->Height()) : TRect{});
}

// Clip is given in bitmap coordinates and cut down to the bitmap, so any position that passes the
// clip test is a valid index into the pixel data. Origin is the bitmap position of canvas point
// (0, 0).
void TCanvas::Attach(TBitmap* Target, TPoint Origin, const TRect& Clip) {
  FTarget = Target;
  FOrigin = Origin;
  FClip = Target ? Intersect(Clip, Rect(0, 0, Target->Width(), Target->Height())) : TRect{};
}

// Converts the stored clip back to canvas coordinates, the ones drawing calls use. With origin
// (10, 20) and clip (10, 20, 50, 60) the result is (0, 0, 40, 40).
TRect TCanvas::ClipRect() const {
  return Rect(FClip.Left - FOrigin.X, FClip.Top - FOrigin.Y, FClip.Right - FOrigin.X,
              FClip.Bottom - FOrigin.Y);
}

// The common way to write one pixel: adds the origin, drops what falls outside the clip and stores
// the colour as opaque. RGB must already be resolved by ColorToRGB. It does not call Changed(), so
// callers do that once after a whole shape.
void TCanvas::Plot(std::int32_t X, std::int32_t Y, std::uint32_t RGB) {
  if (FTarget == nullptr) return;
  // Added in 64 bits, because a coordinate near the 32-bit limit plus the origin could overflow
  // and wrap back into the clip.
  const std::int64_t x = static_cast<std::int64_t>(X) + FOrigin.X;
  const std::int64_t y = static_cast<std::int64_t>(Y) + FOrigin.Y;
  if (x < FClip.Left || x >= FClip.Right || y < FClip.Top || y >= FClip.Bottom) return;
  std::uint8_t* p = &FTarget->Data()[(static_cast<std::size_t>(y) * FTarget->Width() + x) * 4];
  p[0] = static_cast<std::uint8_t>(RGB);
  p[1] = static_cast<std::uint8_t>(RGB >> 8);
  p[2] = static_cast<std::uint8_t>(RGB >> 16);
  p[3] = 255;
}

TColor TCanvas::Pixel(std::int32_t X, std::int32_t Y) const {
  if (FTarget == nullptr) return clNone;
  const std::int64_t x = static_cast<std::int64_t>(X) + FOrigin.X;
  const std::int64_t y = static_cast<std::int64_t>(Y) + FOrigin.Y;
  // A pixel outside the clip reads as clNone even where the bitmap has one.
  if (x < FClip.Left || x >= FClip.Right || y < FClip.Top || y >= FClip.Bottom) return clNone;
  return FTarget->Pixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
}

void TCanvas::SetPixel(std::int32_t X, std::int32_t Y, TColor Color) {
  Plot(X, Y, ColorToRGB(Color));
  Changed();
}

// Right and bottom are not filled. A clear brush returns early, without reporting a change.
void TCanvas::FillRect(const TRect& R) {
  if (FTarget == nullptr || Brush.Style == bsClear) return;
  const TRect visible = Intersect(R, ClipRect());
  const std::uint32_t rgb = ColorToRGB(Brush.Color);
  for (std::int32_t y = visible.Top; y < visible.Bottom; ++y)
    for (std::int32_t x = visible.Left; x < visible.Right; ++x) Plot(x, y, rgb);
  Changed();
}

template <class Inside>
void TCanvas::PaintRegion(const TRect& Box, const Inside& Inside_) {
  // Only visible pixels are visited, but the border test below looks at the whole shape; otherwise
  // a clip edge cutting through the shape would get a border of its own.
  const TRect visible = Intersect(Box, ClipRect());
  // The box is tested in 64 bits first, so coordinates reach Inside_ only when they fit in 32
  // bits. Neighbours beyond the box count as outside, which gives shapes touching its edge their
  // border.
  auto inside = [&](std::int64_t x, std::int64_t y) {
    return x >= Box.Left && y >= Box.Top && x < Box.Right && y < Box.Bottom &&
           Inside_(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
  };
  const bool pen = Pen.Style != psClear && Pen.Width > 0;
  const std::int32_t ring = std::min(Pen.Width, kMaxPenWidth);
  const std::uint32_t penRGB = ColorToRGB(Pen.Color);
  const std::uint32_t brushRGB = ColorToRGB(Brush.Color);
  for (std::int32_t y = visible.Top; y < visible.Bottom; ++y)
    for (std::int32_t x = visible.Left; x < visible.Right; ++x) {
      if (!inside(x, y)) continue;
      // On the border when any pixel within `ring` 4-connected steps lies outside.
      bool border = false;
      for (std::int32_t dy = -ring; pen && !border && dy <= ring; ++dy) {
        // Narrows the row as dy grows, so the pixels searched form a diamond: with ring 2 the rows
        // are 1, 3, 5, 3 and 1 pixels wide. Both loops stop at the first pixel found outside.
        const std::int32_t span = ring - std::abs(dy);
        for (std::int32_t dx = -span; dx <= span && !border; ++dx)
          border = !inside(static_cast<std::int64_t>(x) + dx, static_cast<std::int64_t>(y) + dy);
      }
      if (border)
        Plot(x, y, penRGB);
      else if (Brush.Style != bsClear)
        Plot(x, y, brushRGB);
    }
}

void TCanvas::Rectangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2) {
  const TRect box = Rect(X1, Y1, X2, Y2);
  if (FTarget == nullptr || box.IsEmpty() || ShapeTooLarge(box)) return;
  const std::int32_t ring = (Pen.Style == psClear) ? 0 : std::min(Pen.Width, kMaxPenWidth);
  const std::uint32_t penRGB = ColorToRGB(Pen.Color);
  const std::uint32_t brushRGB = ColorToRGB(Brush.Color);
  const TRect visible = Intersect(box, ClipRect());
  for (std::int32_t y = visible.Top; y < visible.Bottom; ++y)
    for (std::int32_t x = visible.Left; x < visible.Right; ++x) {
      // Steps to the nearest side, where 0 is the outermost pixel; X2 and Y2 are exclusive, hence
      // the - 1. With pen width 2, depths 0 and 1 take the pen and depth 2 the brush. This matches
      // the border PaintRegion would find, without searching neighbours.
      const std::int32_t depth = std::min({x - X1, X2 - 1 - x, y - Y1, Y2 - 1 - y});
      if (depth < ring)
        Plot(x, y, penRGB);
      else if (Brush.Style != bsClear)
        Plot(x, y, brushRGB);
    }
  Changed();
}

void TCanvas::Ellipse(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2) {
  const TRect box = Rect(X1, Y1, X2, Y2);
  if (FTarget == nullptr || box.IsEmpty() || ShapeTooLarge(box)) return;
  // PaintRegion supplies border and fill; the ellipse only has to say which pixels belong to it.
  PaintRegion(box, EllipseTest(box));
  Changed();
}

void TCanvas::Chord(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                    std::int32_t X3, std::int32_t Y3, std::int32_t X4, std::int32_t Y4) {
  const TRect box = Rect(X1, Y1, X2, Y2);
  if (FTarget == nullptr || box.IsEmpty() || ShapeTooLarge(box)) return;
  const EllipseTest inside(box);
  // Work in doubled coordinates: the centre and pixel centres are then whole numbers.
  const std::int64_t cx = static_cast<std::int64_t>(X1) + X2;
  // The sum of two opposite sides is twice the centre, so no half is lost when a side has an odd
  // length.
  const std::int64_t cy = static_cast<std::int64_t>(Y1) + Y2;
  const double w = box.Width();
  const double h = box.Height();
  // Where the radial through (X, Y) meets the ellipse, rounded to the doubled grid.
  auto onEllipse = [&](std::int32_t X, std::int32_t Y) {
    const double vx = 2.0 * X - static_cast<double>(cx);
    const double vy = 2.0 * Y - static_cast<double>(cy);
    // In doubled coordinates the half axes are w and h, so scale is 1 on the ellipse and dividing
    // by it moves the point there. For box (0, 0, 10, 10) and point (20, 5), vx is 30 and scale 3,
    // giving doubled x = 10 + 10 = 20.
    const double scale = std::sqrt((vx / w) * (vx / w) + (vy / h) * (vy / h));
    // The centre has no direction, so it stands for itself instead of causing a division by zero.
    if (scale == 0.0) return std::pair<std::int64_t, std::int64_t>{cx, cy};
    return std::pair<std::int64_t, std::int64_t>{cx + std::llround(vx / scale),
                                                 cy + std::llround(vy / scale)};
  };
  const auto [sx, sy] = onEllipse(X3, Y3);
  const auto [ex, ey] = onEllipse(X4, Y4);
  // When both radials meet the ellipse at the same spot there is no chord line to cut along, and
  // the whole ellipse is painted.
  const bool whole = sx == ex && sy == ey;
  // The four numbers are captured by name because C++17 does not let a lambda capture structured
  // bindings directly. The cut is part of the shape test, so the pen also draws along the chord.
  PaintRegion(box, [&, sx = sx, sy = sy, ex = ex, ey = ey](std::int32_t X, std::int32_t Y) {
    if (!inside(X, Y)) return false;
    if (whole) return true;
    // With y pointing down, the counter-clockwise arc from start to end lies where the cross
    // product of (end - start) and (point - start) is positive; the chord line itself counts.
    const std::int64_t qx = 2 * static_cast<std::int64_t>(X) + 1;
    const std::int64_t qy = 2 * static_cast<std::int64_t>(Y) + 1;
    // Box (0, 0, 10, 10) with start (20, 10) and end (10, 0) in doubled units keeps the upper
    // right: pixel (8, 1) gives 70 - 30 = 40 and stays, pixel (4, 4) gives 10 - 110 = -100 and is
    // left out.
    return (ex - sx) * (qy - sy) - (ey - sy) * (qx - sx) >= 0;
  });
  Changed();
}

// Bresenham's algorithm for all directions, plotting both end points. From (0, 0) to (3, 1) it
// visits (0, 0), (1, 0), (2, 1) and (3, 1). Equal points give a single dot of the pen.
void TCanvas::Line(TPoint From, TPoint To) {
  if (FTarget == nullptr || Pen.Style == psClear) return;
  const std::int64_t dx = std::abs(static_cast<std::int64_t>(To.X) - From.X);
  // Kept negative so that one error term serves both axes; the tests in the loop rely on this
  // sign.
  const std::int64_t dy = -std::abs(static_cast<std::int64_t>(To.Y) - From.Y);
  if (dx > kMaxShape || -dy > kMaxShape) return;
  const std::int32_t sx = From.X < To.X ? 1 : -1;
  const std::int32_t sy = From.Y < To.Y ? 1 : -1;
  // At least 1, so a pen width of 0 still draws a thin line here, while Rectangle and PaintRegion
  // draw no border for it.
  const std::int32_t width = std::clamp(Pen.Width, 1, kMaxPenWidth);
  const std::uint32_t rgb = ColorToRGB(Pen.Color);
  std::int64_t err = dx + dy;
  std::int32_t x = From.X;
  std::int32_t y = From.Y;
  for (;;) {
    // The pen is a square around the point. Width 3 covers offsets -1 to 1; width 2 covers -1 and
    // 0, so even widths lean to the upper left.
    for (std::int32_t oy = 0; oy < width; ++oy)
      for (std::int32_t ox = 0; ox < width; ++ox) Plot(x + ox - width / 2, y + oy - width / 2, rgb);
    if (x == To.X && y == To.Y) break;
    // Taken once before either step, so both tests see the same error and a diagonal move can
    // happen in one round.
    const std::int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  Changed();
}

// Fills by the even-odd rule, then draws the closed outline over the fill. One point, or points on
// one horizontal line, leave nothing to fill but still get their outline.
void TCanvas::Polygon(const std::vector<TPoint>& Points) {
  if (FTarget == nullptr || Points.empty()) return;
  std::int32_t top = Points[0].Y, bottom = Points[0].Y, left = Points[0].X, right = Points[0].X;
  for (const TPoint& p : Points) {
    top = std::min(top, p.Y);
    bottom = std::max(bottom, p.Y);
    left = std::min(left, p.X);
    right = std::max(right, p.X);
  }
  if (ShapeTooLarge(Rect(left, top, right, bottom))) return;
  if (Brush.Style != bsClear) {
    const std::uint32_t rgb = ColorToRGB(Brush.Color);
    struct Crossing {
      std::int64_t Num, Den;  // doubled x of the crossing = Num / Den, Den > 0
    };
    std::vector<Crossing> crossings;
    const std::int32_t clipTop = std::max(top, FClip.Top - FOrigin.Y);
    const std::int32_t clipBottom = std::min(bottom, FClip.Bottom - FOrigin.Y);
    for (std::int32_t y = clipTop; y < clipBottom; ++y) {
      // Scan through pixel centres; an edge holds its upper end and not its lower one.
      const std::int64_t yc = 2 * static_cast<std::int64_t>(y) + 1;
      crossings.clear();
      for (std::size_t i = 0; i < Points.size(); ++i) {
        const TPoint a = Points[i];
        const TPoint b = Points[(i + 1) % Points.size()];
        if (a.Y == b.Y) continue;
        const std::int64_t ay = 2 * static_cast<std::int64_t>(a.Y);
        const std::int64_t by = 2 * static_cast<std::int64_t>(b.Y);
        // With this half-open test a vertex shared by two edges is not counted twice as the
        // outline passes through it, so crossings come in pairs. Horizontal edges were skipped
        // above, which also keeps den from being zero.
        if (yc < std::min(ay, by) || yc >= std::max(ay, by)) continue;
        std::int64_t den = by - ay;
        // Doubled x where the edge meets the scan line, kept as a fraction. For the edge (0, 0) to
        // (4, 4) and y = 1: yc = 3, den = 8, num = 3 * 8 = 24, so x is 24 / 8 = 3, the centre of
        // pixel 1.
        std::int64_t num = 2 * static_cast<std::int64_t>(a.X) * den +
                           (yc - ay) * (2 * (static_cast<std::int64_t>(b.X) - a.X));
        // The sort multiplies crosswise and the pixel limits divide by Den; both need it positive.
        if (den < 0) {
          den = -den;
          num = -num;
        }
        crossings.push_back({num, den});
      }
      // Compares fractions without rounding. The products can pass 64 bits for far-off
      // coordinates, hence the wider type.
      std::sort(crossings.begin(), crossings.end(), [](const Crossing& p, const Crossing& q) {
        return static_cast<__int128>(p.Num) * q.Den < static_cast<__int128>(q.Num) * p.Den;
      });
      // Pixel x is filled when its centre 2x + 1 lies in [start, end) of a pair.
      for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
        // Solves 2x + 1 >= Num / Den for the smallest whole x. The crossing 24 / 8 gives
        // CeilDiv(16, 16) = 1, so pixel 1 is the first one filled.
        const std::int64_t from =
            CeilDiv(crossings[i].Num - crossings[i].Den, 2 * crossings[i].Den);
        const std::int64_t to =
            CeilDiv(crossings[i + 1].Num - crossings[i + 1].Den, 2 * crossings[i + 1].Den);
        // Cut to the clip before the loop, so a wide polygon costs no more than its visible part.
        const std::int64_t lo = std::max<std::int64_t>(from, FClip.Left - FOrigin.X);
        const std::int64_t hi = std::min<std::int64_t>(to, FClip.Right - FOrigin.X);
        for (std::int64_t x = lo; x < hi; ++x) Plot(static_cast<std::int32_t>(x), y, rgb);
      }
    }
  }
  // Runs after the fill so the pen stays on top; the modulo joins the last point to the first.
  // With a clear pen each Line call returns at once.
  for (std::size_t i = 0; i < Points.size(); ++i) Line(Points[i], Points[(i + 1) % Points.size()]);
  Changed();
}

// Copies with scaling by picking the nearest lower source pixel, alpha included. Destination
// pixels whose source lies outside the source canvas's clip keep their old value.
void TCanvas::CopyRect(const TRect& DestRect, const TCanvas& Source, const TRect& SourceRect) {
  if (FTarget == nullptr || Source.FTarget == nullptr || DestRect.IsEmpty() ||
      SourceRect.IsEmpty() || ShapeTooLarge(DestRect) || ShapeTooLarge(SourceRect))
    return;
  // Only the part of the destination that can change is visited.
  const TRect visible = Intersect(DestRect, ClipRect());
  if (visible.IsEmpty()) return;
  const TBitmap& src = *Source.FTarget;
  const std::int64_t dw = DestRect.Width(), dh = DestRect.Height();
  const std::int64_t sw = SourceRect.Width(), sh = SourceRect.Height();
  const std::int32_t vw = visible.Width(), vh = visible.Height();
  // Read first: source and destination may be the same bitmap.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(vw) * vh * 4);
  std::vector<std::uint8_t> valid(static_cast<std::size_t>(vw) * vh);
  for (std::int32_t y = 0; y < vh; ++y)
    for (std::int32_t x = 0; x < vw; ++x) {
      // Measured from DestRect and not from the visible part, so clipping does not shift or
      // rescale the picture.
      const std::int64_t dx = static_cast<std::int64_t>(visible.Left) - DestRect.Left + x;
      const std::int64_t dy = static_cast<std::int64_t>(visible.Top) - DestRect.Top + y;
      // Four source columns stretched over eight give 0, 0, 1, 1, 2, 2, 3, 3; eight squeezed into
      // four give 0, 2, 4, 6. Multiplying before dividing keeps the fraction.
      const std::int64_t sx = SourceRect.Left + dx * sw / dw + Source.FOrigin.X;
      const std::int64_t sy = SourceRect.Top + dy * sh / dh + Source.FOrigin.Y;
      if (sx < Source.FClip.Left || sx >= Source.FClip.Right || sy < Source.FClip.Top ||
          sy >= Source.FClip.Bottom)
        continue;
      const std::size_t i = static_cast<std::size_t>(y) * vw + x;
      std::memcpy(&pixels[i * 4],
                  &src.Data()[(static_cast<std::size_t>(sy) * src.Width() + sx) * 4], 4);
      valid[i] = 1;
    }
  for (std::int32_t y = 0; y < vh; ++y)
    for (std::int32_t x = 0; x < vw; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * vw + x;
      if (!valid[i]) continue;
      // No clip test is needed here, because visible was already cut to the clip.
      const std::int64_t tx = static_cast<std::int64_t>(visible.Left) + x + FOrigin.X;
      const std::int64_t ty = static_cast<std::int64_t>(visible.Top) + y + FOrigin.Y;
      std::memcpy(&FTarget->Data()[(static_cast<std::size_t>(ty) * FTarget->Width() + tx) * 4],
                  &pixels[i * 4], 4);
    }
  Changed();
}

// Lays the image over the target by its alpha, at its own size, where CopyRect would replace the
// pixels.
void TCanvas::DrawBlended(std::int32_t X, std::int32_t Y, const TBitmap& Image) {
  if (FTarget == nullptr) return;
  for (std::int32_t y = 0; y < Image.Height(); ++y)
    for (std::int32_t x = 0; x < Image.Width(); ++x) {
      const std::int64_t tx = static_cast<std::int64_t>(X) + x + FOrigin.X;
      const std::int64_t ty = static_cast<std::int64_t>(Y) + y + FOrigin.Y;
      if (tx < FClip.Left || tx >= FClip.Right || ty < FClip.Top || ty >= FClip.Bottom) continue;
      const std::uint8_t* s = &Image.Data()[(static_cast<std::size_t>(y) * Image.Width() + x) * 4];
      std::uint8_t* d =
          &FTarget->Data()[(static_cast<std::size_t>(ty) * FTarget->Width() + tx) * 4];
      const unsigned a = s[3];
      // Weighted mean of source and target; adding 127 rounds to the nearest value. Source 200
      // over 100 at alpha 128 gives (25600 + 12700 + 127) / 255 = 150. Alpha 0 leaves the target's
      // colour as it is and alpha 255 replaces it.
      for (int c = 0; c < 3; ++c)
        d[c] = static_cast<std::uint8_t>((s[c] * a + d[c] * (255 - a) + 127) / 255);
      // An opaque target stays opaque: alpha 128 over 255 gives 128 + 127 = 255.
      d[3] = static_cast<std::uint8_t>(a + (d[3] * (255 - a) + 127) / 255);
    }
  Changed();
}

// ---- TIcon, TPicture ----

void TIcon::Assign(const TIcon* Source) {
  if (Source == this) return;
  FImage = Source ? Source->FImage : TBitmap();
}

// Blended, so transparent parts of the icon show what is beneath; a bitmap's own Draw overwrites
// it.
void TIcon::Draw(TCanvas& Canvas, std::int32_t X, std::int32_t Y) const {
  Canvas.DrawBlended(X, Y, FImage);
}

std::unique_ptr<TGraphic> TIcon::Clone() const {
  auto copy = std::make_unique<TIcon>();
  copy->Assign(this);
  return copy;
}

// An empty icon gives an empty string, which LoadFromBytes turns back into an empty icon.
std::string TIcon::SaveToBytes() const {
  std::string bytes;
  if (!FImage.Empty()) FImage.SaveToBytes(bytes);
  return bytes;
}

bool TIcon::LoadFromBytes(std::string_view Bytes) {
  if (Bytes.empty()) {
    FImage = TBitmap();
    return true;
  }
  return FImage.LoadFromBytes(Bytes);
}

// Decodes the bytes into a temporary bitmap just to prove they are a readable image, then keeps
// them in encoded form. Empty data is accepted as no image.
std::optional<TImageData> PropTraits<TImageData>::FromText(std::string_view Text) {
  std::optional<std::string> bytes = BinaryFromText(Text);
  if (!bytes) return std::nullopt;
  if (!bytes->empty() && !TBitmap().LoadFromBytes(*bytes)) return std::nullopt;
  return TImageData{std::move(*bytes)};
}

// Keeps its own clone, so the caller may free or change Source. An empty graphic is stored as
// null, which lets users of the picture test the pointer alone. OnChange runs even if the content
// is the same.
void TPicture::Assign(const TGraphic* Source) {
  FGraphic = (Source && !Source->Empty()) ? Source->Clone() : nullptr;
  if (OnChange) OnChange();
}

// Draws Width nested one-pixel rings and leaves Rect as the area inside them, so calls can be
// chained from the outside in. A Width of 0 changes nothing.
void Frame3D(TCanvas& Canvas, TRect& Rect, TColor TopColor, TColor BottomColor,
             std::int32_t Width) {
  // The pixels of two polylines per ring, each line leaving out its last point: top and left
  // first, then right and bottom, which take the two corners they share with them.
  const TRect clip = Canvas.ClipRect();
  for (std::int32_t ring = 0; ring < Width; ++ring) {
    // Last pixel positions, as right and bottom are exclusive. For (0, 0, 10, 10) both r and b are
    // 9: the top colour takes 0 to 8 on the left and top sides, and the corners (9, 0) and (0, 9)
    // get the bottom colour.
    const std::int32_t l = Rect.Left, t = Rect.Top, r = Rect.Right - 1, b = Rect.Bottom - 1;
    if (r < l || b < t) {
      // Nothing left to draw on; still shrink by the whole width, without looping for it.
      InflateRect(Rect, ring - Width, ring - Width);
      break;
    }
    // Each side only where the canvas can show it.
    const std::int32_t y0 = std::max(t, clip.Top), y1 = std::min(b, clip.Bottom - 1);
    const std::int32_t x0 = std::max(l, clip.Left), x1 = std::min(r, clip.Right - 1);
    for (std::int32_t y = y0; y < std::min(b, y1 + 1); ++y) Canvas.SetPixel(l, y, TopColor);
    for (std::int32_t x = x0; x < std::min(r, x1 + 1); ++x) Canvas.SetPixel(x, t, TopColor);
    for (std::int32_t y = y0; y <= y1; ++y) Canvas.SetPixel(r, y, BottomColor);
    for (std::int32_t x = x0; x <= x1; ++x) Canvas.SetPixel(x, b, BottomColor);
    InflateRect(Rect, -1, -1);
  }
}

}  // namespace ravelin
