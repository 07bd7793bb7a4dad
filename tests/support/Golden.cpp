#include "Golden.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace ravelin::test {

::testing::AssertionResult MatchesGolden(const TBitmap& Image, const std::string& Name) {
  const std::string path = std::string(RAVELIN_TEST_DATA) + "/" + Name;
  const char* update = std::getenv("RAVELIN_UPDATE_GOLDEN");
  if (update != nullptr && std::string_view(update) == "1") {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (!Image.SaveToFile(path)) return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess();
  }
  TBitmap expected;
  if (!expected.LoadFromFile(path)) return ::testing::AssertionFailure() << "cannot read " << path;
  if (expected.Width() != Image.Width() || expected.Height() != Image.Height())
    return ::testing::AssertionFailure()
           << Name << ": size " << Image.Width() << "x" << Image.Height() << ", expected "
           << expected.Width() << "x" << expected.Height();
  for (std::int32_t y = 0; y < Image.Height(); ++y)
    for (std::int32_t x = 0; x < Image.Width(); ++x)
      if (Image.Pixel(x, y) != expected.Pixel(x, y) || Image.Alpha(x, y) != expected.Alpha(x, y)) {
        const std::string actual =
            (std::filesystem::temp_directory_path() / std::filesystem::path(Name).filename())
                .string();
        Image.SaveToFile(actual);
        return ::testing::AssertionFailure() << Name << ": first difference at (" << x << ", " << y
                                             << "), image written to " << actual;
      }
  return ::testing::AssertionSuccess();
}

}  // namespace ravelin::test
