/*
 * Wraps libdeflate for whole-buffer zlib streams, each thread keeping its own decompressor and a
 * compressor for the last level asked for, freed when the thread ends. Inflation goes first to an
 * inflater set by SetZlibInflater, else to libdeflate, and on a refusal to zlib's uncompress,
 * whose status is returned.
 */
#include "common/zlib_streams.h"

#include <libdeflate.h>
#include <zlib.h>

#include <atomic>

namespace vt {

namespace {

// The calling thread's compressor (made for one level at a time) and
// decompressor, kept between calls.
struct Coders {
  libdeflate_decompressor* inflater = nullptr;
  libdeflate_compressor* deflater = nullptr;
  // -1 means no compressor is held, so the next Deflater call makes one for whatever level it
  // asks.
  int deflaterLevel = -1;

  Coders() = default;
  Coders(const Coders&) = delete;
  Coders& operator=(const Coders&) = delete;
  ~Coders() { Free(); }

  void Free() {
    libdeflate_free_decompressor(inflater);
    inflater = nullptr;
    libdeflate_free_compressor(deflater);
    deflater = nullptr;
    deflaterLevel = -1;
  }
};

thread_local Coders t_coders;

std::atomic<ZlibInflater> g_inflater{nullptr};

libdeflate_decompressor* Inflater() {
  if (t_coders.inflater == nullptr) t_coders.inflater = libdeflate_alloc_decompressor();
  return t_coders.inflater;
}

libdeflate_compressor* Deflater(int level) {
  // Asking for another level frees the held compressor and makes a new one; if that fails the
  // level goes back to -1 and a later call tries again.
  if (t_coders.deflater != nullptr && t_coders.deflaterLevel == level) return t_coders.deflater;
  libdeflate_free_compressor(t_coders.deflater);
  t_coders.deflater = libdeflate_alloc_compressor(level);
  t_coders.deflaterLevel = t_coders.deflater != nullptr ? level : -1;
  return t_coders.deflater;
}

}  // namespace

int InflateZlibStreamWithZlib(uint8_t* dst, size_t* dstLength, const uint8_t* src, size_t srcLength) {
  // zlib wants a destination even for no room.
  uint8_t none = 0;
  uLongf length = static_cast<uLongf>(*dstLength);
  // A null or empty destination is swapped for a one-byte dummy while length stays 0, so zlib gets
  // a valid pointer with no room.
  const int status =
      uncompress(dst != nullptr && *dstLength > 0 ? dst : &none, &length, src, static_cast<uLong>(srcLength));
  *dstLength = static_cast<size_t>(length);
  return status;
}

void SetZlibInflater(ZlibInflater inflater) { g_inflater.store(inflater, std::memory_order_relaxed); }

int InflateZlibStream(uint8_t* dst, size_t* dstLength, const uint8_t* src, size_t srcLength) {
  if (const ZlibInflater other = g_inflater.load(std::memory_order_relaxed))
    return other(dst, dstLength, src, srcLength);
  // libdeflate wants a destination even for no room.
  uint8_t none = 0;
  uint8_t* out = dst != nullptr && *dstLength > 0 ? dst : &none;
  if (libdeflate_decompressor* d = Inflater()) {
    size_t produced = 0;
    // Only a success is taken from libdeflate; any refusal, a stream larger than the room
    // included, falls through and is inflated again from the start by zlib into the same buffer.
    if (libdeflate_zlib_decompress(d, src, srcLength, out, *dstLength, &produced) == LIBDEFLATE_SUCCESS) {
      *dstLength = produced;
      return Z_OK;
    }
  }
  // libdeflate names no cause for a refusal: zlib tells a damaged stream
  // from one longer than the room, and takes the rare stream that only it
  // reads.
  return InflateZlibStreamWithZlib(dst, dstLength, src, srcLength);
}

bool InflateZlibStreamExactly(uint8_t* dst, size_t dstLength, const uint8_t* src, size_t srcLength) {
  libdeflate_decompressor* d = Inflater();
  if (d == nullptr || dst == nullptr || dstLength == 0 || srcLength == 0) return false;
  size_t consumed = 0;
  size_t produced = 0;
  // consumed == srcLength rejects bytes after the stream, and produced == dstLength rejects a
  // stream that ends short.
  return libdeflate_zlib_decompress_ex(d, src, srcLength, dst, dstLength, &consumed, &produced) == LIBDEFLATE_SUCCESS &&
         consumed == srcLength && produced == dstLength;
}

size_t DeflateZlibStream(const uint8_t* src, size_t length, uint8_t* dst, size_t room, int level) {
  libdeflate_compressor* c = Deflater(level);
  if (c == nullptr) return 0;
  uint8_t none = 0;
  // An empty input still passes a real pointer; libdeflate returns 0 when the output does not fit
  // in room.
  return libdeflate_zlib_compress(c, length > 0 ? src : &none, length, dst, room);
}

// A null compressor asks libdeflate for the bound that holds at every level.
size_t ZlibStreamBound(size_t length) { return libdeflate_zlib_compress_bound(nullptr, length); }

void ResetZlibStreams() {
  t_coders.Free();
  g_inflater.store(nullptr, std::memory_order_relaxed);
}

}  // namespace vt
