// The PNG decoder's fast way for 8-bit RGB and RGBA files against its libpng
// way. Files libpng writes (every filter forced; several widths, heights and
// compression levels; image data split small; with and without a gamma;
// RGBA taller than four times its width, whose data is inflated outside the
// picture's buffer) and files made by hand with a fault or a chunk that
// changes the pixels decode to the same result both ways (return, reported
// codes, pixels, alpha flag), and the fast way takes the plain ones. The
// vector unfilter matches the plain one on every filter, also inside the
// picture's buffer.
#include "images/png_fast.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "images/png_decoder.h"
#include "layers/layer_image.h"
#include "layers/layer_record.h"
#include "script/object_tree.h"
#include "shell/engine_reset.h"
#include "tests/support/png_outcome.h"

namespace vt {
namespace {

using Bytes = std::vector<uint8_t>;
using test::HandMadePng;
using test::PngChunk;
using test::PngHeader;
using test::ZlibStreamOf;

// Deterministic filler bytes: each byte is the low 8 bits of one mt19937 draw, and mt19937's
// sequence is fixed by the standard, so a seed gives the same bytes on every platform.
Bytes Noise(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(count);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// Samples that compress and predict like a picture: gradients with noise.
Bytes PictureSamples(int32_t width, int32_t height, int channels, uint32_t seed) {
  std::mt19937 random(seed);
  // The samples are interleaved, channels innermost, width * height * channels bytes with no
  // filter bytes, which is the row layout png_write_row expects below.
  Bytes s(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels));
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      for (int ch = 0; ch < channels; ++ch)
        s[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
              static_cast<size_t>(channels) +
          static_cast<size_t>(ch)] = static_cast<uint8_t>(x * (ch + 1) * 3 + y * 5 + static_cast<int>(random() % 9));
  // Each value is x * (ch + 1) * 3 + y * 5 plus noise of 0..8, wrapped to a byte; for example x 2,
  // ch 1, y 3 gives 27 plus the noise.
  return s;
}

// libpng's write callback: the io pointer set by png_set_write_fn below is the output vector, so
// every chunk libpng emits is appended to it in order.
void AppendToBytes(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// One libpng-written test file: its size and colour type, the filter and compression settings, and
// an optional gamma.
struct LibpngFile {
  int32_t width;
  int32_t height;
  int channels;     // 3 or 4
  int filters;      // PNG_FILTER_* bits
  int level;        // compression level
  size_t idatSize;  // the compression buffer: the IDAT chunks' length
  // Written as a gAMA chunk only when set.
  std::optional<double> gamma;
};

Bytes WriteWithLibpng(const LibpngFile& f, uint32_t seed) {
  const Bytes samples = PictureSamples(f.width, f.height, f.channels, seed);
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng longjmps here on any write error; the structs are freed and the test is marked failed,
  // returning an empty file.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write";
    return {};
  }
  png_set_write_fn(png, &out, AppendToBytes, nullptr);
  png_set_compression_level(png, f.level);
  png_set_compression_buffer_size(png, f.idatSize);
  // A single filter bit makes libpng use that filter on every row; PNG_ALL_FILTERS lets it choose
  // per row.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, f.filters);
  png_set_IHDR(png, info, static_cast<png_uint_32>(f.width), static_cast<png_uint_32>(f.height), 8,
               f.channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  if (f.gamma) png_set_gAMA(png, info, *f.gamma);
  png_write_info(png, info);
  const size_t rowBytes = static_cast<size_t>(f.width) * static_cast<size_t>(f.channels);
  // Each row is handed over without a filter byte; libpng filters and prefixes it itself.
  for (int32_t y = 0; y < f.height; ++y) png_write_row(png, &samples[static_cast<size_t>(y) * rowBytes]);
  // Finishes the stream and writes IEND.
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Raw image data: each row a filter byte (0..4 in turn) and noise.
Bytes RawRows(int32_t width, int32_t height, int channels, uint32_t seed) {
  // A filtered row is one filter byte followed by width * channels sample bytes.
  const size_t row = 1 + static_cast<size_t>(width) * static_cast<size_t>(channels);
  Bytes raw = Noise(row * static_cast<size_t>(height), seed);
  // Row y gets filter y % 5, so rows 0..4 use none, sub, up, average and Paeth, and the cycle
  // repeats from row 5.
  for (int32_t y = 0; y < height; ++y) raw[static_cast<size_t>(y) * row] = static_cast<uint8_t>(y % 5);
  return raw;
}

// Four big-endian bytes, the form of a gAMA chunk's value (gamma times 100000, so 45455 is about
// 1/2.2).
Bytes Big32(uint32_t v) {
  Bytes b;
  test::PutBig32(&b, v);
  return b;
}

class PngFastTest : public testing::Test {
 protected:
  void SetUp() override {
    // Each test starts from a reset engine with a fresh layer record; TearDown releases that
    // record before resetting again.
    ResetEngine();
    layer_ = AttachNewLayerRecord(&node_);
  }
  void TearDown() override {
    ReleaseLayerRecord(layer_);
    ResetEngine();
  }

  test::PngDecodeOutcome Decode(const Bytes& file, bool libpngOnly) {
    // libpngOnly true forces the library path; false lets the decoder take its fast path when it
    // accepts the file.
    return test::DecodePngOneWay(file.data(), file.size(), libpngOnly, layer_);
  }

  // Both ways give the same; returns whether the fast way made the picture.
  bool ExpectSameBothWays(const Bytes& file, const std::string& what) {
    const test::PngDecodeOutcome library = Decode(file, true);
    const test::PngDecodeOutcome fast = Decode(file, false);
    // The library path must never report that it went the fast way.
    EXPECT_FALSE(library.fast) << what;
    EXPECT_EQ(fast.result, library.result) << what;
    EXPECT_EQ(fast.codes, library.codes) << what;
    EXPECT_EQ(fast.width, library.width) << what;
    EXPECT_EQ(fast.height, library.height) << what;
    EXPECT_EQ(fast.hasAlpha, library.hasAlpha) << what;
    // Pixels are compared on their own so that a mismatch there is named; the whole-outcome
    // comparison below also covers any other fields.
    EXPECT_TRUE(fast.pixels == library.pixels) << what;
    EXPECT_TRUE(fast == library) << what;
    // Only the fast run's flag is returned, for callers to check which path took the file.
    return fast.fast;
  }

  ObjectNode node_{};
  LayerRecord* layer_ = nullptr;
};

TEST_F(PngFastTest, FilesLibpngWritesDecodeAsLibpngReadsThem) {
  const struct {
    const char* name;
    int bits;
  } filters[] = {{"none", PNG_FILTER_NONE},   {"sub", PNG_FILTER_SUB},     {"up", PNG_FILTER_UP},
                 {"average", PNG_FILTER_AVG}, {"paeth", PNG_FILTER_PAETH}, {"all", PNG_ALL_FILTERS}};
  // The levels and IDAT sizes cycle with n % 4 and n % 3, so over every 12 files all 12 pairings
  // occur. Gamma follows n % 2, so it appears only alongside levels 0 and 6.
  const int levels[] = {0, 1, 6, 9};
  const size_t idatSizes[] = {8192, 37, 1000};
  uint32_t n = 0;
  for (int channels : {3, 4})
    for (int32_t width : {1, 2, 3, 17, 640})
      for (int32_t height : {1, 6, 40})
        for (const auto& filter : filters) {
          ++n;
          // For example n 1 gives level 1, IDATs of 37 bytes and no gamma; n 2 gives level 6,
          // IDATs of 1000 bytes and a gamma.
          LibpngFile f{width, height, channels, filter.bits, levels[n % 4], idatSizes[n % 3], std::nullopt};
          if (n % 2 == 0) f.gamma = 1 / 2.2;
          const Bytes file = WriteWithLibpng(f, n);
          const std::string what = std::to_string(channels) + " channels " + std::to_string(width) + "x" +
                                   std::to_string(height) + " " + filter.name + " level " + std::to_string(f.level) +
                                   " pieces " + std::to_string(f.idatSize) + (f.gamma ? " gAMA" : "");
          // Every file libpng writes here is plain 8-bit RGB or RGBA, so each must both match
          // libpng and go the fast way. That is 2 * 5 * 3 * 6 = 180 files.
          EXPECT_TRUE(ExpectSameBothWays(file, what)) << what << ": not decoded the fast way";
          // The alpha flag is set exactly for the four-channel files.
          EXPECT_EQ(Decode(file, false).hasAlpha, channels == 4) << what;
        }
}

TEST_F(PngFastTest, FaultsAndUnusualChunksGiveLibpngsOutcome) {
  constexpr int32_t W = 9;
  constexpr int32_t H = 7;
  for (int channels : {3, 4}) {
    // PNG colour type 6 is RGBA and 2 is RGB.
    const uint8_t colourType = channels == 4 ? 6 : 2;
    const Bytes header = PngHeader(W, H, colourType);
    const Bytes raw = RawRows(W, H, channels, static_cast<uint32_t>(channels));
    const Bytes stream = ZlibStreamOf(raw);
    // This includes the filter byte: 28 bytes for RGB at width 9, and 37 for RGBA.
    const size_t rowBytes = 1 + W * static_cast<size_t>(channels);
    // Returns a copy with one byte flipped by x, leaving the original file intact for the other
    // cases.
    const auto with = [](Bytes b, size_t at, uint8_t x) {
      b[at] ^= x;
      return b;
    };
    const auto plus = [](Bytes a, const Bytes& b) {
      a.insert(a.end(), b.begin(), b.end());
      return a;
    };
    // Truncates a plain single-file PNG to the given length, for the cut cases.
    const auto cut = [&](size_t length) {
      Bytes f = HandMadePng(header, {}, stream);
      f.resize(length);
      return f;
    };
    Bytes badFilter = raw;
    // Gives row 3 filter type 5, which the format does not define.
    badFilter[rowBytes * 3] = 5;
    Bytes idatCrc = HandMadePng(header, {}, stream, 40);
    // Offset 8 + 25 + 52 = 85 is where the second 40-byte IDAT starts; 85 + 8 skips its length and
    // type fields, and the remaining 24 land inside its data.
    idatCrc[8 + 25 + 12 + 40 + 12 + 20] ^= 1;  // in the second IDAT's data: its CRC is wrong
    Bytes firstIdatCrc = HandMadePng(header, {}, stream, 40);
    // Offset 8 + 25 is the first IDAT's start; 8 more for its length and type, then 40 data bytes,
    // points at its CRC's first byte.
    firstIdatCrc[8 + 25 + 8 + 40] ^= 0x80;  // the first IDAT's CRC itself
    const struct {
      std::string what;
      Bytes file;
      // This is whether the decoder is expected to take the fast path; in every case both paths
      // must still agree on the outcome.
      bool fast;
    } cases[] = {
        {"plain", HandMadePng(header, {}, stream), true},
        {"in one IDAT", HandMadePng(header, {}, stream, 1 << 20), true},
        {"in IDATs of one byte", HandMadePng(header, {}, stream, 1), true},
        {"no IEND", HandMadePng(header, {}, stream, 100, false), true},
        {"gAMA of 1/2.2", HandMadePng(header, {PngChunk("gAMA", Big32(45455))}, stream), true},
        {"sRGB", HandMadePng(header, {PngChunk("sRGB", {0})}, stream), true},
        {"text and an unknown side chunk",
         HandMadePng(header, {PngChunk("tEXt", {'a', 0, 'b'}), PngChunk("vpAg", Bytes(9, 1))}, stream), true},
        {"gAMA of 0.44, below libpng's threshold", HandMadePng(header, {PngChunk("gAMA", Big32(44000))}, stream), true},
        {"gAMA of 0.47, below libpng's threshold", HandMadePng(header, {PngChunk("gAMA", Big32(47000))}, stream), true},
        {"gAMA of 1", HandMadePng(header, {PngChunk("gAMA", Big32(100000))}, stream), false},
        {"gAMA of 0", HandMadePng(header, {PngChunk("gAMA", Big32(0))}, stream), false},
        {"gAMA too short", HandMadePng(header, {PngChunk("gAMA", {0, 0, 177})}, stream), false},
        {"two gAMA", HandMadePng(header, {PngChunk("gAMA", Big32(45455)), PngChunk("gAMA", Big32(45455))}, stream),
         false},
        {"tRNS", HandMadePng(header, {PngChunk("tRNS", {0, 1, 0, 2, 0, 3})}, stream), false},
        {"sBIT", HandMadePng(header, {PngChunk("sBIT", {5, 6, 5, 8})}, stream), false},
        {"PLTE", HandMadePng(header, {PngChunk("PLTE", {1, 2, 3})}, stream), false},
        {"unknown critical chunk", HandMadePng(header, {PngChunk("ZZZZ", {1})}, stream), false},
        {"chunk name not letters", HandMadePng(header, {PngChunk("a1cD", {1})}, stream), false},
        {"side chunk CRC", with(HandMadePng(header, {PngChunk("tEXt", {'a', 0, 'b'})}, stream), 8 + 25 + 9, 1), false},
        {"IHDR CRC", with(HandMadePng(header, {}, stream), 8 + 8 + 13, 1), false},
        {"signature", with(HandMadePng(header, {}, stream), 0, 1), false},
        {"16 bits", HandMadePng({0, 0, 0, W, 0, 0, 0, H, 16, colourType, 0, 0, 0}, {}, stream), false},
        {"interlaced", HandMadePng({0, 0, 0, W, 0, 0, 0, H, 8, colourType, 0, 0, 1}, {}, stream), false},
        {"width 0", HandMadePng(PngHeader(0, H, colourType), {}, stream), false},
        {"IDAT CRC", idatCrc, false},
        {"first IDAT CRC", firstIdatCrc, false},
        {"stream cut", HandMadePng(header, {}, Bytes(stream.begin(), stream.end() - 7)), false},
        {"stream cut in its check", HandMadePng(header, {}, Bytes(stream.begin(), stream.end() - 2)), false},
        {"Adler-32 wrong", HandMadePng(header, {}, with(stream, stream.size() - 1, 1)), false},
        {"extra data after the stream", HandMadePng(header, {}, plus(stream, {1, 2, 3, 4}), 1 << 20), false},
        {"IDAT after the stream", plus(HandMadePng(header, {}, stream, 1 << 20, false), PngChunk("IDAT", {9, 9})),
         false},
        {"deflate data damaged", HandMadePng(header, {}, with(stream, 5, 0x55)), false},
        {"data a row short",
         HandMadePng(header, {}, ZlibStreamOf(Bytes(raw.begin(), raw.end() - static_cast<ptrdiff_t>(rowBytes)))),
         false},
        {"data a byte short", HandMadePng(header, {}, ZlibStreamOf(Bytes(raw.begin(), raw.end() - 1))), false},
        {"data a row long", HandMadePng(header, {}, ZlibStreamOf(plus(raw, Bytes(rowBytes, 0)))), false},
        {"data a byte long", HandMadePng(header, {}, ZlibStreamOf(plus(raw, {0}))), false},
        {"filter byte 5", HandMadePng(header, {}, ZlibStreamOf(badFilter)), false},
        {"no IDAT", HandMadePng(header, {}, {}), false},
        {"cut after IHDR", cut(33), false},
        {"cut in an IDAT", cut(80), false},
    };
    for (const auto& c : cases) {
      const std::string what = std::to_string(channels) + " channels, " + c.what;
      // ExpectSameBothWays already compares the outcomes; this line checks only that the path
      // taken is the expected one.
      EXPECT_EQ(ExpectSameBothWays(c.file, what), c.fast) << what;
    }
  }
}

TEST_F(PngFastTest, VectorUnfilterMatchesThePlainOne) {
  for (int channels : {3, 4})
    for (int32_t width : {1, 2, 3, 4, 5, 7, 8, 17, 640})
      for (int32_t height : {1, 2, 8, 11}) {  // RGBA 1 x 8 fills its buffer exactly
        const std::string what =
            std::to_string(channels) + " channels " + std::to_string(width) + "x" + std::to_string(height);
        // Each size gets its own seed.
        Bytes raw = RawRows(width, height, channels, static_cast<uint32_t>(width * 31 + height));
        // The output is always 4 bytes per pixel, whether the input has 3 or 4 channels.
        const size_t picture = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
        // The raw data holds exactly height rows, so this is 1 + width * channels.
        const size_t rowBytes = raw.size() / static_cast<size_t>(height);
        // Per-row noise, fixed across the filter loop, used only for mode 6.
        const Bytes chosen = Noise(static_cast<size_t>(height), static_cast<uint32_t>(width + height));
        for (uint8_t filter = 0; filter <= 6; ++filter) {
          // One filter all down (Paeth rows go two at a time), the filters in
          // turn (5, RawRows' own), or chosen at random (6).
          for (int32_t y = 0; y < height; ++y)
            raw[static_cast<size_t>(y) * rowBytes] = filter < 5 ? filter
                                                     : filter == 5
                                                         ? static_cast<uint8_t>(y % 5)
                                                         : static_cast<uint8_t>(chosen[static_cast<size_t>(y)] % 5);
          Bytes plain(picture);
          UnfilterPngRowsPlainly(raw.data(), width, height, channels, plain.data());
          Bytes apart(picture);
          UnfilterPngRows(raw.data(), width, height, channels, apart.data());
          EXPECT_EQ(apart, plain) << what << " filter " << int{filter};
          // Inside the picture's buffer, ending where it ends, both ways.
          const size_t size = static_cast<size_t>(ImageBufferSize(width, height));
          // In-place unfiltering is only tried when the filtered data fits in the buffer.
          if (raw.size() > size) continue;
          for (auto* unfilter : {&UnfilterPngRows, &UnfilterPngRowsPlainly}) {
            // The 0xEE fill makes any byte left unwritten visible.
            Bytes buffer(size, 0xEE);
            // With the input at the tail and the output written from the front, the output must
            // never overwrite input rows not yet read.
            std::memcpy(buffer.data() + size - raw.size(), raw.data(), raw.size());
            unfilter(buffer.data() + size - raw.size(), width, height, channels, buffer.data());
            // Only the picture's bytes are compared; the bytes past them may hold leftover input.
            EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(picture)), plain)
                << what << " filter " << int{filter} << " in place"
                << (unfilter == &UnfilterPngRows ? "" : ", plainly");
          }
        }
      }
}

TEST_F(PngFastTest, PlainUnfilterFollowsTheFormat) {
  // Two RGB pixels a row: none, sub, up, average and Paeth, worked by hand.
  const Bytes raw = {
      0, 10, 20, 30, 40,  50,  60,   // none
      1, 1,  2,  3,  250, 250, 250,  // sub: 1 2 3, 251 252 253
      2, 5,  5,  5,  5,   5,   5,    // up: 6 7 8, 0 1 2
      3, 2,  2,  2,  1,   1,   1,    // average: 5 5 6, 3 4 5
      4, 1,  1,  1,  1,   1,   1,    // Paeth: 6 6 7 (above), 4 6 7 (above, corner, corner)
  };
  // The output is BGRA with alpha 255 for RGB. For example, the average row's second pixel is 1 +
  // (5 + 0) / 2 = 3 for its first sample, using left 5 and above 0, truncated.
  const Bytes expected = {
      30, 20, 10, 255, 60,  50,  40,  255,  //
      3,  2,  1,  255, 253, 252, 251, 255,  //
      8,  7,  6,  255, 2,   1,   0,   255,  //
      6,  5,  5,  255, 5,   4,   3,   255,  //
      7,  6,  6,  255, 7,   6,   4,   255,  //
  };
  Bytes plain(expected.size());
  // The arguments are width 2, height 5 and 3 channels, so rows are 7 raw bytes and 8 output
  // bytes.
  UnfilterPngRowsPlainly(raw.data(), 2, 5, 3, plain.data());
  EXPECT_EQ(plain, expected);
  Bytes vector(expected.size());
  // The vector path must give the hand-worked bytes too, not merely agree with the plain path.
  UnfilterPngRows(raw.data(), 2, 5, 3, vector.data());
  EXPECT_EQ(vector, expected);
}

}  // namespace
}  // namespace vt
