// The counting operator new of AllocCount.h. The benchmarks run on one thread.
#include "AllocCount.h"

#include <cstdlib>
#include <new>

namespace {
// Plain, not atomic, so a second allocating thread would race on it.
std::size_t gAllocations = 0;

void* Allocate(std::size_t size, std::size_t align = 0) {
  ++gAllocations;
  // malloc(0) may return null, which the check below would take for exhaustion, so one byte is
  // requested. aligned_alloc gets the size rounded up to a multiple of align: 100 at 64 becomes
  // 128.
  void* p = align == 0 ? std::malloc(size == 0 ? 1 : size)
                       : std::aligned_alloc(align, (size + align - 1) / align * align);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
}  // namespace

// A running total that is never reset; callers subtract two readings.
std::size_t ravelin::bench::Allocations() {
  return gAllocations;
}

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
  return Allocate(size, static_cast<std::size_t>(align));
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return Allocate(size, static_cast<std::size_t>(align));
}
// free releases memory from both malloc and aligned_alloc, so every delete form here can ignore
// its size and alignment.
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
