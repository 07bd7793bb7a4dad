// Shared by the fuzz targets: a property check that stops the run with a message, so libFuzzer
// records the input like any crash.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

#define RAVELIN_FUZZ_CHECK(cond)                                                       \
  do {                                                                                 \
    if (!(cond)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                    \
    }                                                                                  \
  } while (false)

namespace ravelin::fuzz {

inline std::string_view Bytes(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace ravelin::fuzz
