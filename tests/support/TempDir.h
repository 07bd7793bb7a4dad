// A fresh directory under the system's temporary directory, removed with everything in it when
// the object goes; for tests that write files.
#pragma once

#include <filesystem>
#include <string>

namespace ravelin::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Name of a file inside the directory, as the package's file name properties take it.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// The whole file as bytes; empty when it cannot be read.
std::string ReadFile(const std::string& name);

}  // namespace ravelin::test
