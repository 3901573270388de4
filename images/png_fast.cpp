#include "images/png_fast.h"

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "common/byte_order.h"
#include "common/hash.h"
#include "common/zlib_streams.h"
#include "layers/layer_image.h"
#include "platform/core/cpu.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define VT_PNG_VECTORS 1
#endif

namespace vt {

namespace {

constexpr uint8_t SIGNATURE[8] = {137, 80, 78, 71, 13, 10, 26, 10};

constexpr uint32_t ChunkType(const char (&name)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(name[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[3]));
}
constexpr uint32_t CHUNK_IHDR = ChunkType("IHDR");
constexpr uint32_t CHUNK_IDAT = ChunkType("IDAT");
constexpr uint32_t CHUNK_GAMA = ChunkType("gAMA");
constexpr uint32_t CHUNK_SRGB = ChunkType("sRGB");
constexpr uint32_t CHUNK_TRNS = ChunkType("tRNS");
constexpr uint32_t CHUNK_SBIT = ChunkType("sBIT");
constexpr uint32_t CHUNK_ICCP = ChunkType("iCCP");

// A chunk's length above this is refused by libpng.
constexpr uint32_t MAX_CHUNK_LENGTH = 0x7FFFFFFFu;
// Side chunks before the image data longer than this, or more of them, are
// left to libpng (it refuses the very long ones).
constexpr uint32_t MAX_SIDE_CHUNK_LENGTH = 1u << 20;
constexpr int MAX_SIDE_CHUNKS = 64;
// File gammas (times 100000) whose correction for the 2.2 screen libpng
// skips as below its threshold: 2.2 x gamma within 1 +- 0.05, with a margin.
constexpr uint32_t MIN_PLAIN_GAMMA = 44000;
constexpr uint32_t MAX_PLAIN_GAMMA = 47000;

bool IsLetter(uint8_t c) {
  const auto lower = static_cast<uint8_t>(c | 0x20);
  return lower >= 'a' && lower <= 'z';
}

struct Chunk {
  size_t data;  // offset of its data in the file
  uint32_t length;
  uint32_t type;
};

// The chunk at `offset`: its header, data and CRC inside the file, a name of
// letters, and (when checked) the CRC right.
bool ReadChunk(const uint8_t* file, size_t size, size_t offset, bool checkCrc, Chunk* chunk) {
  if (size - offset < 12) return false;
  const uint32_t length = ReadBe32(file + offset);
  if (length > MAX_CHUNK_LENGTH || length > size - offset - 12) return false;
  for (int i = 4; i < 8; ++i)
    if (!IsLetter(file[offset + i])) return false;
  if (checkCrc && ComputeCrc32(file + offset + 4, length + 4) != ReadBe32(file + offset + 8 + length)) return false;
  *chunk = {offset + 8, length, ReadBe32(file + offset + 4)};
  return true;
}

bool IsCritical(uint32_t type) { return (type & 0x20000000u) == 0; }

// The pieces of image data, each IDAT chunk's data, and the 12 bytes
// between each two (a CRC, a length and a type), kept while the pieces lie
// moved together.
struct ImageData {
  std::vector<Chunk> pieces;
  std::vector<uint8_t> between;
  size_t total = 0;
};

// Moves the pieces together behind the first one.
void MoveTogether(uint8_t* file, ImageData* d) {
  if (d->pieces.size() < 2) return;
  d->between.resize((d->pieces.size() - 1) * 12);
  size_t to = d->pieces[0].data + d->pieces[0].length;
  for (size_t i = 1; i < d->pieces.size(); ++i) {
    std::memcpy(&d->between[(i - 1) * 12], file + d->pieces[i].data - 12, 12);
    std::memmove(file + to, file + d->pieces[i].data, d->pieces[i].length);
    to += d->pieces[i].length;
  }
}

// Puts the pieces and the bytes between them back where they were.
void PutBack(uint8_t* file, const ImageData& d) {
  if (d.pieces.size() < 2) return;
  size_t at = d.pieces[0].data + d.total;
  for (size_t i = d.pieces.size() - 1; i >= 1; --i) {
    at -= d.pieces[i].length;
    std::memmove(file + d.pieces[i].data, file + at, d.pieces[i].length);
  }
  for (size_t i = 1; i < d.pieces.size(); ++i) std::memcpy(file + d.pieces[i].data - 12, &d.between[(i - 1) * 12], 12);
}

// What the chunks up to the image data say.
struct Header {
  int32_t width;
  int32_t height;
  int bytesPerPixel;
};

// Reads the signature, IHDR and the chunks up to the first IDAT; false for
// any file the fast way leaves to libpng. *next: the first IDAT's offset.
bool ReadHeader(const uint8_t* file, size_t size, Header* header, size_t* next) {
  if (size < 8 || std::memcmp(file, SIGNATURE, 8) != 0) return false;
  Chunk ihdr{};
  if (!ReadChunk(file, size, 8, true, &ihdr) || ihdr.type != CHUNK_IHDR || ihdr.length != 13) return false;
  const uint8_t* h = file + ihdr.data;
  const uint32_t width = ReadBe32(h);
  const uint32_t height = ReadBe32(h + 4);
  if (width == 0 || height == 0 || width > static_cast<uint32_t>(IMAGE_MAX_SIDE) ||
      height > static_cast<uint32_t>(IMAGE_MAX_SIDE))
    return false;
  // 8 bits, RGB or RGBA, deflate, the adaptive filters, no interlacing.
  if (h[8] != 8 || (h[9] != 2 && h[9] != 6) || h[10] != 0 || h[11] != 0 || h[12] != 0) return false;
  *header = {static_cast<int32_t>(width), static_cast<int32_t>(height), h[9] == 6 ? 4 : 3};

  size_t offset = ihdr.data + ihdr.length + 4;
  bool gamma = false;
  bool srgb = false;
  for (int count = 0;; ++count) {
    Chunk c{};
    if (count > MAX_SIDE_CHUNKS || !ReadChunk(file, size, offset, false, &c)) return false;
    if (c.type == CHUNK_IDAT) break;
    // PLTE, IEND, a second IHDR or one libpng does not know.
    if (IsCritical(c.type) || c.length > MAX_SIDE_CHUNK_LENGTH) return false;
    if (!ReadChunk(file, size, offset, true, &c)) return false;
    // Transparency expands to alpha, a profile may carry a gamma, and the
    // significant bits are left to libpng's judgement.
    if (c.type == CHUNK_TRNS || c.type == CHUNK_ICCP || c.type == CHUNK_SBIT) return false;
    if (c.type == CHUNK_GAMA) {
      if (gamma || c.length != 4) return false;
      const uint32_t g = ReadBe32(file + c.data);
      if (g < MIN_PLAIN_GAMMA || g > MAX_PLAIN_GAMMA) return false;
      gamma = true;
    }
    if (c.type == CHUNK_SRGB) {
      if (srgb || c.length != 1) return false;
      srgb = true;
    }
    offset = c.data + c.length + 4;
  }
  *next = offset;
  return true;
}

// The run of IDAT chunks from `offset`, each whole with its CRC right. It
// ends at the first other chunk or where the file ends.
bool ReadImageData(const uint8_t* file, size_t size, size_t offset, size_t rawSize, ImageData* d) {
  // libpng refuses an IDAT longer than the raw data and deflate's overhead.
  const size_t longest = rawSize + 6 + 5 * (rawSize / 32566 + 1);
  while (size - offset >= 8 && ReadBe32(file + offset + 4) == CHUNK_IDAT) {
    Chunk c{};
    if (!ReadChunk(file, size, offset, true, &c) || c.length > longest) return false;
    d->pieces.push_back(c);
    d->total += c.length;
    offset = c.data + c.length + 4;
  }
  return d->total >= 2;
}

// libpng (through zlib) holds back-references to the window the stream
// names, libdeflate to 32 KiB always: a smaller window is taken only when
// the whole raw data fits in it.
bool WindowHoldsAll(uint8_t streamFirstByte, size_t rawSize) {
  const int windowBits = streamFirstByte >> 4;
  return windowBits >= 7 || rawSize <= (size_t{1} << (windowBits + 8));
}

// ---- Unfiltering ----

uint8_t Paeth(uint8_t a, uint8_t b, uint8_t c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

#if defined(VT_PNG_VECTORS)
#define VT_SSE41 __attribute__((target("sse4.1")))

// Shuffles of R, G, B(, A) bytes into B, G, R, A lanes; a lane of -1 is 0.
VT_SSE41 inline __m128i FromRgb() { return _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1); }
VT_SSE41 inline __m128i FromRgba() { return _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15); }

// Four pixels of input as B, G, R, A lanes (A 0 for three bytes).
template <int BPP>
VT_SSE41 inline __m128i LoadFour(const uint8_t* in) {
  if constexpr (BPP == 4) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), FromRgba());
  } else {
    int32_t tail = 0;
    std::memcpy(&tail, in + 8, 4);
    const __m128i v = _mm_insert_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in)), tail, 2);
    return _mm_shuffle_epi8(v, FromRgb());
  }
}

