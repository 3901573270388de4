// GIF pictures and the PSD refusal through the loader. GIF files come from
// our writer and, so that the reader is not checked only against our own
// encoder, from giflib's: the stored indices of every frame equal what was
// encoded, an interlaced file equals its plain twin, and frame 0 is drawn
// with its own colours and transparent index, clipped to the screen.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "images/gif_decoder.h"
#include "tests/layers/image_file_fixture.h"
#include "tools/gif_writer.h"

namespace vt {
namespace {

using test::Bytes;
using test::ReportedCodes;
using tools::GifBlock;
using tools::GifColourTable;

class GifTest : public test::ImageFileTest {
 protected:
  GifFrame* Frame(int i) const { return layer_->gifFrames != nullptr ? layer_->gifFrames[i] : nullptr; }
  int FrameCount() const {
    int n = 0;
    while (n < GIF_FRAME_TABLE_SIZE && Frame(n) != nullptr) ++n;
    return n;
  }
  Bytes Indices(int i) const {
    GifFrame* f = Frame(i);
    const uint8_t* at = GifFrameIndices(f);
    return Bytes(at, at + static_cast<size_t>(f->width) * static_cast<size_t>(f->height));
  }
};

GifColourTable RandomTable(size_t entries, uint32_t seed) {
  std::mt19937 random(seed);
  GifColourTable t;
  for (size_t i = 0; i < entries; ++i)
    t.push_back({static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), static_cast<uint8_t>(random())});
  return t;
}

Bytes RandomIndices(int32_t width, int32_t height, unsigned below, uint32_t seed, bool runs = false) {
  std::mt19937 random(seed);
  Bytes out;
  for (int32_t i = 0; i < width * height; ++i)
    out.push_back(static_cast<uint8_t>(runs ? (i / 7 + random() % 2) % below : random() % below));
  return out;
}

// giflib's encoder: one screen with a global table and the frames given.
struct GiflibFrame {
  int32_t left, top, width, height;
  Bytes indices;
  bool interlaced;
};
int AppendBytes(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + count);
  return count;
}
Bytes GiflibEncode(int32_t width, int32_t height, const GifColourTable& table, const std::vector<GiflibFrame>& frames) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendBytes, &error);
  EXPECT_NE(gif, nullptr);
  std::vector<GifColorType> colours;
  for (const auto& c : table) colours.push_back({c[0], c[1], c[2]});
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
  EGifSetGifVersion(gif, true);
  EXPECT_EQ(EGifPutScreenDesc(gif, width, height, 8, 0, map), GIF_OK);
  for (const GiflibFrame& f : frames) {
    EXPECT_EQ(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, nullptr), GIF_OK);
    std::vector<int32_t> order;
    if (f.interlaced) {
      const int32_t starts[4] = {0, 4, 2, 1};
      const int32_t steps[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int32_t y = starts[pass]; y < f.height; y += steps[pass]) order.push_back(y);
    } else {
      for (int32_t y = 0; y < f.height; ++y) order.push_back(y);
    }
    for (int32_t y : order) {
      Bytes row(f.indices.begin() + y * f.width, f.indices.begin() + (y + 1) * f.width);
      EXPECT_EQ(EGifPutLine(gif, row.data(), f.width), GIF_OK);
    }
  }
  EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  GifFreeMapObject(map);
  return out;
}

// giflib's decoder: the indices of frame i of a file.
struct ReadPosition {
  const Bytes* file;
  size_t at;
};
int ReadBytes(GifFileType* gif, GifByteType* out, int count) {
  auto* p = static_cast<ReadPosition*>(gif->UserData);
  const size_t n = std::min(static_cast<size_t>(count), p->file->size() - p->at);
  std::memcpy(out, p->file->data() + p->at, n);
  p->at += n;
  return static_cast<int>(n);
}
Bytes GiflibIndices(const Bytes& file, size_t frame) {
  ReadPosition position{&file, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&position, ReadBytes, &error);
  if (gif == nullptr) return {};
  Bytes out;
  if (DGifSlurp(gif) == GIF_OK && frame < static_cast<size_t>(gif->ImageCount)) {
    const SavedImage& image = gif->SavedImages[frame];
    out.assign(image.RasterBits, image.RasterBits + image.ImageDesc.Width * image.ImageDesc.Height);
  }
  DGifCloseFile(gif, &error);
  return out;
}

