#include "platform/core/pages.h"

#include <sys/mman.h>

#include <cstring>
#include <new>
#include <utility>

namespace plat {
namespace {

constexpr size_t SMALL_PAGE = 4096;
constexpr size_t HUGE_PAGE = size_t{2} << 20;
// Below this a range is a few pages, not worth a system call.
constexpr size_t PREFAULT_FROM = size_t{64} << 10;
// Below this a huge page would hold mostly memory nobody uses.
constexpr size_t HUGE_PAGES_FROM = size_t{1} << 20;

size_t RoundUp(size_t n, size_t unit) { return (n + unit - 1) / unit * unit; }

// Zeroed pages for bytes (more than 0), aligned to a huge page from
// HUGE_PAGES_FROM on; *mapped gets the length to unmap.
void* MapPages(size_t bytes, size_t* mapped) {
  if (bytes < HUGE_PAGES_FROM) {
    *mapped = RoundUp(bytes, SMALL_PAGE);
    void* p = mmap(nullptr, *mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
  }
  *mapped = RoundUp(bytes, HUGE_PAGE);
  // A huge page more than asked for, then the unaligned ends given back.
  const size_t reserved = *mapped + HUGE_PAGE;
  void* p = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t aligned = RoundUp(start, HUGE_PAGE);
  if (aligned > start) munmap(p, aligned - start);
  const uintptr_t end = start + reserved;
  if (end > aligned + *mapped) munmap(reinterpret_cast<void*>(aligned + *mapped), end - (aligned + *mapped));
  // Only a hint: where the system gives no huge pages the pages stay small.
  madvise(reinterpret_cast<void*>(aligned), *mapped, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

}  // namespace

void PrefaultPages(void* data, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  if (bytes < PREFAULT_FROM) return;
  const auto start = reinterpret_cast<uintptr_t>(data);
  const uintptr_t first = RoundUp(start, SMALL_PAGE);
  const uintptr_t end = (start + bytes) / SMALL_PAGE * SMALL_PAGE;
  if (data != nullptr && end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)bytes;
#endif
}

PixelPages::~PixelPages() { Release(); }

PixelPages::PixelPages(PixelPages&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mappedBytes_(std::exchange(other.mappedBytes_, 0)) {}

PixelPages& PixelPages::operator=(PixelPages&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mappedBytes_ = std::exchange(other.mappedBytes_, 0);
  }
  return *this;
}

void PixelPages::Assign(size_t count) {
  if (count > SIZE_MAX / sizeof(uint32_t)) throw std::bad_alloc();
  const size_t bytes = count * sizeof(uint32_t);
  if (bytes == 0) {
    size_ = 0;
    return;
  }
  if (bytes <= mappedBytes_) {
    std::memset(data_, 0, bytes);
    size_ = count;
    return;
  }
  Release();
  size_t mapped = 0;
  void* pages = MapPages(bytes, &mapped);
  if (pages == nullptr) throw std::bad_alloc();
  // Fresh anonymous pages read as zero: nothing to clear.
  data_ = static_cast<uint32_t*>(pages);
  size_ = count;
  mappedBytes_ = mapped;
}

void PixelPages::Release() {
  if (data_ != nullptr) munmap(data_, mappedBytes_);
  data_ = nullptr;
  size_ = 0;
  mappedBytes_ = 0;
}

}  // namespace plat
