// VCG pictures through the loader, on files our writer makes: raw and
// compressed pixels with one, two and four running workers and every split
// of the pixel bytes between the two parts; the header's limits and the
// checks of a damaged file, each of which keeps the layer's picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/system_facts.h"
#include "images/vcg_decoder.h"
#include "pixels/worker_pool.h"
#include "tests/layers/image_file_fixture.h"
#include "tools/image_writer.h"
#include "tools/vcg_writer.h"

namespace vt {
namespace {

using test::Bytes;
using test::ReportedCodes;
using tools::VcgDamage;

// Fixture for VCG loads; WriteAndLoad, Pixels, Boxes and the known-picture helpers come from
// ImageFileTest, and layer_ is the layer the loader fills.
class VcgTest : public test::ImageFileTest {
 protected:
  // Runs that many worker threads (the engine's reset stops them).
  static void UseWorkers(int32_t count) {
    // A zero return from the restart is success; the count check that follows confirms that
    // exactly the requested number of threads is running before the load.
    ASSERT_EQ(RestartWorkerThreads(count), 0);
    ASSERT_EQ(RunningWorkerCount(), count);
  }
};

// Builds a writer description from the shared test pattern; withAlpha false gives an opaque
// pattern, and splitAt and damage keep their defaults, so the writer chooses the split and writes
// a sound file.
tools::VcgDescription Picture(int32_t width, int32_t height, bool compressed, bool withAlpha = true) {
  tools::VcgDescription d;
  d.width = width;
  d.height = height;
  d.bgra = tools::TestPatternBgra(width, height, withAlpha, 5);
  d.compressed = compressed;
  return d;
}

// For 3x2 the pattern has 24 bytes, so the split runs through 25 values: 0 leaves part 1 empty, 24
// leaves part 2 empty, and odd values fall inside a pixel. Every one must give the same bytes on
// 1, 2 and 4 workers.
TEST_F(VcgTest, EverySplitDecodesAlikeOnAnyWorkerCount) {
  tools::VcgDescription d = Picture(3, 2, true);
  // The loader is expected to return the pattern after AfterTransparentFill has run on it, not the
  // raw bytes the writer was given.
  const Bytes expected = test::AfterTransparentFill(d.bgra);
  for (uint8_t workers : {1, 2, 4}) {
    UseWorkers(workers);
    for (size_t split = 0; split <= d.bgra.size(); ++split) {
      d.splitAt = split;
      ASSERT_EQ(WriteAndLoad("cg/t.vcg", tools::WriteVcg(d)), 0) << "split " << split << " workers " << int{workers};
      EXPECT_EQ(layer_->width, 3);
      EXPECT_EQ(layer_->height, 2);
      EXPECT_EQ(Pixels(), expected) << "split " << split << " workers " << int{workers};
    }
    // Raw pixels, and an opaque picture that still has per-pixel alpha.
    ASSERT_EQ(WriteAndLoad("cg/raw.vcg", tools::WriteVcg(Picture(3, 2, false))), 0);
    EXPECT_EQ(Pixels(), expected);
    // hasAlpha is cleared first, so the check below shows that the loader sets it to 1 even for a
    // picture in which every pixel is opaque.
    layer_->hasAlpha = 0;
    const tools::VcgDescription opaque = Picture(37, 11, true, false);
    ASSERT_EQ(WriteAndLoad("cg/opaque.vcg", tools::WriteVcg(opaque)), 0);
    // An opaque pattern comes back byte for byte, so no pixel of it was taken for transparent;
    // 37x11 gives odd widths and heights.
    EXPECT_EQ(Pixels(), opaque.bgra);
    EXPECT_EQ(layer_->hasAlpha, 1);
  }
  // None of the loads above, on any worker count, may report an error code or show a box.
  EXPECT_TRUE(ReportedCodes().empty());
  EXPECT_TRUE(Boxes().empty());
}

// Each case must return -1, report exactly the listed codes, show at most the listed box, and
// leave the picture put in place beforehand untouched.
TEST_F(VcgTest, DamagedFilesFailAndKeepThePicture) {
  const auto damaged = [](VcgDamage damage, bool compressed = true) {
    tools::VcgDescription d = Picture(20, 9, compressed);
    d.damage = damage;
    return tools::WriteVcg(d);
  };
  // A valid 2x2 raw picture whose header claims another size, so only the size check can reject
  // it. A zero or negative side is reported with the same code as an oversized one, and no box is
  // shown.
  const auto sized = [](int32_t width, int32_t height) {
    tools::VcgDescription d = Picture(2, 2, false);
    d.headerWidth = width;
    d.headerHeight = height;
    return tools::WriteVcg(d);
  };
  // A sound 20x9 compressed file; the cut cases take a prefix of it (55 bytes, or all but the last
  // byte).
  const Bytes sound = tools::WriteVcg(Picture(20, 9, true));
  const std::string check = "File Check Error.";
  const struct {
    std::string what;
    Bytes file;
    std::vector<int32_t> codes;
    std::string box;
  } cases[] = {
      {"empty", {}, {}, check},
      {"header cut", Bytes(sound.begin(), sound.begin() + 55), {}, check},
      {"compression 2", damaged(VcgDamage::COMPRESSION_2), {}, check},
      {"parts do not add up", damaged(VcgDamage::PARTS_DO_NOT_ADD_UP), {}, check},
      {"part past the end", damaged(VcgDamage::PART_PAST_END), {}, check},
      {"raw pixels short", damaged(VcgDamage::RAW_SHORT, false), {}, check},
      {"file cut in part 2", Bytes(sound.begin(), sound.end() - 1), {}, check},
      {"8193 wide", sized(8193, 1), {ERROR_IMAGE_TOO_LARGE}, ""},
      {"8193 tall", sized(1, 8193), {ERROR_IMAGE_TOO_LARGE}, ""},
      {"no width", sized(0, 5), {ERROR_IMAGE_TOO_LARGE}, ""},
      {"negative height", sized(5, -1), {ERROR_IMAGE_TOO_LARGE}, ""},
      {"damaged part 1", damaged(VcgDamage::DAMAGED_PART1), {}, "Uncompress Status Error 1."},
      {"damaged part 2", damaged(VcgDamage::DAMAGED_PART2), {}, "Uncompress Status Error 2."},
      {"part 2 short", damaged(VcgDamage::TRUNCATED_PART2), {}, "Uncompress Status Error 2."},
  };
  // Every case runs on one worker and on two, so the checks are tested both when the parts inflate
  // in turn and when they inflate at once.
  for (uint8_t workers : {1, 2}) {
    UseWorkers(workers);
    for (const auto& c : cases) {
      const std::string what = c.what + " with " + std::to_string(workers) + " workers";
      // Error codes, recorded platform calls and the layer are reset for each case, so each
      // comparison sees only the effects of this load.
      ResetErrorReporter();
      plat::ClearRecorded();
      PutKnownPicture();
      EXPECT_EQ(WriteAndLoad("cg/t.vcg", c.file), -1) << what;
      EXPECT_EQ(ReportedCodes(), c.codes) << what;
      EXPECT_EQ(Boxes(), c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box}) << what;
      ExpectKnownPicture(what);
    }
  }
}

TEST_F(VcgTest, BothPartsDamagedShowTheFirst) {
  // Part 1 fails first whether the parts inflate one after the other or at
  // once.
  tools::VcgDescription d = Picture(16, 16, true);
  d.damage = VcgDamage::DAMAGED_PART1;
  Bytes file = tools::WriteVcg(d);
  // XOR with 0x55 changes the final byte, so part 2 fails as well as part 1; only the box for part
  // 1 may appear, on either worker count.
  file[file.size() - 1] ^= 0x55;  // part 2's check sum
  for (uint8_t workers : {1, 2}) {
    UseWorkers(workers);
    plat::ClearRecorded();
    EXPECT_EQ(WriteAndLoad("cg/t.vcg", file), -1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Uncompress Status Error 1."}) << int{workers};
  }
}

TEST_F(VcgTest, WrongMagicIsShownAndTheFileStillLoads) {
  tools::VcgDescription d = Picture(5, 4, true);
  d.damage = VcgDamage::BAD_MAGIC;
  // A wrong magic shows the check box, but the load still returns 0 and gives the full picture.
  EXPECT_EQ(WriteAndLoad("cg/t.vcg", tools::WriteVcg(d)), 0);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"File Check Error."});
  EXPECT_EQ(Pixels(), test::AfterTransparentFill(d.bgra));
  // A wrong magic on a file that fails a check too shows the box once.
  d.damage = VcgDamage::BAD_MAGIC;
  Bytes file = tools::WriteVcg(d);
  // Cut to 60 bytes, the file fails a length check as well; the box list must hold a single entry,
  // not one for the magic plus one for the failure.
  file.resize(60);
  plat::ClearRecorded();
  EXPECT_EQ(WriteAndLoad("cg/t.vcg", file), -1);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"File Check Error."});
}