TEST_F(GifTest, FramesHoldWhatWasEncoded) {
  tools::GifDescription d;
  d.screenWidth = 40;
  d.screenHeight = 30;
  d.globalTable = RandomTable(256, 1);
  d.subBlockSize = 100;
  GifBlock first = tools::GifImage(2, 3, 30, 20, RandomIndices(30, 20, 256, 2));
  GifBlock local = tools::GifImage(0, 0, 17, 9, RandomIndices(17, 9, 8, 3, true));
  local.localTable = RandomTable(8, 4);
  GifBlock interlaced = tools::GifImage(5, 1, 11, 19, RandomIndices(11, 19, 256, 5));
  interlaced.interlaced = true;
  // Enough random indices to fill the code table many times over.
  GifBlock large = tools::GifImage(0, 0, 40, 30, RandomIndices(40, 30, 256, 6));
  GifBlock loops = tools::GifLoopCount(7);
  loops.subBlocks.push_back({9, 9, 9});  // a second data sub-block
  d.blocks = {tools::GifComment({"made by", " our writer"}),
              tools::GifGraphicControl(2, true, 12, 5),
              first,
              loops,
              tools::GifPlainText({"hello", "there"}),
              local,
              tools::GifGraphicControl(1, false, 40, 9),
              interlaced,
              large};
  const std::vector<const GifBlock*> images = {&first, &local, &interlaced, &large};
  for (bool deferred : {false, true}) {
    d.deferredClear = deferred;
    const Bytes file = tools::WriteGif(d);
    // giflib reads our file to the same indices (the plain frames).
    for (size_t i : {0, 1, 3}) EXPECT_EQ(GiflibIndices(file, i), images[i]->indices) << i << " " << deferred;
    ASSERT_EQ(WriteAndLoad("cg/t.gif", file), 0) << deferred;
    ASSERT_EQ(FrameCount(), 4);
    GifColourTable shared = d.globalTable;
    for (size_t i = 0; i < images.size(); ++i) {
      const GifBlock& b = *images[i];
      const std::string what = "frame " + std::to_string(i) + (deferred ? " deferred" : "");
      GifFrame* f = Frame(static_cast<int>(i));
      EXPECT_EQ(f->left, b.left) << what;
      EXPECT_EQ(f->top, b.top) << what;
      EXPECT_EQ(f->width, b.width) << what;
      EXPECT_EQ(f->height, b.height) << what;
      EXPECT_EQ(Indices(static_cast<int>(i)), b.indices) << what;
      // A local table overwrites the shared one's first entries for good.
      for (size_t k = 0; k < b.localTable.size(); ++k) shared[k] = b.localTable[k];
      EXPECT_EQ(Bytes(f->palette, f->palette + 768), Bytes(&shared[0][0], &shared[0][0] + 768)) << what;
    }
    // The extension values apply to the images that follow them.
    EXPECT_EQ(Frame(0)->disposal, 2);
    EXPECT_EQ(Frame(0)->transparent, 1);
    EXPECT_EQ(Frame(0)->delay, 12);
    EXPECT_EQ(Frame(0)->transparentIndex, 5);
    EXPECT_EQ(Frame(0)->loopCount, 1);
    EXPECT_EQ(Frame(1)->loopCount, 7);
    EXPECT_EQ(Frame(1)->transparent, 1);
    EXPECT_EQ(Frame(2)->disposal, 1);
    EXPECT_EQ(Frame(2)->transparent, 0);
    EXPECT_EQ(Frame(2)->delay, 40);
    EXPECT_EQ(Frame(3)->transparentIndex, 9);
  }
  // A later file with fewer frames replaces the table's frames.
  tools::GifDescription one;
  one.screenWidth = 2;
  one.screenHeight = 2;
  one.globalTable = RandomTable(4, 8);
  one.blocks = {tools::GifImage(0, 0, 2, 2, {0, 1, 2, 3})};
  ASSERT_EQ(WriteAndLoad("cg/one.gif", tools::WriteGif(one)), 0);
  EXPECT_EQ(FrameCount(), 1);
  EXPECT_TRUE(ReportedCodes().empty());
}

TEST_F(GifTest, GiflibFilesDecodeToTheirIndices) {
  const GifColourTable table = RandomTable(256, 21);
  const std::vector<GiflibFrame> frames = {
      {0, 0, 64, 48, RandomIndices(64, 48, 256, 22), false},
      {3, 4, 21, 13, RandomIndices(21, 13, 5, 23, true), true},
      {10, 0, 1, 1, {200}, false},
      {0, 0, 64, 48, RandomIndices(64, 48, 2, 24, true), false},
  };
  ASSERT_EQ(WriteAndLoad("cg/lib.gif", GiflibEncode(64, 48, table, frames)), 0);
  ASSERT_EQ(FrameCount(), 4);
  for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(Indices(static_cast<int>(i)), frames[i].indices) << i;
}

