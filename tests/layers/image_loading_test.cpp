// Image buffers, the image loader and the PNG and JPEG decoders, on files
// our tools write. Expected pixels come from the libraries' own decodes to
// BGRA; the fixtures are chosen so that those agree with what the engine
// asks of the libraries (16-bit samples are 257 times an 8-bit value, so
// that cutting and rounding to 8 bits agree).
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// After <cstdio>: libjpeg needs FILE.
#include <jpeglib.h>

#include "common/errors.h"
#include "common/frame_state.h"
#include "common/globals.h"
#include "data/packs.h"
#include "data/project_config.h"
#include "data/resources.h"
#include "images/image_loader.h"
#include "images/jpeg_decoder.h"
#include "images/png_decoder.h"
#include "layers/layer_image.h"
#include "layers/layer_record.h"
#include "platform/core/clock.h"
#include "platform/core/record.h"
#include "platform/files/files.h"
#include "script/object_tree.h"
#include "shell/engine_reset.h"
#include "tests/support/harness.h"
#include "tests/support/project_folder.h"
#include "tools/image_writer.h"
#include "tools/pack_writer.h"

#if defined(__SANITIZE_ADDRESS__)
// True when the compiler defines __SANITIZE_ADDRESS__, as it does for an AddressSanitizer build;
// the refusal table below uses it to skip the one request such a build aborts on instead of
// failing.
#define ADDRESS_SANITIZER true
#else
#define ADDRESS_SANITIZER false
#endif

namespace vt {
namespace {

using Bytes = std::vector<uint8_t>;
using test::ReportedCodes;

// Copies the bytes one for one, zero bytes included, into the string form that
// ProjectFolder::WriteHostFile takes.
std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A decoded picture: its size and its pixels packed four bytes each (B, G, R, A), row after row
// with no padding. The reference decodes and LayerPicture both produce it, so one EXPECT_EQ
// compares whole pictures.
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  Bytes bgra;
};

// libpng's own decode to BGRA (its simplified reader), with the loader's
// last step: fully transparent pixels take the transparent colour.
Picture LibpngBgra(const Bytes& file) {
  // The simplified libpng reader needs a zeroed png_image with its version set before begin_read.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  EXPECT_NE(png_image_begin_read_from_memory(&image, file.data(), file.size()), 0);
  // Marks 16-bit data without gamma information as sRGB-coded, so libpng scales it down to 8 bits
  // rather than treating it as linear light. With samples 257 times a byte (0xAB becomes 0xABAB),
  // the byte comes back.
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  image.format = PNG_FORMAT_BGRA;
  Picture out{static_cast<int32_t>(image.width), static_cast<int32_t>(image.height), Bytes(PNG_IMAGE_SIZE(image))};
  // A row stride of 0 packs rows at width * 4 bytes, the same layout the layer keeps.
  EXPECT_NE(png_image_finish_read(&image, nullptr, out.bgra.data(), 0, nullptr), 0);
  // Repeats the loader's fill of alpha-0 pixels, so the expected bytes include that step; a pixel
  // of alpha 1 keeps its colour.
  for (size_t i = 0; i < out.bgra.size(); i += 4)
    if (out.bgra[i + 3] == 0) std::memcpy(&out.bgra[i], &TRANSPARENT_PIXEL_COLOR, 4);
  return out;
}

// libjpeg's own decode straight to BGRA.
Picture LibjpegBgra(const Bytes& file) {
  // The standard error manager ends the program on a decode error, so this reference decode is
  // only used on files the loader accepts.
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), file.size());
  jpeg_read_header(&cinfo, TRUE);
  // libjpeg-turbo's BGRA output fills the fourth byte with 255, which matches the opaque pixels
  // the loader gives a JPEG.
  cinfo.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&cinfo);
  Picture out{static_cast<int32_t>(cinfo.output_width), static_cast<int32_t>(cinfo.output_height), {}};
  out.bgra.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
  while (cinfo.output_scanline < cinfo.output_height) {
    // Each call decodes one scanline straight into its place: row y starts at y * width * 4.
    JSAMPROW row = out.bgra.data() + static_cast<size_t>(cinfo.output_scanline) * static_cast<size_t>(out.width) * 4;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return out;
}

