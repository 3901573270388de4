#include "runtime/save_data.h"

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

bool InflateSaveBytes(const uint8_t* src, size_t length, uint8_t* dst, size_t expected) {
  if (length > UINT32_MAX || expected > UINT32_MAX) return false;
  if (!g_inflaterReady) {
    g_inflater = z_stream{};
    if (inflateInit(&g_inflater) != Z_OK) return false;
    g_inflaterReady = true;
  } else if (inflateReset(&g_inflater) != Z_OK) {
    return false;
  }
  // One spare byte of output shows a stream that holds more than expected.
  uint8_t spare = 0;
  g_inflater.next_in = const_cast<Bytef*>(src);
  g_inflater.avail_in = static_cast<uInt>(length);
  g_inflater.next_out = expected != 0 ? dst : &spare;
  g_inflater.avail_out = static_cast<uInt>(expected != 0 ? expected : 1);
  int result = inflate(&g_inflater, Z_FINISH);
  if (result == Z_BUF_ERROR && expected != 0 && g_inflater.avail_out == 0) {
    g_inflater.next_out = &spare;
    g_inflater.avail_out = 1;
    result = inflate(&g_inflater, Z_FINISH);
  }
  return result == Z_STREAM_END && g_inflater.total_out == expected;
}

bool RawSizeIsPossible(uint64_t stored, uint64_t raw) { return raw <= stored * 1032 + 1024; }

}  // namespace vt
