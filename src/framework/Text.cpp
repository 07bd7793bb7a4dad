// Text on the canvas: faces found through fontconfig, glyphs rendered by FreeType.
//
// Glyphs are hinted by the face's own instructions and rendered in monochrome, as a classic
// desktop draws its dialog text at small sizes: every pixel is ink or not, with no grey fringe to
// blur an 8-point face. Faces, sizes and glyphs are cached, each cache bounded.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include "framework/Utf8.h"
#include "ravelin/framework/Graphics.h"

namespace ravelin {

namespace {

// Classic names for the dialog face; where no installed face answers to one, a sans face with the
// same metrics stands in (Liberation Sans matches Arial's, which Microsoft Sans Serif shares),
// then the common DejaVu Sans.
constexpr std::string_view kClassicSans[] = {"MS Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2",
                                             "Microsoft Sans Serif"};
// Match adds these after the requested name, in this order, and fontconfig prefers families named
// earlier. The requested face therefore wins if it is installed.
constexpr const char* kStandIns[] = {"Liberation Sans", "DejaVu Sans"};

// Pixel sizes beyond this are drawn at this size: a form file can ask for any height.
constexpr std::int32_t kMaxEm = 512;
// A cache that reaches its limit is emptied whole and fills again with what is asked for next; no
// record of recent use is kept.
constexpr std::size_t kMaxResolved = 64;
constexpr std::size_t kMaxSizedFaces = 16;
// This limit counts for each SizedFace separately, not for all faces together.
constexpr std::size_t kMaxGlyphs = 1024;
constexpr std::int64_t kMaxTextWidth = 1 << 24;

// Compares without regard to case. The size test comes first because std::equal reads as many
// characters from the classic name as the given name has.
bool IsClassicSans(std::string_view name) {
  for (std::string_view classic : kClassicSans)
    if (name.size() == classic.size() &&
        std::equal(name.begin(), name.end(), classic.begin(), [](char a, char b) {
          // Through unsigned char, because tolower is undefined for the negative values a plain
          // char can hold.
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        }))
      return true;
  return false;
}

// With its default values a Glyph is a valid blank: no ink and no advance. Get relies on this for
// control characters and for glyphs that fail to load.
struct Glyph {
  std::int32_t Left = 0;  // from the pen position to the bitmap's first column
  std::int32_t Top = 0;   // from the baseline up to the bitmap's first row
  std::int32_t Width = 0;
  std::int32_t Rows = 0;
  std::int32_t Advance = 0;
  // Row by row from the top with no padding, so pixel (x, y) is at y * Width + x.
  std::vector<std::uint8_t> Ink;  // one byte a pixel, 1 for ink
};

// One face at one pixel size, with the glyphs drawn so far.
struct SizedFace {
  // Owned by this object and released in the destructor. Sized sets it back to null if opening the
  // file fails, so the destructor has nothing to release then.
  FT_Face Face = nullptr;
  bool Embolden = false;
  bool Slant = false;
  TFontMetrics Metrics;
  std::unordered_map<char32_t, Glyph> Glyphs;

  ~SizedFace() {
    if (Face != nullptr) FT_Done_Face(Face);
  }

