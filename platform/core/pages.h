// Large zeroed buffers on pages of their own, for pictures that are written
// whole soon after they are made (the window canvases). A fresh 4 KiB page
// costs a page fault at its first write, tens of microseconds on some
// virtual machines, so a canvas of a megabyte or more would cost
// milliseconds before anything is drawn. A buffer of a megabyte or more is
// mapped aligned to 2 MiB and offered for transparent huge pages, one fault
// per 2 MiB where the system gives them; smaller ones, or where it gives
// none, are ordinary zeroed pages.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

// Makes the whole pages inside [data, data + bytes) present and writable
// now, as a write to each would, without touching a byte: one call in place
// of a page fault per 4 KiB, for memory the caller is about to write whole
// (a picture being decoded). Pages already present are left as they are; a
// range under 64 KiB (a few pages, not worth the call) and a system without
// the call leave the pages to fault as usual.
void PrefaultPages(void* data, size_t bytes);

// A zeroed array of uint32_t on pages of its own. Movable, not copyable.
class PixelPages {
 public:
  PixelPages() = default;
  ~PixelPages();
  PixelPages(PixelPages&& other) noexcept;
  PixelPages& operator=(PixelPages&& other) noexcept;
  PixelPages(const PixelPages&) = delete;
  PixelPages& operator=(const PixelPages&) = delete;

  // count values, all zero: the pages already mapped are cleared when they
  // are enough, else new ones are mapped. Throws std::bad_alloc when the
  // system refuses the memory, as a vector would.
  void Assign(size_t count);
  uint32_t* data() { return data_; }
  const uint32_t* data() const { return data_; }
  size_t size() const { return size_; }
  uint32_t& operator[](size_t i) { return data_[i]; }
  const uint32_t& operator[](size_t i) const { return data_[i]; }

 private:
  void Release();

  uint32_t* data_ = nullptr;
  size_t size_ = 0;
  size_t mappedBytes_ = 0;
};

}  // namespace plat
