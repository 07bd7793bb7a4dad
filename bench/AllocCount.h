// Heap allocations made by this program so far: the benchmarks' binaries replace the global
// operator new to count them, so a figure can say how many a frame costs.
#pragma once

#include <cstddef>

namespace ravelin::bench {

std::size_t Allocations();

}  // namespace ravelin::bench