  // Returns the cached glyph, drawing it on first use. The reference holds only until a later
  // call, since a miss on a full cache clears every glyph. Face must be open and sized first.
  const Glyph& Get(char32_t c) {
    if (auto found = Glyphs.find(c); found != Glyphs.end()) return found->second;
    if (Glyphs.size() >= kMaxGlyphs) Glyphs.clear();
    // The entry goes into the cache before anything is loaded, so a character that fails below
    // stays there as a blank and is not tried again on each call.
    Glyph& glyph = Glyphs[c];
    // Control characters take no room and show nothing.
    if (c < 0x20 || c == 0x7F) return glyph;
    // A character the face lacks gives index 0, the face's own missing-character glyph, which is
    // then drawn like any other.
    const FT_UInt index = FT_Get_Char_Index(Face, c);
    if (FT_Load_Glyph(Face, index, FT_LOAD_TARGET_MONO) != 0) return glyph;
    FT_GlyphSlot slot = Face->glyph;
    // Bold and slant are made by changing the outline, so this has to happen before rendering
    // turns the outline into a bitmap. Glyphs that come as bitmaps are left as they are.
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      if (Embolden) FT_GlyphSlot_Embolden(slot);
      if (Slant) FT_GlyphSlot_Oblique(slot);
    }
    // FreeType gives the advance in 64ths of a pixel; adding 32 rounds to the nearest pixel, so
    // 480 (7.5 pixels) becomes 8. It is stored before rendering, so a glyph that cannot be
    // rendered still moves the pen.
    glyph.Advance = static_cast<std::int32_t>((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.Left = slot->bitmap_left;
    glyph.Top = slot->bitmap_top;
    glyph.Width = static_cast<std::int32_t>(bitmap.width);
    glyph.Rows = static_cast<std::int32_t>(bitmap.rows);
    glyph.Ink.assign(static_cast<std::size_t>(glyph.Width) * glyph.Rows, 0);
    for (std::int32_t y = 0; y < glyph.Rows; ++y) {
      // Rows lie pitch bytes apart, not Width, because packed rows are padded.
      const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
      for (std::int32_t x = 0; x < glyph.Width; ++x) {
        // Monochrome rows hold eight pixels a byte, leftmost in the highest bit: x = 10 reads byte
        // 1 shifted right by 5. Other modes are read as one byte a pixel, with ink from half
        // coverage up.
        const bool ink = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                             ? (row[x >> 3] >> (7 - (x & 7))) & 1
                             : row[x] >= 128;
        glyph.Ink[static_cast<std::size_t>(y) * glyph.Width + x] = ink ? 1 : 0;
      }
    }
    return glyph;
  }
};

// Holds the FreeType library and two caches: the face chosen for a name and style, and that face
// opened at a given height. Its methods do not lock; whoever calls them must hold Lock for as long
// as they use what Sized returned.
class FontEngine {
 public:
  static FontEngine& Instance() {
    // Never destroyed: text may still be measured while other static objects go away.
    static FontEngine* engine = new FontEngine;
    return *engine;
  }

  // Not recursive: code that holds it must not call ResolveFont, FontMetrics or TextExtent, which
  // take it themselves.
  std::mutex Lock;

  TFontFace Resolve(const TFont& Font) {
    // Only name, bold and italic choose the file. Height, colour, underline and strike-out play no
    // part, so fonts that differ in those share one entry.
    const auto key =
        std::make_tuple(Font.Name, Font.Style.Contains(fsBold), Font.Style.Contains(fsItalic));
    if (auto found = FResolved.find(key); found != FResolved.end()) return found->second.Face;
    if (FResolved.size() >= kMaxResolved) FResolved.clear();
    // A failed match is cached as well, with an empty File, so fontconfig is not searched again
    // for it until the cache is emptied.
    Resolved entry = Match(Font);
    FResolved[key] = entry;
    return entry.Face;
  }