// A PNG of random samples; 16-bit samples are 257 times an 8-bit value.
Bytes RandomPng(int32_t width, int32_t height, int colourType, int bitDepth, bool interlaced = false,
                uint32_t seed = 7) {
  tools::PngDescription d;
  d.width = width;
  d.height = height;
  d.colourType = colourType;
  d.bitDepth = bitDepth;
  d.interlaced = interlaced;
  // The fixed seed makes the same arguments give the same bytes. InterlacedPngEqualsItsTwin relies
  // on this, passing seed 11 to both files.
  std::mt19937 random(seed);
  const int channels = tools::PngChannels(colourType);
  // One sample per channel per pixel, for example 9 * 6 * 4 = 216 samples for a 9 x 6 RGBA
  // picture.
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t r = random();
    // Palette indices run over the six entries below, 0 to 5, which also fit a 4-bit index. At
    // other depths a sample is masked to its bit depth; depth 2, for example, keeps r & 3.
    if (colourType == tools::PNG_PALETTE)
      d.samples.push_back(static_cast<uint16_t>(r % 6));
    else if (bitDepth == 16)
      d.samples.push_back(static_cast<uint16_t>((r & 0xFF) * 257));
    else
      d.samples.push_back(static_cast<uint16_t>(r & ((1u << bitDepth) - 1)));
  }
  if (colourType == tools::PNG_PALETTE) {
    d.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}, {200, 100, 50}, {255, 255, 255}};
    d.paletteAlpha = {0, 128, 255, 1};  // entries 4 and 5 stay opaque
  }
  return tools::WritePng(d);
}

// Grey ramp x * 7 + y * 13, cut to 8 bits by the cast, so it wraps around on the 8193-wide file.
// At x = 20, y = 8 it gives 244.
Bytes GreyJpeg(int32_t width, int32_t height) {
  tools::JpegDescription d;
  d.width = width;
  d.height = height;
  d.components = tools::JPEG_GREY;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) d.samples.push_back(static_cast<uint8_t>(x * 7 + y * 13));
  return tools::WriteJpeg(d);
}

// h and v are the sampling factors the table names: 2, 2 is 4:2:0 and 2, 1 is 4:2:2. restartRows
// above 0 asks the writer for restart intervals.
Bytes ColourJpeg(int32_t width, int32_t height, int h, int v, bool progressive = false, int restartRows = 0) {
  const Bytes bgra = tools::TestPatternBgra(width, height, false, 3);
  tools::JpegDescription d;
  d.width = width;
  d.height = height;
  d.hSampling = h;
  d.vSampling = v;
  d.progressive = progressive;
  d.restartRows = restartRows;
  // Takes R, G, B from each B, G, R, A pixel of the test pattern and drops alpha.
  for (size_t i = 0; i < bgra.size(); i += 4) d.samples.insert(d.samples.end(), {bgra[i + 2], bgra[i + 1], bgra[i]});
  return tools::WriteJpeg(d);
}

// An 8 x 8 four-component JPEG with every sample 40; the damaged-file table expects the loader to
// refuse it with ERROR_JPEG_DAMAGED.
Bytes CmykJpeg() {
  tools::JpegDescription d;
  d.width = 8;
  d.height = 8;
  d.components = tools::JPEG_CMYK;
  d.samples.assign(8 * 8 * 4, 40);
  return tools::WriteJpeg(d);
}

// The file with its byte at offset inverted.
Bytes Flipped(Bytes file, size_t offset) {
  // XOR with 0xFF inverts every bit of that byte. The file is taken by value, so the caller's copy
  // stays whole.
  file[offset] ^= 0xFF;
  return file;
}
// The first length bytes; length must not exceed the file's size.
Bytes Cut(const Bytes& file, size_t length) {
  return Bytes(file.begin(), file.begin() + static_cast<ptrdiff_t>(length));
}

// The offset of the first PNG chunk of that type (its length field).
size_t PngChunk(const Bytes& file, const char* type) {
  // Chunks start after the 8-byte signature. Each is a 4-byte big-endian length, a 4-byte type,
  // the data and a 4-byte CRC, so the next chunk begins 12 + length bytes on.
  for (size_t at = 8; at + 8 <= file.size();) {
    if (std::memcmp(&file[at + 4], type, 4) == 0) return at;
    const uint32_t length =
        uint32_t{file[at]} << 24 | uint32_t{file[at + 1]} << 16 | uint32_t{file[at + 2]} << 8 | file[at + 3];
    at += 12 + length;
  }
  // ADD_FAILURE does not stop the test; the caller goes on with offset 0.
  ADD_FAILURE() << "no chunk " << type;
  return 0;
}

// The offset of the first JPEG marker FF code.
size_t JpegMarker(const Bytes& file, uint8_t code) {
  // Finds the first 0xFF followed by the code. Inside entropy-coded data a 0xFF byte is followed
  // by 0x00, so a match on a marker code such as 0xDA (start of scan) or 0xC4 (Huffman table) is a
  // real marker.
  for (size_t at = 0; at + 1 < file.size(); ++at)
    if (file[at] == 0xFF && file[at + 1] == code) return at;
  ADD_FAILURE() << "no marker " << int{code};
  return 0;
}