TEST_F(VcgTest, LargestPictureLoads) {
  tools::VcgDescription d;
  d.width = IMAGE_MAX_SIDE;
  d.height = IMAGE_MAX_SIDE;
  d.bgra.assign(size_t{4} * IMAGE_MAX_SIDE * IMAGE_MAX_SIDE, 0);
  // Index 3 is the alpha byte of the first pixel, and the step of 4 * 4099 bytes makes every
  // 4099th pixel opaque; all other pixels stay fully transparent.
  for (size_t i = 3; i < d.bgra.size(); i += 4 * 4099) d.bgra[i] = 255;
  d.level = 1;
  UseWorkers(2);
  ASSERT_EQ(WriteAndLoad("cg/big.vcg", tools::WriteVcg(d)), 0);
  ASSERT_EQ(layer_->width, IMAGE_MAX_SIDE);
  ASSERT_EQ(layer_->height, IMAGE_MAX_SIDE);
  // Compared in place: the picture is 256 MiB.
  for (size_t i = 0; i < d.bgra.size(); i += 4)
    if (d.bgra[i + 3] == 0) std::memcpy(&d.bgra[i], &TRANSPARENT_PIXEL_COLOR, 4);
  // d.bgra has been rewritten into the expected form, with each zero-alpha pixel replaced by
  // TRANSPARENT_PIXEL_COLOR, so a single memcmp checks the whole layer without making a second
  // buffer.
  EXPECT_EQ(std::memcmp(layer_->pixels, d.bgra.data(), d.bgra.size()), 0);
}

}  // namespace
}  // namespace vt