  // Null when no face can be loaded.
  SizedFace* Sized(const TFont& Font) {
    const auto key =
        std::make_tuple(Font.Name, Font.Style.Contains(fsBold), Font.Style.Contains(fsItalic));
    // Called to make sure the entry exists; without it the lookup below would insert an empty one.
    // Nothing later in this method changes FResolved, so the reference stays valid.
    Resolve(Font);
    const Resolved& resolved = FResolved[key];
    if (resolved.Face.File.empty() || FLibrary == nullptr) return nullptr;
    const std::int32_t requested = Font.Height;
    // Keyed by file rather than by font name, so two names that resolve to the same face share one
    // opened copy.
    const auto sizeKey = std::make_tuple(resolved.Face.File, resolved.Index, requested,
                                         resolved.Embolden, resolved.Slant);
    if (auto found = FSized.find(sizeKey); found != FSized.end()) return found->second.get();
    // Destroys every SizedFace, so pointers from earlier calls die here. The callers get theirs
    // once under Lock and drop it when they let go.
    if (FSized.size() >= kMaxSizedFaces) FSized.clear();
    // Until it is moved into the cache, the local owner closes the face on each early return.
    // Failures are not cached, so the next call tries again.
    auto sized = std::make_unique<SizedFace>();
    if (FT_New_Face(FLibrary, resolved.Face.File.c_str(), resolved.Index, &sized->Face) != 0) {
      sized->Face = nullptr;
      return nullptr;
    }
    FT_Face face = sized->Face;
    sized->Embolden = resolved.Embolden;
    sized->Slant = resolved.Slant;
    // In 64 bits: any height a form file gives must reach the clamp without wrapping round.
    std::int64_t em = requested < 0 ? -static_cast<std::int64_t>(requested) : 11;
    // A negative height is the em itself, zero means 11, and a positive one is the whole cell.
    // With ascender 1900, descender -500 and 2048 units to the em, a height of 15 gives (15 * 2048
    // + 1200) / 2400 = 13. A face that does not scale keeps 11 for a positive height.
    if (requested > 0 && FT_IS_SCALABLE(face)) {
      // A cell height: the em that makes ascent plus descent that tall.
      const std::int64_t cell = static_cast<std::int64_t>(face->ascender) - face->descender;
      if (cell > 0)
        em = (static_cast<std::int64_t>(requested) * face->units_per_EM + cell / 2) / cell;
    }
    em = std::clamp<std::int64_t>(em, 1, kMaxEm);
    // A width of 0 means the same as the height. On failure the callers fall back to
    // EstimatedMetrics.
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) != 0) return nullptr;
    TFontMetrics& m = sized->Metrics;
    // These figures exist only once the pixel size is set. They are 64ths of a pixel rounded up,
    // so that a partly used row still counts: 705 becomes 12. The descender is negative below the
    // baseline, hence the change of sign.
    m.Ascent = static_cast<std::int32_t>((face->size->metrics.ascender + 63) >> 6);
    m.Descent = static_cast<std::int32_t>((-face->size->metrics.descender + 63) >> 6);
    m.Height = m.Ascent + m.Descent;
    // The table belongs to the face and must not be freed; a face without one gives null. Its
    // average width is in font units: 1100 units at em 11 with 2048 to the em is (12100 + 1024) /
    // 2048 = 6. Without a usable value the advance of "x" serves instead.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 != nullptr && os2->xAvgCharWidth > 0 && face->units_per_EM > 0)
      m.AveCharWidth = static_cast<std::int32_t>(
          (os2->xAvgCharWidth * em + face->units_per_EM / 2) / face->units_per_EM);
    else
      m.AveCharWidth = sized->Get('x').Advance;
    m.AveCharWidth = std::max(m.AveCharWidth, 1);
    // Taken before the move. The map holds a pointer to the object, so this address stays good
    // after it changes owner.
    SizedFace* result = sized.get();
    FSized[sizeKey] = std::move(sized);
    return result;
  }

 private:
  // What Match found. An empty Face.File means that no face was found.
  struct Resolved {
    TFontFace Face;
    int Index = 0;
    bool Embolden = false;  // bold asked for and the face is not
    bool Slant = false;     // italic asked for and the face is upright
  };

  // Either library may fail to start. The two members record it: Match then finds nothing, and
  // Sized returns null.
  FontEngine() {
    if (FT_Init_FreeType(&FLibrary) != 0) FLibrary = nullptr;
    FFontconfig = FcInit() == FcTrue;
  }