// Each test gets a freshly reset engine, one layer attached to node_ and its own project folder;
// files are written into the folder, then loaded into layer_ by name.
class ImageLoadingTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetEngine();
    const int32_t order[] = {1, 3, 2, 4, 5};
    // Puts a fixed probe order into g_projectConfig after ResetEngine, so every test loads with
    // the same configuration.
    std::copy(std::begin(order), std::end(order), g_projectConfig.imageProbeOrder);
    layer_ = AttachNewLayerRecord(&node_);
  }
  void TearDown() override {
    // The layer is released before the reset, so no layer or global state reaches the next test.
    ReleaseLayerRecord(layer_);
    ResetEngine();
  }

  void WriteFile(const std::string& name, const Bytes& bytes) {
    folder_.WriteHostFile(name, AsString(bytes));
    // Forgets the folder cache after every write, so a load that follows sees the new file.
    plat::ForgetFolderCache();
  }
  // Removes cg/t.png and cg/t.jpg.
  void RemoveTestFiles() {
    std::remove((folder_.path() + "/cg/t.png").c_str());
    std::remove((folder_.path() + "/cg/t.jpg").c_str());
    plat::ForgetFolderCache();
  }

  // Loads the file under the name "cg/t" with the extension given.
  int32_t Load(const std::string& name) { return LoadImageFile(layer_, name.c_str()); }

  // Copies width * height * 4 bytes from the layer; a layer without pixels gives its size with no
  // bytes.
  Picture LayerPicture() const {
    Picture p{layer_->width, layer_->height, {}};
    if (layer_->pixels != nullptr)
      p.bgra.assign(layer_->pixels, layer_->pixels + static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 4);
    return p;
  }

  // A known 2 x 1 picture in the layer, to see that failures keep it.
  void PutKnownPicture() {
    uint8_t* buffer = AllocImageBuffer(nullptr, 2, 1, "known");
    ASSERT_NE(buffer, nullptr);
    std::memset(buffer, 0x5A, 8);
    // hasAlpha is set to 1, which ExpectKnownPicture checks, so a failed load that changed the
    // flag shows up.
    SetLayerImage(layer_, buffer, 2, 1, 1);
  }
  void ExpectKnownPicture(const std::string& what) {
    EXPECT_EQ(layer_->width, 2) << what;
    EXPECT_EQ(layer_->height, 1) << what;
    EXPECT_EQ(layer_->hasAlpha, 1) << what;
    ASSERT_NE(layer_->pixels, nullptr) << what;
    EXPECT_EQ(Bytes(layer_->pixels, layer_->pixels + 8), Bytes(8, 0x5A)) << what;
  }

  // The whole detail text of each recorded MessageBox call, in order; tests search it with find.
  static std::vector<std::string> Boxes() {
    std::vector<std::string> boxes;
    for (const auto& call : plat::RecordedCalls())
      if (call.what == "MessageBox") boxes.push_back(call.detail);
    return boxes;
  }

  test::ProjectFolder folder_;
  ObjectNode node_{};
  LayerRecord* layer_ = nullptr;
};

