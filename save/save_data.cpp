#include "save/save_data.h"

#include <zlib.h>

namespace vt {

namespace {

// Compressors and a decompressor kept for the run: a save of thousands of
// small variables would otherwise set up zlib's tables for every item. Tiny
// items (single numbers) go through a compressor with the smallest hash
// table, whose reset costs next to nothing; the stream is a zlib stream
// like any other.
struct Deflater {
  z_stream stream{};
  bool ready = false;
};
constexpr size_t TINY_ITEM = 64;
Deflater g_deflater;
Deflater g_tinyDeflater;
z_stream g_inflater{};
bool g_inflaterReady = false;
bool g_inflaterEnded = false;  // the stream being inflated has ended
std::vector<uint8_t> g_scratch;

}  // namespace

void ResetSaveData() {
  for (Deflater* d : {&g_deflater, &g_tinyDeflater}) {
    if (d->ready) deflateEnd(&d->stream);
    *d = Deflater{};
  }
  if (g_inflaterReady) inflateEnd(&g_inflater);
  g_inflater = z_stream{};
  g_inflaterReady = false;
  std::vector<uint8_t>().swap(g_scratch);
}

std::vector<uint8_t>& SaveScratch() { return g_scratch; }

size_t DeflateRoom(size_t length) { return compressBound(static_cast<uLong>(length)); }

int64_t DeflateSaveBytes(const uint8_t* src, size_t length, uint8_t* dst, size_t room) {
  if (length > UINT32_MAX || room > UINT32_MAX) return -1;
  const bool tiny = length <= TINY_ITEM;
  Deflater& d = tiny ? g_tinyDeflater : g_deflater;
  if (!d.ready) {
    d.stream = z_stream{};
    if (deflateInit2(&d.stream, 1, Z_DEFLATED, MAX_WBITS, tiny ? 1 : 8, Z_DEFAULT_STRATEGY) != Z_OK) return -1;
    d.ready = true;
  } else if (deflateReset(&d.stream) != Z_OK) {
    return -1;
  }
  d.stream.next_in = const_cast<Bytef*>(src);
  d.stream.avail_in = static_cast<uInt>(length);
  d.stream.next_out = dst;
  d.stream.avail_out = static_cast<uInt>(room);
  if (deflate(&d.stream, Z_FINISH) != Z_STREAM_END) return -1;
  return static_cast<int64_t>(d.stream.total_out);
}

bool InflateBegin(const uint8_t* src, size_t length) {
  if (length > UINT32_MAX) return false;
  if (!g_inflaterReady) {
    g_inflater = z_stream{};
    if (inflateInit(&g_inflater) != Z_OK) return false;
    g_inflaterReady = true;
  } else if (inflateReset(&g_inflater) != Z_OK) {
    return false;
  }
  g_inflater.next_in = const_cast<Bytef*>(src);
  g_inflater.avail_in = static_cast<uInt>(length);
  g_inflaterEnded = false;
  return true;
}

bool InflateNext(uint8_t* dst, size_t count) {
  while (count > 0) {
    if (g_inflaterEnded) return false;
    const uInt piece = count > UINT32_MAX ? UINT32_MAX : static_cast<uInt>(count);
    g_inflater.next_out = dst;
    g_inflater.avail_out = piece;
    const int result = inflate(&g_inflater, Z_NO_FLUSH);
    const size_t done = piece - g_inflater.avail_out;
    dst += done;
    count -= done;
    if (result == Z_STREAM_END) {
      g_inflaterEnded = true;
    } else if (result != Z_OK || done == 0) {
      return false;
    }
  }
  return true;
}

bool InflateFinish() {
  if (g_inflaterEnded) return true;
  // One spare byte of room shows a stream that holds more.
  uint8_t spare = 0;
  g_inflater.next_out = &spare;
  g_inflater.avail_out = 1;
  return inflate(&g_inflater, Z_FINISH) == Z_STREAM_END && g_inflater.avail_out == 1;
}

bool InflateSaveBytes(const uint8_t* src, size_t length, uint8_t* dst, size_t expected) {
  return InflateBegin(src, length) && InflateNext(dst, expected) && InflateFinish();
}

bool RawSizeIsPossible(uint64_t stored, uint64_t raw) { return raw <= stored * 1032 + 1024; }

}  // namespace vt
