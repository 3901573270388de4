// Windows bitmaps through the loader, on files our writer makes: every
// depth at widths 1 to 5 (the row padding), colour tables with colours-used
// 0 and n, and the refusals of damaged or unsupported files, each of which
// keeps the layer's picture.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "images/bmp_decoder.h"
#include "tests/layers/image_file_fixture.h"
#include "tools/bmp_writer.h"

namespace vt {
namespace {

using test::Bytes;
using test::ReportedCodes;

class BmpTest : public test::ImageFileTest {};

// A bitmap of random content: indices below 2^depth, or BGRA bytes.
tools::BmpDescription RandomBmp(int depth, int32_t width, int32_t height, uint32_t coloursUsed, uint32_t seed) {
  std::mt19937 random(seed);
  tools::BmpDescription d;
  d.width = width;
  d.height = height;
  d.depth = depth;
  d.coloursUsed = coloursUsed;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (depth <= 8) {
    const uint32_t entries = coloursUsed != 0 ? coloursUsed : 1u << depth;
    // The reserved byte of each entry is set too: it is OR-ed into opaque.
    for (uint32_t k = 0; k < entries; ++k) d.colourTable.push_back(random() & 0x7FFFFFFF);
    for (size_t i = 0; i < count; ++i) d.pixels.push_back(static_cast<uint8_t>(random() % (1u << depth)));
  } else {
    for (size_t i = 0; i < count * 4; ++i) d.pixels.push_back(static_cast<uint8_t>(random()));
  }
  return d;
}

// The picture the bitmap holds, as the loader leaves it.
Bytes Expected(const tools::BmpDescription& d) {
  Bytes out;
  const size_t count = static_cast<size_t>(d.width) * static_cast<size_t>(d.height);
  for (size_t i = 0; i < count; ++i) {
    if (d.depth <= 8) {
      const uint8_t k = d.pixels[i];
      uint32_t entry = 0xFF000000;
      if (k < d.colourTable.size()) entry |= d.colourTable[k];
      out.insert(out.end(), {static_cast<uint8_t>(entry), static_cast<uint8_t>(entry >> 8),
                             static_cast<uint8_t>(entry >> 16), 255});
    } else {
      out.insert(out.end(), {d.pixels[4 * i], d.pixels[4 * i + 1], d.pixels[4 * i + 2],
                             d.depth == 32 ? d.pixels[4 * i + 3] : uint8_t{255}});
    }
  }
  return test::AfterTransparentFill(out);
}

TEST_F(BmpTest, EveryDepthAndRowPadding) {
  uint32_t seed = 1;
  for (int depth : {1, 4, 8, 24, 32}) {
    // Colours-used 0 takes the whole table; n takes n entries and the rest
    // stay opaque black.
    const std::vector<uint32_t> used =
        depth <= 8 ? std::vector<uint32_t>{0, depth == 1 ? 1u : 3u} : std::vector<uint32_t>{0};
    for (uint32_t n : used) {
      for (int32_t width = 1; width <= 5; ++width) {
        for (int32_t height : {1, 3}) {
          const tools::BmpDescription d = RandomBmp(depth, width, height, n, seed++);
          const std::string what = std::to_string(depth) + " bits " + std::to_string(width) + "x" +
                                   std::to_string(height) + " colours " + std::to_string(n);
          layer_->hasAlpha = 7;
          ASSERT_EQ(WriteAndLoad("cg/t.bmp", tools::WriteBmp(d)), 0) << what;
          EXPECT_EQ(layer_->width, width) << what;
          EXPECT_EQ(layer_->height, height) << what;
          EXPECT_EQ(Pixels(), Expected(d)) << what;
          EXPECT_EQ(layer_->hasAlpha, depth == 32 ? 1 : 0) << what;
        }
      }
    }
  }
  EXPECT_TRUE(ReportedCodes().empty());
}

TEST_F(BmpTest, ThirtyTwoBitsWithoutAlphaAreTransparent) {
  tools::BmpDescription d = RandomBmp(32, 3, 2, 0, 9);
  for (size_t i = 3; i < d.pixels.size(); i += 4) d.pixels[i] = 0;
  ASSERT_EQ(WriteAndLoad("cg/t.bmp", tools::WriteBmp(d)), 0);
  Bytes transparent;
  for (int i = 0; i < 6; ++i) transparent.insert(transparent.end(), {0x80, 0x80, 0x80, 0});
  EXPECT_EQ(Pixels(), transparent);
  EXPECT_EQ(layer_->hasAlpha, 1);
}

TEST_F(BmpTest, OddFilesThatDecode) {
  // A 1-bit bitmap is read as stored whatever its compression says; more
  // colours used than the table has are limited to the table; the colour
  // table is always read at byte 54.
  tools::BmpDescription oneBit = RandomBmp(1, 5, 2, 0, 3);
  oneBit.compression = 1;
  tools::BmpDescription tooMany = RandomBmp(4, 4, 2, 0, 4);
  tooMany.coloursUsed = 1000;
  for (int k = 0; k < 200; ++k) tooMany.colourTable.push_back(0x00FFFFFF);  // file bytes past the table
  const struct {
    std::string what;
    tools::BmpDescription d;
  } cases[] = {{"1 bit compressed", oneBit}, {"colours used above 16", tooMany}};
  for (const auto& c : cases) {
    ASSERT_EQ(WriteAndLoad("cg/t.bmp", tools::WriteBmp(c.d)), 0) << c.what;
    tools::BmpDescription table = c.d;
    table.colourTable.resize(std::min<size_t>(table.colourTable.size(), size_t{1} << c.d.depth));
    EXPECT_EQ(Pixels(), Expected(table)) << c.what;
  }
  EXPECT_TRUE(ReportedCodes().empty());
}

TEST_F(BmpTest, RefusedFilesKeepThePicture) {
  const auto with = [](int depth, auto change) {
    tools::BmpDescription d = RandomBmp(depth, 3, 3, 0, 11);
    change(d);
    return tools::WriteBmp(d);
  };
  const Bytes sound = with(24, [](tools::BmpDescription&) {});
  Bytes noMagic = sound;
  noMagic[1] = 'X';
  Bytes pastEnd = sound;
  WriteLe32(&pastEnd[10], static_cast<uint32_t>(sound.size()));
  const struct {
    std::string what;
    Bytes file;
    int32_t code;
  } cases[] = {
      {"empty", {}, ERROR_BMP_MAGIC},
      {"no BM", noMagic, ERROR_BMP_MAGIC},
      {"headers cut", Bytes(sound.begin(), sound.begin() + 40), ERROR_BMP_LAYOUT},
      {"rows cut", Bytes(sound.begin(), sound.end() - 1), ERROR_BMP_LAYOUT},
      {"data offset 10", with(24, [](auto& d) { d.dataOffset = 10; }), ERROR_BMP_LAYOUT},
      {"data offset past the end", pastEnd, ERROR_BMP_LAYOUT},
      {"colour table past the end",
       with(8,
            [](auto& d) {
              d.colourTable.resize(3);
              d.dataOffset = 54;
              d.pixels.assign(9, 0);
            }),
       ERROR_BMP_LAYOUT},
      {"16 bits", with(24, [](auto& d) { d.depth = 16; }), ERROR_BMP_FORMAT},
      {"run-length 8 bits", with(8, [](auto& d) { d.compression = 1; }), ERROR_BMP_FORMAT},
      {"run-length 4 bits", with(4, [](auto& d) { d.compression = 2; }), ERROR_BMP_FORMAT},
      {"width 0", with(24, [](auto& d) { d.width = 0; }), ERROR_IMAGE_TOO_LARGE},
      {"width negative", with(24, [](auto& d) { d.width = -3; }), ERROR_IMAGE_TOO_LARGE},
      {"height 0", with(24, [](auto& d) { d.height = 0; }), ERROR_IMAGE_TOO_LARGE},
      {"width 8193",
       with(24,
            [](auto& d) {
              d.width = 8193;
              d.height = 0;
            }),
       ERROR_IMAGE_TOO_LARGE},
      {"top down", with(24, [](auto& d) { d.topDown = true; }), ERROR_BMP_TOP_DOWN},
  };
  for (const auto& c : cases) {
    ResetErrorReporter();
    PutKnownPicture();
    EXPECT_EQ(WriteAndLoad("cg/t.bmp", c.file), -1) << c.what;
    EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{c.code}) << c.what;
    EXPECT_NE(g_quitRequested.load(), 0) << c.what;
    ExpectKnownPicture(c.what);
  }
  // Height 8193 is refused before the rows are looked for.
  tools::BmpDescription tall = RandomBmp(24, 1, 1, 0, 2);
  Bytes file = tools::WriteBmp(tall);
  file[22] = 0x01;
  file[23] = 0x20;  // 8193
  ResetErrorReporter();
  EXPECT_EQ(WriteAndLoad("cg/t.bmp", file), -1);
  EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{ERROR_IMAGE_TOO_LARGE});
}

}  // namespace
}  // namespace vt