TEST_F(ImageLoadingTest, BufferSizesAndLimits) {
  // One spare row and four bytes past the pixels: 100 * 50 * 4 + 100 * 4 + 4 = 20404.
  EXPECT_EQ(ImageBufferSize(100, 50), 20404u);
  EXPECT_EQ(ImageBufferSize(8192, 70000), 8192ull * 4 * 70000 + 8192 * 4 + 4);  // no 32-bit wrap

  uint8_t* widest = AllocImageBuffer(nullptr, IMAGE_MAX_SIDE, 1, "w");
  ASSERT_NE(widest, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(widest) % 16, 0u);  // whole vectors; the kernels need 8
  // After the single pixel row, the spare row and the four extra bytes, IMAGE_MAX_SIDE * 4 + 4
  // bytes, are zero.
  EXPECT_EQ(Bytes(widest + IMAGE_MAX_SIDE * 4, widest + IMAGE_MAX_SIDE * 8 + 4), Bytes(IMAGE_MAX_SIDE * 4 + 4, 0));
  std::memset(widest, 0x33, 64);
  // Shrinking keeps the leading bytes and clears the new spare row.
  uint8_t* smaller = AllocImageBuffer(widest, 4, 2, "w");
  ASSERT_NE(smaller, nullptr);
  // A 4 x 2 picture keeps 4 * 2 * 4 = 32 bytes of the old contents, then 4 * 4 + 4 = 20 cleared
  // bytes.
  EXPECT_EQ(Bytes(smaller, smaller + 32), Bytes(32, 0x33));
  EXPECT_EQ(Bytes(smaller + 32, smaller + 52), Bytes(20, 0));
  EXPECT_TRUE(ReportedCodes().empty());
  EXPECT_TRUE(Boxes().empty());

  // One side over IMAGE_MAX_SIDE fails: the function returns null, shows one box with the
  // requested sizes (X=8193, Y=5) and reports ERROR_OUT_OF_MEMORY.
  EXPECT_EQ(AllocImageBuffer(smaller, IMAGE_MAX_SIDE + 1, 5, "w"), nullptr);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("caption= text=ＣＧサイズが大きすぎます。X=8193, Y=5"), std::string::npos) << Boxes()[0];
  EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{ERROR_OUT_OF_MEMORY});
  EXPECT_EQ(Bytes(smaller, smaller + 32), Bytes(32, 0x33));  // the old buffer is untouched

  // No picture without pixels: refused like a failed allocation, by name.
  ResetErrorReporter();
  // As the table shows, the reported code depends only on the name: with a name it is
  // ERROR_OUT_OF_MEMORY, without one ERROR_FILE_NO_MEMORY, for zero, negative and oversized sides
  // alike.
  const struct {
    int32_t width, height;
    const char* name;
    int32_t code;
  } refused[] = {{0, 5, "n", ERROR_OUT_OF_MEMORY},
                 {5, 0, nullptr, ERROR_FILE_NO_MEMORY},
                 {-1, 5, "n", ERROR_OUT_OF_MEMORY},
                 {5, -7, nullptr, ERROR_FILE_NO_MEMORY},
                 // More memory than there is (AddressSanitizer ends the
                 // program on such a request instead of failing it).
                 {IMAGE_MAX_SIDE, INT32_MAX, "n", ERROR_OUT_OF_MEMORY}};
  for (const auto& c : refused) {
    if (c.height == INT32_MAX && ADDRESS_SANITIZER) continue;
    // Reset each time, so ReportedCodes holds only this case's code.
    ResetErrorReporter();
    EXPECT_EQ(AllocImageBuffer(nullptr, c.width, c.height, c.name), nullptr) << c.width << "x" << c.height;
    EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{c.code}) << c.width << "x" << c.height;
    // Each refusal also leaves a quit request.
    EXPECT_NE(g_quitRequested.load(), 0);
  }
  // smaller was never handed to a layer, so the test frees it itself.
  std::free(smaller);
}

TEST_F(ImageLoadingTest, TransparentPixelsTakeOneColour) {
  // B, G, R, A: alpha 0 becomes 0x00808080 whatever its colour, alpha 1 stays.
  const Bytes pixels = {0, 0, 255, 0, 1, 2, 3, 1, 9, 9, 9, 0, 4, 5, 6, 255};
  uint8_t* buffer = AllocImageBuffer(nullptr, 2, 2, "t");
  std::memcpy(buffer, pixels.data(), pixels.size());
  SetLayerImage(layer_, buffer, 2, 2, 1);
  // Only the alpha-0 pixels (the red first one and the grey third one) are changed.
  FillTransparentPixels(layer_);
  EXPECT_EQ(LayerPicture().bgra, (Bytes{0x80, 0x80, 0x80, 0, 1, 2, 3, 1, 0x80, 0x80, 0x80, 0, 4, 5, 6, 255}));
}

TEST_F(ImageLoadingTest, MissingFileGivesOneTransparentPixel) {
  PutKnownPicture();
  // With the virtual clock at 5000 and the pacer reference at 0, the check below shows the load
  // sets the reference to the current time.
  plat::SetVirtualTime(5000);
  g_framePacer.referenceMs = 0;
  // A name that matches no file counts as success: the known picture is replaced by one
  // transparent pixel with hasAlpha 0 and nothing is reported.
  EXPECT_EQ(Load("cg\\nothing"), 0);
  EXPECT_EQ(layer_->width, 1);
  EXPECT_EQ(layer_->height, 1);
  EXPECT_EQ(layer_->hasAlpha, 0);
  EXPECT_EQ(LayerPicture().bgra, (Bytes{0x80, 0x80, 0x80, 0}));
  EXPECT_EQ(g_framePacer.referenceMs, 5000u);
  EXPECT_TRUE(ReportedCodes().empty());
  // SetEmptyImage gives the same single transparent pixel and also returns 0.
  EXPECT_EQ(SetEmptyImage(layer_, "x"), 0);
  EXPECT_EQ(LayerPicture().bgra, (Bytes{0x80, 0x80, 0x80, 0}));
}