// One pixel of input in the low lanes; the row's last pixel of three bytes
// is read without the byte after it (the data's end, for the last row).
template <int BPP>
VT_SSE41 inline __m128i LoadOne(const uint8_t* in, bool lastOfRow) {
  uint32_t v = 0;
  if (BPP == 4 || !lastOfRow)
    std::memcpy(&v, in, 4);
  else
    v = static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16;
  return _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(v)), BPP == 4 ? FromRgba() : FromRgb());
}

VT_SSE41 inline __m128i LoadPixel(const uint8_t* p) {
  int32_t v = 0;
  std::memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}

VT_SSE41 inline void StorePixel(uint8_t* p, __m128i v) {
  const int32_t w = _mm_cvtsi128_si32(v);
  std::memcpy(p, &w, 4);
}

// One pixel of Paeth in 16-bit lanes (the bytes' values, high bytes 0):
// with p = a + b - c, |p - a| = |b - c|, |p - b| = |a - c| and
// |p - c| = |(a - c) + (b - c)|. The byte-wise add of the input keeps the
// high bytes 0 and wraps the low ones.
VT_SSE41 inline __m128i PaethStep(__m128i in16, __m128i a, __m128i b, __m128i c) {
  const __m128i bc = _mm_sub_epi16(b, c);
  const __m128i ac = _mm_sub_epi16(a, c);
  const __m128i pa = _mm_abs_epi16(bc);
  const __m128i pb = _mm_abs_epi16(ac);
  const __m128i pc = _mm_abs_epi16(_mm_add_epi16(ac, bc));
  const __m128i notA = _mm_cmpgt_epi16(pa, _mm_min_epi16(pb, pc));
  const __m128i notB = _mm_cmpgt_epi16(pb, pc);
  return _mm_add_epi8(in16, _mm_blendv_epi8(a, _mm_blendv_epi8(b, c, notB), notA));
}