TEST_F(GifTest, InterlacedEqualsItsPlainTwin) {
  for (int32_t height : {1, 2, 5, 8, 9, 17}) {
    tools::GifDescription d;
    d.screenWidth = 13;
    d.screenHeight = height;
    d.globalTable = RandomTable(16, 30);
    d.blocks = {tools::GifImage(0, 0, 13, height, RandomIndices(13, height, 16, 31))};
    ASSERT_EQ(WriteAndLoad("cg/plain.gif", tools::WriteGif(d)), 0);
    const Bytes plain = Pixels();
    const Bytes plainIndices = Indices(0);
    d.blocks[0].interlaced = true;
    ASSERT_EQ(WriteAndLoad("cg/adam.gif", tools::WriteGif(d)), 0);
    EXPECT_EQ(Pixels(), plain) << height;
    EXPECT_EQ(Indices(0), plainIndices) << height;
  }
}

TEST_F(GifTest, FrameZeroIsDrawnClippedOverTransparency) {
  // Frame 0 at (2, 1), 4 x 3 but reaching past the 5 x 3 screen, with a
  // local table and transparent index 1; a later frame's own control is
  // opaque.
  tools::GifDescription d;
  d.screenWidth = 5;
  d.screenHeight = 3;
  d.globalTable = RandomTable(4, 40);
  GifBlock first = tools::GifImage(2, 1, 4, 3, {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 1, 1});
  first.localTable = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}};
  d.blocks = {tools::GifGraphicControl(0, true, 0, 1), first, tools::GifGraphicControl(0, false, 0, 0),
              tools::GifImage(0, 0, 1, 1, {0})};
  ASSERT_EQ(WriteAndLoad("cg/t.gif", tools::WriteGif(d)), 0);
  const Bytes clear = {0x80, 0x80, 0x80, 0};
  const auto colour = [&](int k) {
    return k == 1 ? clear : Bytes{first.localTable[k][2], first.localTable[k][1], first.localTable[k][0], 255};
  };
  Bytes expected;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      const Bytes p = x >= 2 && y >= 1 ? colour(first.indices[static_cast<size_t>((y - 1) * 4 + x - 2)]) : clear;
      expected.insert(expected.end(), p.begin(), p.end());
    }
  EXPECT_EQ(Pixels(), expected);
  // Frame 0 is transparent, the file's last control is not.
  EXPECT_EQ(layer_->hasAlpha, 1);

  // Without any transparency the flag stays 0; with only a later
  // transparent control it is 1.
  d.blocks = {first};
  ASSERT_EQ(WriteAndLoad("cg/opaque.gif", tools::WriteGif(d)), 0);
  EXPECT_EQ(layer_->hasAlpha, 0);
  d.blocks = {first, tools::GifGraphicControl(0, true, 0, 0)};
  ASSERT_EQ(WriteAndLoad("cg/late.gif", tools::WriteGif(d)), 0);
  EXPECT_EQ(layer_->hasAlpha, 1);
}

TEST_F(GifTest, FramesPastTheTableAreNotStored) {
  tools::GifDescription d;
  d.screenWidth = 1;
  d.screenHeight = 1;
  d.globalTable = RandomTable(4, 50);
  for (int i = 0; i <= GIF_FRAME_TABLE_SIZE; ++i)
    d.blocks.push_back(tools::GifImage(0, 0, 1, 1, {static_cast<uint8_t>(i % 4)}));
  ASSERT_EQ(WriteAndLoad("cg/many.gif", tools::WriteGif(d)), 0);
  EXPECT_EQ(FrameCount(), GIF_FRAME_TABLE_SIZE);
  EXPECT_EQ(Indices(GIF_FRAME_TABLE_SIZE - 1), Bytes{(GIF_FRAME_TABLE_SIZE - 1) % 4});
}