TEST_F(ImageLoadingTest, FilesThatAreNoImageGive100030) {
  // A pack entry's stored type decides, whatever its name says (a PNG
  // stored as a bitmap is a bad bitmap); a hand-over entry has no type.
  const Bytes png = RandomPng(3, 2, tools::PNG_RGB, 8);
  tools::PackDescription pack;
  pack.entries.push_back({"cg\\sound.png", Bytes(100, 1), false, FILE_TYPE_WAV, true, {}});
  pack.entries.push_back({"cg\\music.png", Bytes(100, 1), false, FILE_TYPE_OGG, true, {}});
  pack.entries.push_back({"cg\\picture.png", png, false, FILE_TYPE_BMP, true, {}});
  ASSERT_TRUE(tools::WritePack(pack, folder_.path() + "/data.vpf"));
  // The pack index must be built after the pack is written and before any load, or its entries are
  // not found.
  ASSERT_EQ(BuildPackIndex(), 0);
  WriteFile("cg/old.bmp", Bytes(60, 'B'));
  WriteFile("cg/anim.gif", Bytes(60, 'G'));
  AddHandoverFile("cg\\handed.png", png.data(), static_cast<uint32_t>(png.size()));
  const struct {
    const char* name;
    std::vector<int32_t> codes;
  } cases[] = {{"cg\\sound", {ERROR_NOT_AN_IMAGE}},
               {"cg/music", {ERROR_NOT_AN_IMAGE}},
               {"cg\\picture", {ERROR_BMP_MAGIC}},
               {"cg\\old", {ERROR_BMP_MAGIC}},
               {"cg\\anim", {ERROR_IMAGE_TOO_LARGE, ERROR_GIF_DAMAGED}},
               {"CG\\Handed", {ERROR_NOT_AN_IMAGE}}};
  // Names are matched without regard to case or slash direction ("cg/music", "CG\\Handed"). Each
  // case expects -1, exactly these codes in this order, a quit request, and the known picture
  // kept.
  for (const auto& [name, codes] : cases) {
    ResetErrorReporter();
    PutKnownPicture();
    EXPECT_EQ(Load(name), -1) << name;
    EXPECT_EQ(ReportedCodes(), codes) << name;
    EXPECT_NE(g_quitRequested.load(), 0) << name;
    ExpectKnownPicture(name);
  }
}

TEST_F(ImageLoadingTest, PngDecodesAsTheLibraryDoes) {
  const struct {
    std::string what;
    Bytes file;
    uint8_t hasAlpha;
  } cases[] = {
      {"palette with tRNS", RandomPng(13, 5, tools::PNG_PALETTE, 8), 0},
      {"palette at 2 bits", RandomPng(9, 4, tools::PNG_PALETTE, 4), 0},
      {"grey 1", RandomPng(17, 3, tools::PNG_GREY, 1), 0},
      {"grey 2", RandomPng(11, 3, tools::PNG_GREY, 2), 0},
      {"grey 4", RandomPng(7, 3, tools::PNG_GREY, 4), 0},
      {"grey 8", RandomPng(5, 3, tools::PNG_GREY, 8), 0},
      {"grey 16", RandomPng(5, 3, tools::PNG_GREY, 16), 0},
      {"grey and alpha 8", RandomPng(6, 4, tools::PNG_GREY_ALPHA, 8), 1},
      {"grey and alpha 16", RandomPng(6, 4, tools::PNG_GREY_ALPHA, 16), 1},
      {"RGB 8", RandomPng(7, 7, tools::PNG_RGB, 8), 0},
      {"RGB 16", RandomPng(7, 7, tools::PNG_RGB, 16), 0},
      {"RGBA 8", RandomPng(9, 6, tools::PNG_RGBA, 8), 1},
      {"RGBA 16", RandomPng(9, 6, tools::PNG_RGBA, 16), 1},
      {"RGBA interlaced", RandomPng(33, 17, tools::PNG_RGBA, 8, true), 1},
      {"grey 2 interlaced", RandomPng(10, 9, tools::PNG_GREY, 2, true), 0},
      {"pattern", tools::WritePngFromBgra(64, 40, tools::TestPatternBgra(64, 40, true), true), 1},
  };
  for (const auto& c : cases) {
    ResetErrorReporter();
    WriteFile("cg/t.png", c.file);
    // The flag is preset to the opposite of the expected value, so the check proves the loader
    // sets it. Palette files, even with tRNS, expect 0.
    layer_->hasAlpha = static_cast<uint8_t>(1 - c.hasAlpha);
    ASSERT_EQ(Load("cg\\t"), 0) << c.what;
    // The expected picture comes from libpng on the same bytes, with the same transparent fill.
    const Picture expected = LibpngBgra(c.file);
    const Picture got = LayerPicture();
    EXPECT_EQ(got.width, expected.width) << c.what;
    EXPECT_EQ(got.height, expected.height) << c.what;
    EXPECT_EQ(got.bgra, expected.bgra) << c.what;
    EXPECT_EQ(layer_->hasAlpha, c.hasAlpha) << c.what;
    EXPECT_TRUE(ReportedCodes().empty()) << c.what;
  }
}