  // Asks fontconfig for the closest installed face. It may well be of another family, weight or
  // slant than the one requested, so the result also says which styles must be imitated.
  Resolved Match(const TFont& Font) {
    Resolved result;
    if (!FFontconfig) return result;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return result;
    const auto* name = reinterpret_cast<const FcChar8*>(Font.Name.c_str());
    if (!Font.Name.empty()) FcPatternAddString(pattern, FC_FAMILY, name);
    if (Font.Name.empty() || IsClassicSans(Font.Name))
      for (const char* standIn : kStandIns)
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(standIn));
    const bool bold = Font.Style.Contains(fsBold);
    const bool italic = Font.Style.Contains(fsItalic);
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontMatch expects both substitutions to be done first: the user's configuration, then
    // defaults for whatever is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult outcome = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &outcome);
    FcPatternDestroy(pattern);
    if (match == nullptr) return result;
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    // These stand if the match does not state a value, so an unknown weight counts as regular and
    // bold is then imitated.
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
      // The strings belong to match, so they are taken over before it is destroyed below.
      result.Face.File = reinterpret_cast<const char*>(file);
      if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family != nullptr)
        result.Face.Family = reinterpret_cast<const char*>(family);
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(match, FC_SLANT, 0, &slant);
      result.Index = index;
      // A demibold face is bold enough and is not thickened further. Likewise an oblique face
      // serves as italic, and only an upright one is slanted.
      result.Embolden = bold && weight < FC_WEIGHT_DEMIBOLD;
      result.Slant = italic && slant == FC_SLANT_ROMAN;
    }
    FcPatternDestroy(match);
    return result;
  }

  FT_Library FLibrary = nullptr;
  bool FFontconfig = false;
  std::map<std::tuple<std::string, bool, bool>, Resolved> FResolved;
  std::map<std::tuple<std::string, int, std::int32_t, bool, bool>, std::unique_ptr<SizedFace>>
      FSized;
};

// Without a face: the classic dialog face's proportions, 5 pixels a character at a height of 11.
TFontMetrics EstimatedMetrics(const TFont& Font) {
  // A height of 11 gives ascent 11, descent 2, a line height of 13 and (55 + 5) / 11 = 5 pixels a
  // character; 22 gives 10 a character. The sign of the height is ignored, and it is widened first
  // so that the lowest 32-bit value has an absolute value.
  const std::int64_t height = std::clamp<std::int64_t>(
      std::llabs(static_cast<std::int64_t>(Font.Height == 0 ? 11 : Font.Height)), 1, kMaxEm);
  TFontMetrics m;
  m.Height = static_cast<std::int32_t>(height + 2);
  m.Ascent = static_cast<std::int32_t>(height);
  m.Descent = 2;
  m.AveCharWidth = static_cast<std::int32_t>(std::max<std::int64_t>((height * 5 + 5) / 11, 1));
  return m;
}

// Adds up advances with no kerning, so the width of joined pieces is the sum of their widths,
// which LayoutText depends on. The sum is kept in 64 bits and capped before it is narrowed.
std::int32_t LineWidth(SizedFace* Sized, const TFontMetrics& Metrics, std::string_view Text) {
  std::int64_t width = 0;
  for (std::size_t pos = 0; pos < Text.size();) {
    const char32_t c = NextChar(Text, pos);
    if (Sized != nullptr)
      width += Sized->Get(c).Advance;
    else if (c >= 0x20 && c != 0x7F)
      width += Metrics.AveCharWidth;
  }
  return static_cast<std::int32_t>(std::min<std::int64_t>(width, kMaxTextWidth));
}

}  // namespace

TFontFace ResolveFont(const TFont& Font) {
  FontEngine& engine = FontEngine::Instance();
  std::lock_guard<std::mutex> hold(engine.Lock);
  return engine.Resolve(Font);
}

TFontMetrics FontMetrics(const TFont& Font) {
  FontEngine& engine = FontEngine::Instance();
  std::lock_guard<std::mutex> hold(engine.Lock);
  SizedFace* sized = engine.Sized(Font);
  return sized != nullptr ? sized->Metrics : EstimatedMetrics(Font);
}

// The height is that of a single line whatever Text holds: empty text has width 0 and full height,
// and line breaks count as control characters of no width.
TSize TextExtent(const TFont& Font, std::string_view Text) {
  FontEngine& engine = FontEngine::Instance();
  std::lock_guard<std::mutex> hold(engine.Lock);
  SizedFace* sized = engine.Sized(Font);
  const TFontMetrics metrics = sized != nullptr ? sized->Metrics : EstimatedMetrics(Font);
  return {LineWidth(sized, metrics, Text), metrics.Height};
}

