/*
 * Compresses and inflates save data with zlib. It offers one-shot calls through common helpers and
 * a piecewise inflater whose stream lives in file state across calls. InflateBegin must come
 * before InflateNext and InflateFinish. It creates the stream once and only resets it afterwards.
 * ResetSaveData ends the stream and frees the scratch block.
 */
#include "save/save_data.h"

#include <zlib.h>

#include "common/zlib_streams.h"

namespace vt {

namespace {

// The level of every stream a save writes.
constexpr int SAVE_LEVEL = 1;
// The piecewise decompressor, kept for the run.
z_stream g_inflater{};
bool g_inflaterReady = false;
bool g_inflaterEnded = false;  // the stream being inflated has ended
std::vector<uint8_t> g_scratch;

}  // namespace

// After this, the next InflateBegin initialises a fresh stream.
void ResetSaveData() {
  if (g_inflaterReady) inflateEnd(&g_inflater);
  g_inflater = z_stream{};
  g_inflaterReady = false;
  std::vector<uint8_t>().swap(g_scratch);
}

std::vector<uint8_t>& SaveScratch() { return g_scratch; }

size_t DeflateRoom(size_t length) { return ZlibStreamBound(length); }

int64_t DeflateSaveBytes(const uint8_t* src, size_t length, uint8_t* dst, size_t room) {
  if (length > UINT32_MAX || room > UINT32_MAX) return -1;
  const size_t stored = DeflateZlibStream(src, length, dst, room, SAVE_LEVEL);
  // A zero length from the helper means the stream did not fit.
  return stored != 0 ? static_cast<int64_t>(stored) : -1;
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
    // Once the stream has ended, any further bytes asked for mean it was shorter than the caller
    // needed.
    if (g_inflaterEnded) return false;
    // avail_out is a uInt, so larger requests go in pieces.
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
  // Had the stream more data, inflate would fill the spare byte and avail_out would drop to 0.
  return inflate(&g_inflater, Z_FINISH) == Z_STREAM_END && g_inflater.avail_out == 1;
}

bool InflateSaveBytes(const uint8_t* src, size_t length, uint8_t* dst, size_t expected) {
  if (length > UINT32_MAX) return false;
  size_t produced = expected;
  // produced goes in as the room and comes back as the bytes made; both must equal expected.
  return InflateZlibStream(dst, &produced, src, length) == Z_OK && produced == expected;
}

// For example, 10 stored bytes allow at most 10 × 1032 + 1024 = 11344 raw bytes.
bool RawSizeIsPossible(uint64_t stored, uint64_t raw) { return raw <= stored * 1032 + 1024; }

}  // namespace vt