TEST_F(ImageLoadingTest, InterlacedPngEqualsItsTwin) {
  for (int colourType : {tools::PNG_PALETTE, tools::PNG_GREY, tools::PNG_RGBA}) {
    // Depth 4 for grey and 8 for the others; both files of a pair share seed 11, so they hold the
    // same samples.
    const int depth = colourType == tools::PNG_GREY ? 4 : 8;
    WriteFile("cg/plain.png", RandomPng(23, 19, colourType, depth, false, 11));
    WriteFile("cg/adam7.png", RandomPng(23, 19, colourType, depth, true, 11));
    ASSERT_EQ(Load("cg\\plain"), 0);
    const Picture plain = LayerPicture();
    ASSERT_EQ(Load("cg\\adam7"), 0);
    EXPECT_EQ(LayerPicture().bgra, plain.bgra) << colourType;
  }
}

TEST_F(ImageLoadingTest, PngGammaIsCorrectedForTheScreen) {
  // Greys 0..255 in one row; a file gamma of 1/2.2 matches the screen and
  // changes nothing, a linear file (1.0) is raised to the power 1/2.2.
  tools::PngDescription d;
  d.width = 256;
  d.height = 1;
  d.colourType = tools::PNG_GREY;
  for (int v = 0; v < 256; ++v) d.samples.push_back(static_cast<uint16_t>(v));
  WriteFile("cg/plain.png", tools::WritePng(d));
  // The same grey samples are written again, now with a gAMA value.
  d.gamma = 1 / 2.2;
  WriteFile("cg/matched.png", tools::WritePng(d));
  d.gamma = 1.0;
  WriteFile("cg/linear.png", tools::WritePng(d));
  ASSERT_EQ(Load("cg\\plain"), 0);
  const Picture plain = LayerPicture();
  ASSERT_EQ(Load("cg\\matched"), 0);
  EXPECT_EQ(LayerPicture().bgra, plain.bgra);
  ASSERT_EQ(Load("cg\\linear"), 0);
  const Picture linear = LayerPicture();
  // Every 15th grey from 0 to 255. For v = 15 the expected value is 255 * (15 / 255)^(1/2.2),
  // about 70; a difference of 1 is allowed. Only the first byte of each pixel is checked, since
  // grey gives equal B, G and R.
  for (int v = 0; v < 256; v += 15) {
    const double expected = 255.0 * std::pow(v / 255.0, 1 / 2.2);
    EXPECT_NEAR(linear.bgra[static_cast<size_t>(v) * 4], expected, 1.0) << v;
    EXPECT_EQ(linear.bgra[static_cast<size_t>(v) * 4 + 3], 255) << v;
  }
}

TEST_F(ImageLoadingTest, JpegDecodesAsTheLibraryDoes) {
  const struct {
    std::string what;
    Bytes file;
  } cases[] = {
      {"grey", GreyJpeg(21, 9)},
      {"4:2:0", ColourJpeg(37, 21, 2, 2)},
      {"4:2:2", ColourJpeg(37, 21, 2, 1)},
      {"4:4:4", ColourJpeg(37, 21, 1, 1)},
      {"4:4:0", ColourJpeg(37, 21, 1, 2)},
      {"progressive", ColourJpeg(40, 24, 2, 2, true)},
      {"restart intervals", ColourJpeg(40, 48, 2, 2, false, 1)},
      {"width 4", ColourJpeg(4, 9, 2, 2)},
      {"width 3", ColourJpeg(3, 9, 2, 2)},
  };
  for (const auto& c : cases) {
    ResetErrorReporter();
    WriteFile("cg/t.jpg", c.file);
    // Preset to 1 so the check shows the loader clears it for a JPEG.
    layer_->hasAlpha = 1;
    ASSERT_EQ(Load("cg\\t"), 0) << c.what;
    const Picture expected = LibjpegBgra(c.file);
    const Picture got = LayerPicture();
    EXPECT_EQ(got.width, expected.width) << c.what;
    EXPECT_EQ(got.height, expected.height) << c.what;
    EXPECT_EQ(got.bgra, expected.bgra) << c.what;
    EXPECT_EQ(layer_->hasAlpha, 0) << c.what;
    EXPECT_TRUE(ReportedCodes().empty()) << c.what;
  }
}

