/*
 * Compares a rendered bitmap with a stored reference and explains the first mismatch in a gtest
 * result. Reference loads the stored image or, in update mode, replaces it; then pixels outside
 * the text areas are compared exactly, and the ink boxes inside them with some slack. On a pixel
 * or ink mismatch the actual image is saved to the temporary directory and its path put in the
 * message.
 */
#include "Golden.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

namespace ravelin::test {

namespace {

std::string Text(const TRect& r) {
  return "(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ", " +
         std::to_string(r.Right) + ", " + std::to_string(r.Bottom) + ")";
}

// The reference of Name, or a failure; in update mode Image becomes the reference.
std::optional<TBitmap> Reference(const TBitmap& Image, const std::string& Name,
                                 ::testing::AssertionResult& Failure) {
  const std::string path = std::string(RAVELIN_TEST_DATA) + "/" + Name;
  const char* update = std::getenv("RAVELIN_UPDATE_GOLDEN");
  if (update != nullptr && std::string_view(update) == "1") {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (!Image.SaveToFile(path)) Failure = ::testing::AssertionFailure() << "cannot write " << path;
    // Nullopt with Failure untouched means the reference was written: the caller returns its
    // initial success and compares nothing, so an update run does not check that the text areas
    // hold ink.
    return std::nullopt;
  }
  TBitmap expected;
  if (!expected.LoadFromFile(path)) {
    Failure = ::testing::AssertionFailure() << "cannot read " << path;
    return std::nullopt;
  }
  // Sizes must agree before the pixel loops, which use the bounds of Image to read both bitmaps.
  if (expected.Width() != Image.Width() || expected.Height() != Image.Height()) {
    Failure = ::testing::AssertionFailure()
              << Name << ": size " << Image.Width() << "x" << Image.Height() << ", expected "
              << expected.Width() << "x" << expected.Height();
    return std::nullopt;
  }
  return expected;
}

// Writes the image that failed beside the other temporary files, for a look.
std::string Keep(const TBitmap& Image, const std::string& Name) {
  // Only the last part of Name is kept, so "about/about_box.png" becomes about_box.png in the
  // temporary directory, and references with equal file names in different folders overwrite each
  // other's output.
  const std::string actual =
      (std::filesystem::temp_directory_path() / std::filesystem::path(Name).filename()).string();
  Image.SaveToFile(actual);
  return actual;
}

bool InAny(const std::vector<TextArea>& Areas, TPoint P) {
  return std::any_of(Areas.begin(), Areas.end(),
                     [&](const TextArea& a) { return a.Area.Contains(P); });
}

}  // namespace

::testing::AssertionResult MatchesGolden(const TBitmap& Image, const std::string& Name) {
  // With no text areas, every pixel and its alpha must match.
  return MatchesTextLayout(Image, Name, {});
}

TRect InkBox(const TBitmap& Image, const TRect& Area, TColor Ink) {
  // The box starts inside out, so the first ink pixel sets all four sides: ink at (80, 20) alone
  // gives (80, 20, 81, 21). Right and Bottom are exclusive, hence the + 1. Without ink the box
  // stays inverted and an empty one is returned.
  TRect box{Area.Right, Area.Bottom, Area.Left, Area.Top};
  for (std::int32_t y = Area.Top; y < Area.Bottom; ++y)
    for (std::int32_t x = Area.Left; x < Area.Right; ++x)
      if (Image.Pixel(x, y) == Ink) {
        box.Left = std::min(box.Left, x);
        box.Top = std::min(box.Top, y);
        box.Right = std::max(box.Right, x + 1);
        box.Bottom = std::max(box.Bottom, y + 1);
      }
  return box.IsEmpty() ? TRect{} : box;
}

::testing::AssertionResult MatchesTextLayout(const TBitmap& Image, const std::string& Name,
                                             const std::vector<TextArea>& Areas, TColor Ink) {
  ::testing::AssertionResult failure = ::testing::AssertionSuccess();
  const std::optional<TBitmap> expected = Reference(Image, Name, failure);
  if (!expected) return failure;
  for (std::int32_t y = 0; y < Image.Height(); ++y)
    for (std::int32_t x = 0; x < Image.Width(); ++x)
      if (!InAny(Areas, {x, y}) && (Image.Pixel(x, y) != expected->Pixel(x, y) ||
                                    Image.Alpha(x, y) != expected->Alpha(x, y)))
        return ::testing::AssertionFailure() << Name << ": first difference at (" << x << ", " << y
                                             << "), image written to " << Keep(Image, Name);
  for (const TextArea& area : Areas) {
    const TRect want = InkBox(*expected, area.Area, Ink);
    const TRect got = InkBox(Image, area.Area, Ink);
    // A reference 60 pixels wide allows 12 either way; below 15 pixels the fifth rounds down to 2
    // or less, and the floor of 2 applies.
    const std::int32_t widthSlack = std::max(2, want.Width() / 5);
    if (want.IsEmpty() || got.IsEmpty() || std::abs(got.Left - want.Left) > 2 ||
        std::abs(got.Top - want.Top) > 2 || std::abs(got.Height() - want.Height()) > 2 ||
        std::abs(got.Width() - want.Width()) > widthSlack)
      return ::testing::AssertionFailure()
             << Name << ": the text of " << area.Name << " has its ink in " << Text(got)
             << ", expected " << Text(want) << "; image written to " << Keep(Image, Name);
  }
  return ::testing::AssertionSuccess();
}

}  // namespace ravelin::test