// One row: the filters work on each byte of a pixel apart, so they run on
// the B, G, R, A lanes as on the file's order; `prior` is the row above in
// the output. Every load of input comes before the store it turns into.
template <int BPP>
VT_SSE41 void UnfilterRowVector(uint8_t filter, const uint8_t* in, const uint8_t* prior, uint8_t* out, int32_t width) {
  const __m128i alpha = BPP == 3 ? _mm_set1_epi32(static_cast<int32_t>(0xFF000000u)) : _mm_setzero_si128();
  const __m128i zero = _mm_setzero_si128();
  int32_t x = 0;
  switch (filter) {
    case 0:
    case 2:
      for (; x + 4 <= width; x += 4) {
        __m128i v = LoadFour<BPP>(in + x * BPP);
        if (filter == 2) v = _mm_add_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + x * 4)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * 4), _mm_or_si128(v, alpha));
      }
      for (; x < width; ++x) {
        __m128i v = LoadOne<BPP>(in + x * BPP, x == width - 1);
        if (filter == 2) v = _mm_add_epi8(v, LoadPixel(prior + x * 4));
        StorePixel(out + x * 4, _mm_or_si128(v, alpha));
      }
      break;
    case 1: {
      __m128i a = zero;
      for (; x < width; ++x) {
        a = _mm_add_epi8(LoadOne<BPP>(in + x * BPP, x == width - 1), a);
        StorePixel(out + x * 4, _mm_or_si128(a, alpha));
      }
      break;
    }
    case 3: {
      // The average rounded down: the rounded-up average less the odd bit.
      const __m128i one = _mm_set1_epi8(1);
      __m128i a = zero;
      for (; x < width; ++x) {
        const __m128i b = LoadPixel(prior + x * 4);
        const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
        a = _mm_add_epi8(LoadOne<BPP>(in + x * BPP, x == width - 1), mean);
        StorePixel(out + x * 4, _mm_or_si128(a, alpha));
      }
      break;
    }
    default: {
      __m128i a = zero;
      __m128i c = zero;
      for (; x < width; ++x) {
        const __m128i b = _mm_unpacklo_epi8(LoadPixel(prior + x * 4), zero);
        a = PaethStep(_mm_unpacklo_epi8(LoadOne<BPP>(in + x * BPP, x == width - 1), zero), a, b, c);
        StorePixel(out + x * 4, _mm_or_si128(_mm_packus_epi16(a, a), alpha));
        c = b;
      }
      break;
    }
  }
}