TEST_F(ImageLoadingTest, JpegWidthsThreeAndFourAlike) {
  // The same three columns (the fourth repeats the third, as the encoder
  // pads the narrower one) give the same pixels.
  for (int h : {1, 2}) {
    tools::JpegDescription d;
    d.height = 16;
    d.hSampling = h;
    d.vSampling = h;
    for (int32_t width : {3, 4}) {
      d.width = width;
      d.samples.clear();
      for (int32_t y = 0; y < d.height; ++y)
        for (int32_t x = 0; x < width; ++x) {
          // Column 3 repeats column 2 (c stops at 2), so both files describe the same three
          // columns.
          const int32_t c = x < 3 ? x : 2;
          d.samples.insert(d.samples.end(), {static_cast<uint8_t>(40 * c + y), static_cast<uint8_t>(200 - 9 * y),
                                             static_cast<uint8_t>(60 + 50 * c)});
        }
      WriteFile(width == 3 ? "cg/three.jpg" : "cg/four.jpg", tools::WriteJpeg(d));
    }
    ASSERT_EQ(Load("cg\\three"), 0);
    const Picture three = LayerPicture();
    ASSERT_EQ(Load("cg\\four"), 0);
    const Picture four = LayerPicture();
    // A row of the 3-wide picture is 12 bytes and a row of the 4-wide one is 16; the first 12
    // bytes of each row must match.
    for (int32_t y = 0; y < 16; ++y)
      EXPECT_EQ(Bytes(&three.bgra[static_cast<size_t>(y) * 12], &three.bgra[static_cast<size_t>(y) * 12 + 12]),
                Bytes(&four.bgra[static_cast<size_t>(y) * 16], &four.bgra[static_cast<size_t>(y) * 16 + 12]))
          << "row " << y << " sampling " << h;
  }
}

TEST_F(ImageLoadingTest, ImagesAboveTheLimitAreRefused) {
  const struct {
    std::string what;
    std::string file;
    Bytes bytes;
    std::vector<int32_t> codes;
  } cases[] = {
      {"PNG 8193 wide", "cg/t.png", RandomPng(IMAGE_MAX_SIDE + 1, 1, tools::PNG_GREY, 1), {ERROR_IMAGE_TOO_LARGE}},
      {"PNG 8193 tall", "cg/t.png", RandomPng(1, IMAGE_MAX_SIDE + 1, tools::PNG_GREY, 1), {ERROR_IMAGE_TOO_LARGE}},
      {"JPEG 8193 wide", "cg/t.jpg", GreyJpeg(IMAGE_MAX_SIDE + 1, 1), {ERROR_IMAGE_TOO_LARGE, ERROR_JPEG_DAMAGED}},
      {"JPEG 8193 tall", "cg/t.jpg", GreyJpeg(1, IMAGE_MAX_SIDE + 1), {ERROR_IMAGE_TOO_LARGE, ERROR_JPEG_DAMAGED}},
  };
  for (const auto& c : cases) {
    ResetErrorReporter();
    RemoveTestFiles();
    WriteFile(c.file, c.bytes);
    PutKnownPicture();
    // A PNG over the limit reports one code, a JPEG two, and the known picture stays.
    EXPECT_EQ(Load("cg\\t"), -1) << c.what;
    EXPECT_EQ(ReportedCodes(), c.codes) << c.what;
    ExpectKnownPicture(c.what);
  }
  // Unlike AllocImageBuffer, refusing an oversized file shows no message box.
  EXPECT_TRUE(Boxes().empty());
  // The widest picture there may be loads.
  ResetErrorReporter();
  // A picture exactly IMAGE_MAX_SIDE wide still loads.
  WriteFile("cg/wide.png", RandomPng(IMAGE_MAX_SIDE, 2, tools::PNG_GREY, 1));
  EXPECT_EQ(Load("cg\\wide"), 0);
  EXPECT_EQ(layer_->width, IMAGE_MAX_SIDE);
}

