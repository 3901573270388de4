// Zlib streams held whole in memory: every inflate and deflate of ours whose
// stream lies in one buffer (pack entries, VCG parts, save items, memory
// slots) goes through these, which use libdeflate, several times faster
// than zlib on whole buffers. What must stream keeps zlib itself. The
// streams written are zlib streams that zlib reads, and the results read are
// zlib's: a stream libdeflate refuses is inflated again by zlib's
// `uncompress`, whose verdict (and, for the few streams only zlib takes, its
// bytes) the caller gets. Each thread keeps its own (de)compressor.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

// Inflates the zlib stream src[0, srcLength) into dst, whose room is
// *dstLength bytes, as zlib's `uncompress` does: Z_OK with *dstLength set to
// the bytes produced (fewer than the room when the stream ends sooner),
// Z_BUF_ERROR when the stream holds more than the room, Z_DATA_ERROR when
// it is damaged or cut short, Z_MEM_ERROR.
int InflateZlibStream(uint8_t* dst, size_t* dstLength, const uint8_t* src, size_t srcLength);

// Whether src[0, srcLength) is one whole zlib stream, its check value
// right, that inflates into exactly dstLength bytes at dst (libdeflate
// alone: a stream it refuses is not tried again).
bool InflateZlibStreamExactly(uint8_t* dst, size_t dstLength, const uint8_t* src, size_t srcLength);

// The same with zlib's `uncompress` alone.
int InflateZlibStreamWithZlib(uint8_t* dst, size_t* dstLength, const uint8_t* src, size_t srcLength);

// What InflateZlibStream hands every stream to instead, when set (nullptr:
// its own way). Benchmarks set InflateZlibStreamWithZlib to time the same
// callers on zlib alone.
using ZlibInflater = int (*)(uint8_t* dst, size_t* dstLength, const uint8_t* src, size_t srcLength);
void SetZlibInflater(ZlibInflater inflater);

// Compresses src[0, length) into dst (room bytes) as one zlib stream at
// `level` (0..9): its length, or 0 when it does not fit or no compressor
// could be made.
size_t DeflateZlibStream(const uint8_t* src, size_t length, uint8_t* dst, size_t room, int level);
// The room DeflateZlibStream always fits in for `length` bytes.
size_t ZlibStreamBound(size_t length);

// Frees the calling thread's compressor and decompressor (other threads
// free theirs when they end).
void ResetZlibStreams();

}  // namespace vt