// Two rows of Paeth at once, the second a pixel behind the first: its pixel
// above and the one before that are the first row's last two results, still
// in registers. The two chains of pixels do not wait for each other.
template <int BPP>
VT_SSE41 void UnfilterTwoPaethRows(const uint8_t* in0, const uint8_t* in1, const uint8_t* prior, uint8_t* out0,
                                   uint8_t* out1, int32_t width) {
  const __m128i alpha = BPP == 3 ? _mm_set1_epi32(static_cast<int32_t>(0xFF000000u)) : _mm_setzero_si128();
  const __m128i zero = _mm_setzero_si128();
  __m128i a0 = zero;
  __m128i c0 = zero;
  __m128i a1 = zero;
  __m128i c1 = zero;  // the first row's result two pixels back
  for (int32_t x = 0; x <= width; ++x) {
    const __m128i above1 = a0;  // the first row's result at x - 1
    if (x < width) {
      const __m128i b0 = _mm_unpacklo_epi8(LoadPixel(prior + x * 4), zero);
      a0 = PaethStep(_mm_unpacklo_epi8(LoadOne<BPP>(in0 + x * BPP, x == width - 1), zero), a0, b0, c0);
      StorePixel(out0 + x * 4, _mm_or_si128(_mm_packus_epi16(a0, a0), alpha));
      c0 = b0;
    }
    if (x > 0) {
      const int32_t x1 = x - 1;
      a1 = PaethStep(_mm_unpacklo_epi8(LoadOne<BPP>(in1 + x1 * BPP, x1 == width - 1), zero), a1, above1, c1);
      StorePixel(out1 + x1 * 4, _mm_or_si128(_mm_packus_epi16(a1, a1), alpha));
      c1 = above1;
    }
  }
}

// The row above the first.
const uint8_t ZERO_ROW[static_cast<size_t>(IMAGE_MAX_SIDE) * 4] = {};

template <int BPP>
VT_SSE41 void UnfilterRowsVector(const uint8_t* data, int32_t width, int32_t height, uint8_t* bgra) {
  const size_t inRow = 1 + static_cast<size_t>(width) * BPP;
  const size_t outRow = static_cast<size_t>(width) * 4;
  const uint8_t* prior = ZERO_ROW;
  std::vector<uint8_t> second;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* out = bgra + static_cast<size_t>(y) * outRow;
    if (data[0] == 4 && y + 1 < height && data[inRow] == 4) {
      // The second row's results would land on the first row's data not
      // yet read when the data lies in the output's buffer: they are put in
      // place once both rows are read.
      if (second.empty()) second.resize(outRow);
      UnfilterTwoPaethRows<BPP>(data + 1, data + inRow + 1, prior, out, second.data(), width);
      std::memcpy(out + outRow, second.data(), outRow);
      ++y;
      out += outRow;
      data += inRow;
    } else {
      UnfilterRowVector<BPP>(data[0], data + 1, prior, out, width);
    }
    prior = out;
    data += inRow;
  }
}

bool HaveVectors() {
  // SSSE3 (ECX bit 9) and SSE4.1 (bit 19) of CPUID leaf 1.
  uint32_t regs[4];
  return plat::ReadCpuid(1, regs) && (regs[2] & (1u << 9)) != 0 && (regs[2] & (1u << 19)) != 0;
}
#endif

}  // namespace