TEST_F(ImageLoadingTest, DamagedFilesFailAndKeepThePicture) {
  const Bytes png = RandomPng(40, 30, tools::PNG_RGBA, 8);
  // Offsets of chunk length fields. idat + 9 is the second byte of the compressed stream, and iend
  // - 1 is the last byte of the chunk before IEND, that is, its CRC.
  const size_t idat = PngChunk(png, "IDAT");
  const size_t iend = PngChunk(png, "IEND");
  const Bytes jpeg = ColourJpeg(40, 32, 2, 2);
  const Bytes progressive = ColourJpeg(40, 32, 2, 2, true);
  const size_t sos = JpegMarker(jpeg, 0xDA);
  // Offset 29 is 8 signature bytes plus IHDR's 8-byte head and 13 data bytes, so it is the first
  // byte of IHDR's CRC. A cut at 20 ends inside IHDR's data.
  const struct {
    std::string what;
    std::string file;
    Bytes bytes;
    int32_t code;
  } cases[] = {
      {"PNG empty", "cg/t.png", {}, ERROR_PNG_DAMAGED},
      {"PNG signature only", "cg/t.png", Cut(png, 8), ERROR_PNG_DAMAGED},
      {"PNG cut in the header", "cg/t.png", Cut(png, 20), ERROR_PNG_DAMAGED},
      {"PNG cut in the data", "cg/t.png", Cut(png, idat + 40), ERROR_PNG_DAMAGED},
      {"PNG cut before the data's check", "cg/t.png", Cut(png, iend - 2), ERROR_PNG_DAMAGED},
      {"PNG bad signature", "cg/t.png", Flipped(png, 1), ERROR_PNG_DAMAGED},
      {"PNG header check", "cg/t.png", Flipped(png, 29), ERROR_PNG_DAMAGED},
      {"PNG data check", "cg/t.png", Flipped(png, iend - 1), ERROR_PNG_DAMAGED},
      {"PNG compressed data", "cg/t.png", Flipped(png, idat + 9), ERROR_PNG_DAMAGED},
      {"JPEG empty", "cg/t.jpg", {}, ERROR_JPEG_DAMAGED},
      {"JPEG no start marker", "cg/t.jpg", Flipped(jpeg, 1), ERROR_JPEG_DAMAGED},
      {"JPEG cut in the header", "cg/t.jpg", Cut(jpeg, sos / 2), ERROR_JPEG_DAMAGED},
      {"JPEG cut in a segment's length", "cg/t.jpg", Cut(jpeg, 21), ERROR_JPEG_DAMAGED},
      {"JPEG cut in the data", "cg/t.jpg", Cut(jpeg, sos + (jpeg.size() - sos) / 2), ERROR_JPEG_DAMAGED},
      {"JPEG cut in a progressive scan", "cg/t.jpg", Cut(progressive, progressive.size() - 40), ERROR_JPEG_DAMAGED},
      {"JPEG bad Huffman table", "cg/t.jpg", Flipped(jpeg, JpegMarker(jpeg, 0xC4) + 5), ERROR_JPEG_DAMAGED},
      {"JPEG CMYK", "cg/t.jpg", CmykJpeg(), ERROR_JPEG_DAMAGED},
  };
  // Each case expects -1, exactly one code, a quit request and the known picture kept.
  for (const auto& c : cases) {
    ResetErrorReporter();
    RemoveTestFiles();
    WriteFile(c.file, c.bytes);
    PutKnownPicture();
    EXPECT_EQ(Load("cg\\t"), -1) << c.what;
    EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{c.code}) << c.what;
    EXPECT_NE(g_quitRequested.load(), 0) << c.what;
    ExpectKnownPicture(c.what);
  }
  // A JPEG that lacks only its end marker is whole.
  ResetErrorReporter();
  RemoveTestFiles();
  WriteFile("cg/t.jpg", Cut(jpeg, jpeg.size() - 2));
  EXPECT_EQ(Load("cg\\t"), 0);
  // The picture is the full one libjpeg decodes from the whole file.
  EXPECT_EQ(LayerPicture().bgra, LibjpegBgra(jpeg).bgra);
}

TEST_F(ImageLoadingTest, LoadsDoNotDependOnAnEarlierQuitRequest) {
  // An earlier report's quit request is no failure of this decode.
  ReportError(ERROR_NO_FOLDER, 1);
  ASSERT_NE(g_quitRequested.load(), 0);
  const Bytes png = RandomPng(5, 5, tools::PNG_RGB, 8);
  WriteFile("cg/t.png", png);
  EXPECT_EQ(Load("cg\\t"), 0);
  EXPECT_EQ(LayerPicture().bgra, LibpngBgra(png).bgra);
}

TEST_F(ImageLoadingTest, PackedImagesDecodeByTheirStoredType) {
  // A JPEG stored as a JPEG under a PNG name; a compressed PNG entry.
  const Bytes jpeg = ColourJpeg(16, 8, 2, 2);
  const Bytes png = RandomPng(12, 7, tools::PNG_RGBA, 8);
  tools::PackDescription pack;
  // The stored type decides, so JPEG bytes under a .png name decode as a JPEG. The second entry is
  // compressed and has no stored type, and decodes as a PNG.
  pack.entries.push_back({"cg\\photo.png", jpeg, false, FILE_TYPE_JPG, true, {}});
  pack.entries.push_back({"cg\\sprite.png", png, true, std::nullopt, true, {}});
  ASSERT_TRUE(tools::WritePack(pack, folder_.path() + "/data.vpf"));
  ASSERT_EQ(BuildPackIndex(), 0);
  // Mixed case finds the entry stored as "cg\\photo.png".
  ASSERT_EQ(Load("CG\\Photo"), 0);
  EXPECT_EQ(LayerPicture().bgra, LibjpegBgra(jpeg).bgra);
  ASSERT_EQ(Load("cg\\sprite"), 0);
  EXPECT_EQ(LayerPicture().bgra, LibpngBgra(png).bgra);
  // An RGBA PNG sets hasAlpha to 1.
  EXPECT_EQ(layer_->hasAlpha, 1);
  EXPECT_TRUE(ReportedCodes().empty());
}

}  // namespace
}  // namespace vt
