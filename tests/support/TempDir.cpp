#include "TempDir.h"

#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace ravelin::test {

TempDir::TempDir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  const auto base = std::filesystem::temp_directory_path();
  // Tests run in parallel processes, so a name is only taken once create_directory made it.
  do {
    path_ = base / ("ravelin-test-" + std::to_string(random()));
  } while (!std::filesystem::create_directory(path_));
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace ravelin::test