TEST_F(GifTest, BadFilesFailAndKeepThePicture) {
  tools::GifDescription sound;
  sound.screenWidth = 6;
  sound.screenHeight = 4;
  sound.globalTable = RandomTable(8, 60);
  sound.blocks = {tools::GifImage(0, 0, 6, 4, RandomIndices(6, 4, 8, 61))};
  const auto with = [&](auto change) {
    tools::GifDescription d = sound;
    change(d);
    return tools::WriteGif(d);
  };
  const Bytes whole = tools::WriteGif(sound);
  const struct {
    std::string what;
    Bytes file;
    std::vector<int32_t> codes;
  } cases[] = {
      {"empty", {}, {ERROR_GIF_DAMAGED}},
      {"no image", with([](auto& d) { d.blocks = {tools::GifComment({"x"})}; }), {ERROR_GIF_DAMAGED}},
      {"extension 0x02",
       with([](auto& d) {
         d.blocks.insert(d.blocks.begin(), tools::GifRaw({0x21, 0x02, 0}));
       }),
       {ERROR_GIF_DAMAGED}},
      {"unknown label", with([](auto& d) { d.blocks.push_back(tools::GifRaw({0x40})); }), {ERROR_GIF_DAMAGED}},
      {"no trailer", with([](auto& d) { d.trailer = false; }), {ERROR_GIF_DAMAGED}},
      {"cut in the data", Bytes(whole.begin(), whole.end() - 6), {ERROR_GIF_DAMAGED}},
      {"screen 8193 wide", with([](auto& d) { d.screenWidth = 8193; }), {ERROR_IMAGE_TOO_LARGE, ERROR_GIF_DAMAGED}},
      {"screen 0 tall", with([](auto& d) { d.screenHeight = 0; }), {ERROR_GIF_DAMAGED}},
  };
  ASSERT_EQ(WriteAndLoad("cg/good.gif", whole), 0);
  GifFrame* kept = Frame(0);
  for (const auto& c : cases) {
    ResetErrorReporter();
    PutKnownPicture();
    EXPECT_EQ(WriteAndLoad("cg/t.gif", c.file), -1) << c.what;
    EXPECT_EQ(ReportedCodes(), c.codes) << c.what;
    ExpectKnownPicture(c.what);
    EXPECT_EQ(Frame(0), kept) << c.what;
    EXPECT_EQ(FrameCount(), 1) << c.what;
  }
}

TEST_F(GifTest, BrokenCodesEndTheRowNotTheFile) {
  // A code size whose codes do not fit 12 bits, and data whose second code
  // names an entry not made yet: the rows stay index 0 where nothing was
  // decoded, and the file loads.
  tools::GifDescription d;
  d.screenWidth = 4;
  d.screenHeight = 2;
  d.globalTable = RandomTable(4, 70);
  d.trailer = false;
  Bytes file = tools::WriteGif(d);
  file.insert(file.end(), {0x2C, 0, 0, 0, 0, 4, 0, 2, 0, 0});  // a 4 x 2 image, no local table
  const Bytes header(file);
  // Code size 12: nothing decoded.
  file.insert(file.end(), {12, 2, 0xFF, 0xFF, 0, 0x3B});
  ASSERT_EQ(WriteAndLoad("cg/wide.gif", file), 0);
  EXPECT_EQ(Indices(0), Bytes(8, 0));
  // Code size 2 (3-bit codes): clear (4), 1, then 7 (no such entry), then 2.
  file = header;
  uint32_t bits = 4 | 1 << 3 | 7 << 6 | 2 << 9;
  file.insert(file.end(), {2, 2, static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), 0, 0x3B});
  ASSERT_EQ(WriteAndLoad("cg/broken.gif", file), 0);
  // Row 0 ends at the broken code; row 1 goes on with the next code.
  EXPECT_EQ(Indices(0), (Bytes{1, 0, 0, 0, 2, 0, 0, 0}));
}

TEST(LzwPrefix, WalkStopsOutsideTheTable) {
  std::vector<uint16_t> prefix(LZW_TABLE_SIZE, LZW_NO_PREFIX);
  const uint16_t clear = 256;
  prefix[300] = 290;
  prefix[290] = 65;
  EXPECT_EQ(WalkLzwPrefix(prefix.data(), 300, clear), 65);
  EXPECT_EQ(WalkLzwPrefix(prefix.data(), 65, clear), 65);
  // A link to no entry, a code past the table, and a loop all stop.
  prefix[301] = LZW_NO_PREFIX;
  EXPECT_EQ(WalkLzwPrefix(prefix.data(), 301, clear), LZW_NO_PREFIX);
  EXPECT_EQ(WalkLzwPrefix(prefix.data(), 5000, clear), 5000);
  prefix[400] = 401;
  prefix[401] = 400;
  const uint16_t reached = WalkLzwPrefix(prefix.data(), 400, clear);
  EXPECT_TRUE(reached == 400 || reached == 401);
}

TEST_F(GifTest, PsdIsRefusedAndThePictureKept) {
  for (const Bytes& file : {Bytes{}, Bytes{'8', 'B', 'P', 'S', 0, 1}}) {
    ResetErrorReporter();
    PutKnownPicture();
    EXPECT_EQ(WriteAndLoad("cg/t.psd", file), -1);
    EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{ERROR_PSD_REFUSED});
    EXPECT_NE(g_quitRequested.load(), 0);
    ExpectKnownPicture("psd");
  }
}

}  // namespace
}  // namespace vt