// Empty text gives no lines, and tfSingleLine keeps the text whole, breaks included. Lock is not
// held here, since TextExtent takes it for each measurement.
std::vector<std::string> LayoutText(const TFont& Font, std::string_view Text, std::int32_t Width,
                                    TTextFormat Format) {
  std::vector<std::string> lines;
  if (Text.empty()) return lines;
  if (Format.Contains(tfSingleLine)) {
    lines.emplace_back(Text);
    return lines;
  }
  const bool wrap = Format.Contains(tfWordBreak);
  std::size_t start = 0;
  for (;;) {
    std::size_t end = Text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = Text.size();
    const std::string_view paragraph = Text.substr(start, end - start);
    if (!wrap) {
      lines.emplace_back(paragraph);
    } else {
      // Widths add up character by character, so a line's width grows by each word's: measuring
      // the whole line again for every word would make a long caption quadratic.
      std::string line;
      std::int64_t lineWidth = 0;
      const std::int64_t space = TextExtent(Font, " ").cx;
      bool any = false;
      for (std::size_t pos = 0; pos < paragraph.size();) {
        // Skips runs of blanks, so leading and repeated spaces vanish from wrapped lines and one
        // space joins the words.
        const std::size_t wordStart = paragraph.find_first_not_of(' ', pos);
        if (wordStart == std::string_view::npos) break;
        std::size_t wordEnd = paragraph.find(' ', wordStart);
        if (wordEnd == std::string_view::npos) wordEnd = paragraph.size();
        const std::string_view word = paragraph.substr(wordStart, wordEnd - wordStart);
        const std::int64_t wordWidth = TextExtent(Font, word).cx;
        // With Width 50, a space of 3 and words of 20, 25 and 10, the second fits (48) and the
        // third does not (61). The first word skips the test, so a word wider than Width gets a
        // line of its own, uncut.
        if (any && lineWidth + space + wordWidth <= Width) {
          line += ' ';
          line += word;
          lineWidth += space + wordWidth;
        } else {
          if (any) lines.push_back(std::move(line));
          line = word;
          lineWidth = wordWidth;
        }
        any = true;
        pos = wordEnd;
      }
      // Also reached when the paragraph held no words, so a blank line stays a line.
      lines.push_back(std::move(line));
    }
    // Text that ends in a break goes round once more with an empty paragraph, so "A" and a line
    // feed give two lines.
    if (end == Text.size()) break;
    // A CR LF pair is one break.
    start = end + ((Text[end] == '\r' && end + 1 < Text.size() && Text[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

// ---- drawing ----

void TCanvas::DrawLine(std::int32_t X, std::int32_t Y, std::string_view Text, const TRect& Clip) {
  if (FTarget == nullptr) return;
  FontEngine& engine = FontEngine::Instance();
  std::lock_guard<std::mutex> hold(engine.Lock);
  SizedFace* sized = engine.Sized(Font);
  const TFontMetrics metrics = sized != nullptr ? sized->Metrics : EstimatedMetrics(Font);
  const TRect visible = Intersect(Clip, ClipRect());
  if (visible.IsEmpty()) return;
  const std::int32_t width = LineWidth(sized, metrics, Text);
  // The background goes down before the glyphs, which would otherwise be painted over. It covers
  // the advance width by the line height.
  if (Brush.Style != bsClear) {
    const TRect cell = Intersect(Rect(X, Y, X + width, Y + metrics.Height), visible);
    const std::uint32_t rgb = ColorToRGB(Brush.Color);
    for (std::int32_t y = cell.Top; y < cell.Bottom; ++y)
      for (std::int32_t x = cell.Left; x < cell.Right; ++x) Plot(x, y, rgb);
  }
  // Without a face only the background is drawn, with no glyphs and no rules.
  if (sized == nullptr) return;
  const std::uint32_t ink = ColorToRGB(Font.Color);
  const std::int64_t baseline = static_cast<std::int64_t>(Y) + metrics.Ascent;
  // Tests the bounds in 64 bits before narrowing, so far-off coordinates cannot wrap round into
  // view.
  auto plot = [&](std::int64_t x, std::int64_t y) {
    if (x >= visible.Left && x < visible.Right && y >= visible.Top && y < visible.Bottom)
      Plot(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), ink);
  };
  std::int64_t pen = X;
  for (std::size_t pos = 0; pos < Text.size() && pen < visible.Right;) {
    // The reference is finished with before the next Get, which may empty the cache.
    const Glyph& glyph = sized->Get(NextChar(Text, pos));
    const std::int64_t left = pen + glyph.Left;
    // Top counts upwards and y downwards: with the baseline at 20 and Top 8, the first row is
    // drawn at 12.
    const std::int64_t top = baseline - glyph.Top;
    if (left + glyph.Width > visible.Left)
      for (std::int32_t gy = 0; gy < glyph.Rows; ++gy)
        for (std::int32_t gx = 0; gx < glyph.Width; ++gx)
          if (glyph.Ink[static_cast<std::size_t>(gy) * glyph.Width + gx]) plot(left + gx, top + gy);
    pen += glyph.Advance;
  }
  // Rules as wide as the text: one pixel, below the baseline and through the middle of the
  // lower-case letters.
  const std::int64_t end = static_cast<std::int64_t>(X) + width;
  if (Font.Style.Contains(fsUnderline))
    for (std::int64_t x = X; x < end; ++x) plot(x, baseline + 1);
  // An ascent of 11 puts the rule 3 rows above the baseline.
  if (Font.Style.Contains(fsStrikeOut))
    for (std::int64_t x = X; x < end; ++x) plot(x, baseline - metrics.Ascent / 3);
}

void TCanvas::TextOut(std::int32_t X, std::int32_t Y, std::string_view Text) {
  DrawLine(X, Y, Text, ClipRect());
  Changed();
}

void TCanvas::TextRect(const TRect& Rect, std::int32_t X, std::int32_t Y, std::string_view Text) {
  // Fills while Brush still has the caller's style. The style is then cleared so that DrawLine
  // does not paint a second background, and put back afterwards.
  FillRect(Rect);
  const TBrushStyle style = Brush.Style;
  Brush.Style = bsClear;
  DrawLine(X, Y, Text, Rect);
  Brush.Style = style;
  Changed();
}

void TCanvas::TextRect(TRect& Rect, std::string_view Text, TTextFormat Format) {
  const std::vector<std::string> lines = LayoutText(Font, Text, Rect.Width(), Format);
  const std::int32_t lineHeight = FontMetrics(Font).Height;
  std::vector<std::int32_t> widths;
  std::int32_t widest = 0;
  for (const std::string& line : lines) {
    widths.push_back(ravelin::TextExtent(Font, line).cx);
    widest = std::max(widest, widths.back());
  }
  const std::int64_t total = static_cast<std::int64_t>(lineHeight) * lines.size();
  // Only measures: Rect keeps its left and top and shrinks or grows to the text, and nothing is
  // drawn. Wrapping has already used the width Rect came in with.
  if (Format.Contains(tfCalcRect)) {
    Rect.Right = Rect.Left + widest;
    Rect.Bottom = static_cast<std::int32_t>(
        std::min<std::int64_t>(Rect.Top + total, std::numeric_limits<std::int32_t>::max()));
    return;
  }
  // Three lines of 13 in a height of 100 start at (100 - 39) / 2 = 30 below the top. Text taller
  // than Rect starts above it when centred or set at the bottom.
  std::int64_t y = Rect.Top;
  if (Format.Contains(tfBottom))
    y = Rect.Bottom - total;
  else if (Format.Contains(tfVerticalCenter))
    y = Rect.Top + (Rect.Height() - total) / 2;
  for (std::size_t i = 0; i < lines.size() && y < Rect.Bottom; ++i, y += lineHeight) {
    std::int32_t x = Rect.Left;
    if (Format.Contains(tfRight))
      x = Rect.Right - widths[i];
    else if (Format.Contains(tfCenter))
      x = Rect.Left + (Rect.Width() - widths[i]) / 2;
    // Lines wholly above Rect are skipped; those partly outside are cut by passing Rect as the
    // clip.
    if (y + lineHeight > Rect.Top) DrawLine(x, static_cast<std::int32_t>(y), lines[i], Rect);
  }
  Changed();
}

}  // namespace ravelin