void UnfilterPngRowsPlainly(const uint8_t* data, int32_t width, int32_t height, int bytesPerPixel, uint8_t* bgra) {
  const size_t bpp = static_cast<size_t>(bytesPerPixel);
  const size_t rowBytes = static_cast<size_t>(width) * bpp;
  std::vector<uint8_t> prior(rowBytes, 0);
  std::vector<uint8_t> row(rowBytes);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t filter = data[0];
    const uint8_t* in = data + 1;
    for (size_t i = 0; i < rowBytes; ++i) {
      const uint8_t a = i >= bpp ? row[i - bpp] : 0;
      const uint8_t b = prior[i];
      const uint8_t c = i >= bpp ? prior[i - bpp] : 0;
      uint8_t predictor = 0;
      switch (filter) {
        case 1:
          predictor = a;
          break;
        case 2:
          predictor = b;
          break;
        case 3:
          predictor = static_cast<uint8_t>((a + b) / 2);
          break;
        case 4:
          predictor = Paeth(a, b, c);
          break;
        default:
          break;
      }
      row[i] = static_cast<uint8_t>(in[i] + predictor);
    }
    uint8_t* out = bgra + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
    for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
      const uint8_t* p = &row[x * bpp];
      out[x * 4] = p[2];
      out[x * 4 + 1] = p[1];
      out[x * 4 + 2] = p[0];
      out[x * 4 + 3] = bpp == 4 ? p[3] : 0xFF;
    }
    std::swap(prior, row);
    data += 1 + rowBytes;
  }
}

void UnfilterPngRows(const uint8_t* data, int32_t width, int32_t height, int bytesPerPixel, uint8_t* bgra) {
#if defined(VT_PNG_VECTORS)
  static const bool vectors = HaveVectors();
  if (vectors) {
    if (bytesPerPixel == 4)
      UnfilterRowsVector<4>(data, width, height, bgra);
    else
      UnfilterRowsVector<3>(data, width, height, bgra);
    return;
  }
#endif
  UnfilterPngRowsPlainly(data, width, height, bytesPerPixel, bgra);
}

PngFastPicture DecodePngFast(uint8_t* file, size_t size, const char* displayName) {
  const PngFastPicture declined = {PngFastOutcome::DECLINED, nullptr, 0, 0, 0};
  Header header{};
  size_t offset = 0;
  if (file == nullptr || !ReadHeader(file, size, &header, &offset)) return declined;
  const int32_t w = header.width;
  const int32_t h = header.height;
  const size_t rawSize =
      static_cast<size_t>(h) * (1 + static_cast<size_t>(w) * static_cast<size_t>(header.bytesPerPixel));
  ImageData d;
  if (!ReadImageData(file, size, offset, rawSize, &d)) return declined;

  uint8_t* pixels = AllocImageBuffer(nullptr, w, h, displayName);
  if (pixels == nullptr) return {PngFastOutcome::NO_BUFFER, nullptr, 0, 0, 0};
  // The raw data goes to the buffer's tail, or (RGBA much taller than wide)
  // to a buffer of its own.
  const size_t bufferSize = static_cast<size_t>(ImageBufferSize(w, h));
  uint8_t* own = nullptr;
  uint8_t* raw = nullptr;
  if (rawSize <= bufferSize)
    raw = pixels + (bufferSize - rawSize);
  else
    raw = own = static_cast<uint8_t*>(std::malloc(rawSize));
  MoveTogether(file, &d);
  // libdeflate refuses what zlib refuses but for what no encoder writes:
  // the length codes 286 and 287 (read as 258), and a block header that
  // counts more than 286 length or 30 distance codes.
  const uint8_t* stream = file + d.pieces[0].data;
  bool ok =
      raw != nullptr && WindowHoldsAll(stream[0], rawSize) && InflateZlibStreamExactly(raw, rawSize, stream, d.total);
  // A filter byte above 4 is libpng's error.
  const size_t inRow = rawSize / static_cast<size_t>(h);
  for (size_t at = 0; ok && at < rawSize; at += inRow) ok = raw[at] <= 4;
  if (!ok) {
    PutBack(file, d);
    std::free(own);
    std::free(pixels);
    return declined;
  }
  UnfilterPngRows(raw, w, h, header.bytesPerPixel, pixels);
  std::free(own);
  // The spare row past the picture is kept zero.
  const size_t picture = static_cast<size_t>(w) * 4 * static_cast<size_t>(h);
  std::memset(pixels + picture, 0, bufferSize - picture);
  return {PngFastOutcome::DONE, pixels, w, h, static_cast<uint8_t>(header.bytesPerPixel == 4)};
}

}  // namespace vt
