/*
 * Tests the blend modes at three depths. The per-byte formulas and lookup tables are checked
 * against the reference helpers. The row kernels of every level the processor supports are checked
 * against that same reference. The saturation step of the colour filter is checked too. The suite
 * resets the engine, installs the pixel operations and builds the blend tables once. Each test
 * then clears the blend state and RuleRampTable, the ramp the mask kernels take their weights
 * from, indexed by mask byte. Kernel entries are picked as 2 * mode plus one at full opacity and
 * compared byte for byte with the reference. Tests that change the installed pixel operations or
 * engine settings restore them before they end.
 */
#include "pixels/blend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/engine_settings.h"
#include "pixels/blend_formulas.h"
#include "pixels/blend_kernels.h"
#include "pixels/pixel_ops.h"
#include "pixels/pixel_tables.h"
#include "shell/engine_reset.h"
#include "tests/support/blend_reference.h"

namespace vt {
namespace {

using test::BuildRamp;
using test::CachedT;
using test::RefAlpha;
using test::RefMask;
using test::RefPlain;
using test::RefT;

// The four kernel tables a test can call. KindName labels failures with them.
enum class Kind { PLAIN, ALPHA, MASK, MASK_ALPHA };
const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::PLAIN:
      return "plain";
    case Kind::ALPHA:
      return "alpha";
    case Kind::MASK:
      return "mask";
    case Kind::MASK_ALPHA:
      return "mask-alpha";
  }
  return "";
}

// The mask reference takes no opacity, since mask kernels weigh by the ramp. The flag is true only
// for mask-alpha.
void RunRef(Kind kind, int mode, uint8_t* dst, const uint8_t* src, const uint8_t* mask, int a, size_t bytes) {
  switch (kind) {
    case Kind::PLAIN:
      return RefPlain(mode, dst, src, a, bytes);
    case Kind::ALPHA:
      return RefAlpha(mode, dst, src, a, bytes);
    case Kind::MASK:
      return RefMask(mode, false, dst, src, mask, bytes);
    case Kind::MASK_ALPHA:
      return RefMask(mode, true, dst, src, mask, bytes);
  }
}

// Calls the entry of a kernel table the blend jobs would choose.
void RunKernel(const BlendKernelTables& k, Kind kind, int mode, uint8_t* dst, const uint8_t* src, const uint8_t* mask,
               int a, size_t bytes) {
  // a runs from 0 to 256, so a >> 8 is 1 only at full opacity. For example, mode 5 at a = 256 uses
  // entry 11, and at a = 255 entry 10. Mask calls pass 256, 256 as their two extra arguments.
  // Mask-alpha always uses the even entry.
  const int index = 2 * mode + (a >> 8);
  switch (kind) {
    case Kind::PLAIN:
      return k.plain[index](dst, src, a, bytes);
    case Kind::ALPHA:
      return k.alpha[index](dst, src, a, bytes);
    case Kind::MASK:
      return k.mask[index](dst, src, mask, 256, 256, bytes);
    case Kind::MASK_ALPHA:
      return k.maskAlpha[2 * mode](dst, src, mask, 256, 256, bytes);
  }
}

const char* LevelName(blend::KernelLevel level) {
  switch (level) {
    case blend::KernelLevel::SCALAR:
      return "scalar";
    case blend::KernelLevel::SSE2:
      return "sse2";
    case blend::KernelLevel::AVX2:
      return "avx2";
  }
  return "";
}

// Only the levels KernelLevelSupported reports are listed, so a processor without AVX2 skips that
// level. Tables built in this order line up with this vector by index.
std::vector<blend::KernelLevel> Levels() {
  std::vector<blend::KernelLevel> levels;
  for (auto level : {blend::KernelLevel::SCALAR, blend::KernelLevel::SSE2, blend::KernelLevel::AVX2}) {
    if (blend::KernelLevelSupported(level)) levels.push_back(level);
  }
  return levels;
}

// These are both ends, values just below the middle and below full, and 256, the only value that
// picks the odd full-opacity entry.
constexpr int OPACITIES[] = {0, 1, 127, 128, 255, 256};

class BlendTest : public testing::Test {
 protected:
  // The tables are built once for the whole suite. Each test's SetUp clears only blend state and
  // the ramp.
  static void SetUpTestSuite() {
    ResetEngine();
    InstallPixelOps();
    BuildBlendTables();
  }
  static void TearDownTestSuite() { ResetEngine(); }
  void SetUp() override {
    // Every ramp weight starts at zero. A test that needs weights sets them itself.
    ResetBlendState();
    std::memset(RuleRampTable, 0, sizeof RuleRampTable);
  }
};

// ---- Tables ----

TEST_F(BlendTest, EveryModeMatchesItsFormulaForEveryBytePair) {
  // This fills the lookup tables before the loop reads them directly below.
  EnsureBlendModeTables();
  for (int mode = 0; mode < BLEND_MODE_COUNT; ++mode) {
    int wrong = 0;
    for (int s = 0; s < 256; ++s) {
      for (int d = 0; d < 256; ++d) {
        const int want = RefT(mode, s, d);
        ASSERT_GE(want, 0);
        ASSERT_LE(want, 255);
        wrong += BlendByte(mode, s, d) != want;
        // Modes from 3 up that UsesTable reports also keep a 256 x 256 table indexed [s][d]. That
        // table must give the same byte as the reference.
        if (mode >= 3 && blend::UsesTable(mode)) wrong += g_blendLookup.Of(mode)[s][d] != want;
      }
    }
    EXPECT_EQ(wrong, 0) << "mode " << mode;
  }
  // Indexes 0..510 cover the sum of two bytes. For example, add[300] is 255 and sub[300] is 45.
  for (int i = 0; i < 511; ++i) {
    EXPECT_EQ(g_blendLookup.add[i], std::min(i, 255));
    EXPECT_EQ(g_blendLookup.sub[i], std::max(i - 255, 0));
  }
}

// These are fixed points of single modes. Subtract gives 200, 50 -> 150 and clamps 50, 200 to 0.
// Divide gives 255 for s = 1, d = 0 but 0 when both are 0.
TEST_F(BlendTest, KnownResults) {
  struct Case {
    int mode, s, d, want;
  } cases[] = {
      {BLEND_OVERLAY, 0, 255, 253},    {BLEND_OVERLAY, 255, 129, 255},     {BLEND_SOFT_LIGHT, 0, 255, 191},
      {BLEND_SOFT_LIGHT, 255, 0, 15},  {BLEND_DIVIDE, 1, 0, 255},          {BLEND_DIVIDE, 0, 0, 0},
      {BLEND_SUBTRACT, 200, 50, 150},  {BLEND_SUBTRACT, 50, 200, 0},       {BLEND_COLOR_DODGE, 255, 1, 255},
      {BLEND_COLOR_BURN, 0, 254, 0},   {BLEND_MULTIPLY, 255, 255, 255},    {BLEND_SCREEN, 0, 77, 77},
      {BLEND_LINEAR_LIGHT, 0, 255, 0}, {BLEND_LINEAR_LIGHT, 255, 10, 255}, {BLEND_PIN_LIGHT, 127, 255, 254},
      {BLEND_PIN_LIGHT, 128, 0, 1},    {BLEND_EXCLUSION, 255, 255, 0},     {BLEND_HARD_LIGHT, 128, 77, 77},
  };
  for (const auto& c : cases) EXPECT_EQ(BlendByte(c.mode, c.s, c.d), c.want) << c.mode << " " << c.s << " " << c.d;
  for (int x = 0; x < 256; ++x) {
    // Soft light with s = 128 leaves d unchanged. Vivid light with s = 0 or s = 255 always gives
    // that same value.
    EXPECT_EQ(BlendByte(BLEND_SOFT_LIGHT, 128, x), x);
    EXPECT_EQ(BlendByte(BLEND_VIVID_LIGHT, 0, x), 0);
    EXPECT_EQ(BlendByte(BLEND_VIVID_LIGHT, 255, x), 255);
    if (x > 0) {
      EXPECT_EQ(BlendByte(BLEND_DIVIDE, x, 0), 255);
    }
  }
}

TEST_F(BlendTest, DivisionTable) {
  // Each entry is 256 * k / n and row 0 is all zero. The largest entry, [1][255] = 65280, does not
  // fit in a byte.
  for (int k = 0; k < 256; ++k) EXPECT_EQ(DivisionTable[0][k], 0);
  for (int n = 1; n < 256; ++n) {
    for (int k = 0; k < 256; ++k) ASSERT_EQ(DivisionTable[n][k], 256 * k / n);
  }
  EXPECT_EQ(DivisionTable[1][255], 65280);
}

// ---- Kernels ----

struct Rows {
  std::vector<uint8_t> src, dst, mask;
};

// Every production kernel of every level against the reference over all
// 256 x 256 byte pairs (in each colour channel), at every tested opacity.
TEST_F(BlendTest, KernelsMatchReferenceOverAllBytePairs) {
  constexpr size_t PIXELS = 65536;
  std::mt19937 rng(7);
  Rows base;
  base.src.resize(4 * PIXELS);
  base.dst.resize(4 * PIXELS);
  base.mask.resize(4 * PIXELS);
  for (size_t p = 0; p < PIXELS; ++p) {
    for (int c = 0; c < 4; ++c) {
      // Channel c of pixel p sees the pair (p >> 8, p) rotated by c, so each
      // channel goes through every pair; alpha bytes cover 0..255 too.
      const size_t q = (p + c * 4099) % PIXELS;
      base.src[4 * p + c] = static_cast<uint8_t>(q >> 8);
      base.dst[4 * p + c] = static_cast<uint8_t>(q);
    }
    // Only the first two mask bytes of each pixel are random; the other two stay zero.
    base.mask[4 * p] = static_cast<uint8_t>(rng());
    base.mask[4 * p + 1] = static_cast<uint8_t>(rng());
  }
  // rng() % 297 - 40 gives weights from -40 to 256. Entries 0, 1 and 2 are then fixed to 256, 1
  // and 2, so full weight and the two smallest positive weights always occur.
  for (int i = 0; i < 256; ++i) RuleRampTable[i] = static_cast<int32_t>(rng() % 297) - 40;
  RuleRampTable[0] = 256;
  RuleRampTable[1] = 1;
  RuleRampTable[2] = 2;

  std::vector<BlendKernelTables> tables;
  for (auto level : Levels()) {
    tables.emplace_back();
    blend::FillCommonKernels(&tables.back(), level);
  }
  // levels and tables are built in the same order, so index l names the level of tables[l].
  const auto levels = Levels();
  for (int mode = 0; mode < BLEND_MODE_COUNT; ++mode) {
    for (Kind kind : {Kind::PLAIN, Kind::ALPHA, Kind::MASK, Kind::MASK_ALPHA}) {
      for (int a : OPACITIES) {
        // Mask kernels take the weight from the ramp, not the opacity.
        if (kind == Kind::MASK && a != 256 && a != 0) continue;
        if (kind == Kind::MASK_ALPHA && a != 0) continue;
        std::vector<uint8_t> want = base.dst;
        RunRef(kind, mode, want.data(), base.src.data(), base.mask.data(), a, want.size());
        for (size_t l = 0; l < tables.size(); ++l) {
          std::vector<uint8_t> got = base.dst;
          RunKernel(tables[l], kind, mode, got.data(), base.src.data(), base.mask.data(), a, got.size());
          size_t first = 0;
          while (first < got.size() && got[first] == want[first]) ++first;
          ASSERT_EQ(first, got.size()) << LevelName(levels[l]) << " mode " << mode << " " << KindName(kind)
                                       << " opacity " << a << " byte " << first << " s " << int(base.src[first])
                                       << " d " << int(base.dst[first]) << " got " << int(got[first]) << " want "
                                       << int(want[first]);
        }
      }
    }
  }
}

// The modes that read a table fill it at their first row, not at start-up.
// Each kernel entry runs in a fresh process (the fill is once per process):
// there the table is still empty after the start-up fill, and the entry's
// first row gives the formula's bytes.
TEST_F(BlendTest, TableModesFillTheirTablesAtTheirFirstRow) {
  // The threadsafe style runs each death test in a newly started child process. There the lazily
  // filled table is still empty.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  constexpr int TABLE_MODES[] = {BLEND_DIVIDE, BLEND_COLOR_DODGE, BLEND_COLOR_BURN, BLEND_SOFT_LIGHT,
                                 BLEND_VIVID_LIGHT};
  constexpr size_t PIXELS = 256;
  Rows rows;
  rows.src.resize(4 * PIXELS);
  rows.dst.resize(4 * PIXELS);
  rows.mask.assign(4 * PIXELS, 0);
  for (size_t i = 0; i < rows.src.size(); ++i) {
    rows.src[i] = static_cast<uint8_t>(i * 7);
    rows.dst[i] = static_cast<uint8_t>(i * 13 + 5);
  }
  struct Entry {
    Kind kind;
    int opacity;
  };
  constexpr Entry ENTRIES[] = {{Kind::PLAIN, 128}, {Kind::PLAIN, 256}, {Kind::ALPHA, 128},
                               {Kind::ALPHA, 256}, {Kind::MASK, 256},  {Kind::MASK_ALPHA, 0}};
  int n = 0;
  for (auto level : Levels()) {
    BlendKernelTables tables;
    blend::FillCommonKernels(&tables, level);
    for (const Entry& e : ENTRIES) {
      // The five table modes are handed out in turn and n carries on across levels. With six
      // entries, the first level uses modes 0..4 then 0 again, and the next level starts at index
      // 6 % 5 = 1.
      const int mode = TABLE_MODES[n++ % 5];
      // The child exits with 2 if the table is already filled and with 1 if the kernel's first row
      // differs from the reference. The ramp is set to 256 throughout so that mask kernels blend
      // fully.
      EXPECT_EXIT(
          {
            const uint8_t* table = &g_blendLookup.Of(mode)[0][0];
            if (std::any_of(table, table + 65536, [](uint8_t b) { return b != 0; })) std::_Exit(2);
            for (int32_t& w : RuleRampTable) w = 256;
            std::vector<uint8_t> want = rows.dst;
            RunRef(e.kind, mode, want.data(), rows.src.data(), rows.mask.data(), e.opacity, want.size());
            std::vector<uint8_t> got = rows.dst;
            RunKernel(tables, e.kind, mode, got.data(), rows.src.data(), rows.mask.data(), e.opacity, got.size());
            std::_Exit(got == want ? 0 : 1);
          },
          testing::ExitedWithCode(0), "")
          << LevelName(level) << " mode " << mode << " " << KindName(e.kind) << " opacity " << e.opacity;
    }
  }
}

// Short rows of every width, at both pixel parities of the start address,
// with guard bytes that must stay untouched.
TEST_F(BlendTest, KernelsMatchReferenceOnShortRows) {
  std::mt19937 rng(11);
  // The buffer holds 64 guard bytes on each side plus one spare pixel, so an offset of 4 stays
  // inside it. For example, width 3 gives 128 + 12 + 4 = 144 bytes. The whole buffer is compared,
  // so a stray write into a guard fails.
  constexpr size_t GUARD = 64;
  const auto levels = Levels();
  std::vector<BlendKernelTables> tables(levels.size());
  for (size_t l = 0; l < levels.size(); ++l) blend::FillCommonKernels(&tables[l], levels[l]);
  const int ramps[][3] = {{128, 256, 256}, {100, 64, 256}, {200, 17, 128}, {0, 256, 256}};
  for (const auto& ramp : ramps) {
    BuildRamp(ramp[0], ramp[1], ramp[2]);
    for (int mode = 0; mode < BLEND_MODE_COUNT; ++mode) {
      for (Kind kind : {Kind::PLAIN, Kind::ALPHA, Kind::MASK, Kind::MASK_ALPHA}) {
        // Plain and alpha kernels do not read the ramp, so they run only with the first ramp.
        if (kind != Kind::MASK && kind != Kind::MASK_ALPHA && &ramp != &ramps[0]) continue;
        for (int a : OPACITIES) {
          if (kind == Kind::MASK && a != 256 && a != 0) continue;
          if (kind == Kind::MASK_ALPHA && a != 0) continue;
          // Widths 0 to 67 pixels include the empty row and every remainder of 4, 8 and 16 pixels.
          for (size_t width = 0; width <= 67; ++width) {
            for (size_t offset : {0, 4}) {
              const size_t total = 2 * GUARD + 4 * width + 4;
              std::vector<uint8_t> src(total), dst(total), mask(total);
              for (auto* v : {&src, &dst, &mask}) {
                for (auto& b : *v) b = static_cast<uint8_t>(rng());
              }
              // Some pixels fully opaque or transparent.
              for (size_t p = GUARD; p + 4 <= total - GUARD; p += 4) {
                // About a quarter of the pixels inside the row get alpha 255 or 0, so these
                // extreme values occur often.
                if (rng() % 4 == 0) src[p + 3] = rng() % 2 ? 255 : 0;
              }
              const size_t start = GUARD + offset;
              std::vector<uint8_t> want = dst;
              RunRef(kind, mode, want.data() + start, src.data() + start, mask.data() + start, a, 4 * width);
              for (size_t l = 0; l < tables.size(); ++l) {
                std::vector<uint8_t> got = dst;
                RunKernel(tables[l], kind, mode, got.data() + start, src.data() + start, mask.data() + start, a,
                          4 * width);
                ASSERT_EQ(got, want) << LevelName(levels[l]) << " mode " << mode << " " << KindName(kind) << " opacity "
                                     << a << " width " << width << " offset " << offset;
              }
            }
          }
        }
      }
    }
  }
}

TEST_F(BlendTest, PlainKernelsWorkOnBytesAndAlphaKernelsOnWholePixels) {
  // A plain row of 7 bytes blends all 7; an alpha or mask row of 7 bytes
  // blends one pixel and leaves the last three bytes.
  RuleRampTable[200] = 256;
  // Only pixel 0 lies within the 7-byte row. Its mask byte 200 has ramp weight 256, so it blends
  // fully.
  uint8_t src[8] = {200, 200, 200, 255, 200, 200, 200, 255};
  uint8_t mask[8] = {200, 0, 0, 0, 200, 0, 0, 0};
  for (auto level : Levels()) {
    BlendKernelTables k;
    blend::FillCommonKernels(&k, level);
    uint8_t dst[8] = {10, 10, 10, 10, 10, 10, 10, 10};
    // All 7 bytes take max(10, src), alpha byte 3 included. Only byte 7 keeps its 10.
    k.plain[2 * BLEND_LIGHTEN + 1](dst, src, 256, 7);
    EXPECT_EQ(std::vector<uint8_t>(dst, dst + 8), (std::vector<uint8_t>{200, 200, 200, 255, 200, 200, 200, 10}));
    std::memset(dst, 10, 8);
    // 7 bytes make one whole pixel (7 / 4 = 1). That pixel's alpha byte keeps its 10.
    k.alpha[2 * BLEND_LIGHTEN + 1](dst, src, 256, 7);
    EXPECT_EQ(std::vector<uint8_t>(dst, dst + 8), (std::vector<uint8_t>{200, 200, 200, 10, 10, 10, 10, 10}));
    std::memset(dst, 10, 8);
    // The mask kernel also blends only the one whole pixel.
    k.mask[2 * BLEND_LIGHTEN](dst, src, mask, 0, 0, 7);
    EXPECT_EQ(std::vector<uint8_t>(dst, dst + 8), (std::vector<uint8_t>{200, 200, 200, 10, 10, 10, 10, 10}));
  }
}

TEST_F(BlendTest, KernelEdgeCases) {
  // These calls use the installed tables, not ones built for a level.
  const BlendKernelTables& k = g_blendKernels;
  // Difference at opacity 128 with T - d = -3 moves by -1; multiply by -2.
  {
    uint8_t dst[4] = {6, 6, 6, 6};
    const uint8_t src[4] = {3, 3, 3, 3};  // |3 - 6| = 3: T - d = -3
    // Half of -3 gives -1 here, not the -2 that flooring -3 * 128 / 256 would give. Multiply's -4
    // halves exactly.
    k.plain[2 * BLEND_DIFFERENCE](dst, src, 128, 4);
    EXPECT_EQ(dst[0], 5);
    uint8_t dst2[4] = {6, 6, 6, 6};
    const uint8_t src2[4] = {127, 127, 127, 127};  // floor(127 * 6 / 255) = 2: T - d = -4 -> -2
    k.plain[2 * BLEND_MULTIPLY](dst2, src2, 128, 4);
    EXPECT_EQ(dst2[0], 4);
  }
  // The full-opacity plain kernel rewrites the alpha byte; alpha and mask
  // kernels leave it.
  {
    const uint8_t src[4] = {255, 255, 255, 255};
    uint8_t dst[4] = {255, 255, 255, 255};
    // 255 - 255 = 0 in all four bytes, including the alpha byte.
    k.plain[2 * BLEND_SUBTRACT + 1](dst, src, 256, 4);
    EXPECT_EQ(dst[3], 0);
    uint8_t dst2[4] = {255, 255, 255, 255};
    k.alpha[2 * BLEND_SUBTRACT + 1](dst2, src, 256, 4);
    EXPECT_EQ(std::vector<uint8_t>(dst2, dst2 + 4), (std::vector<uint8_t>{0, 0, 0, 255}));
  }
  // Weights of 1 or less leave the pixel.
  {
    BuildRamp(0, 100, 256);  // very negative weights
    RuleRampTable[9] = 1;
    const uint8_t src[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    const uint8_t mask[8] = {9, 9, 9, 9, 50, 50, 50, 50};
    uint8_t dst[8] = {90, 91, 92, 93, 94, 95, 96, 97};
    // Mask byte 9 maps to weight 1 and mask byte 50 to a negative weight from this ramp. Both
    // passes leave all 8 bytes as they were.
    k.mask[2 * BLEND_MULTIPLY](dst, src, mask, 0, 100, 8);
    k.maskAlpha[2 * BLEND_MULTIPLY](dst, src, mask, 0, 100, 8);
    EXPECT_EQ(std::vector<uint8_t>(dst, dst + 8), (std::vector<uint8_t>{90, 91, 92, 93, 94, 95, 96, 97}));
  }
}

// The entries that span operations serve give the installed slot's bytes,
// whichever set is installed.
TEST_F(BlendTest, SpanOperationEntriesGiveTheSlotsBytes) {
  // Each entry pairs a kernel entry with the pixel-op slot that must give the same bytes. The
  // lambdas ignore the mask or opacity where the slot takes none.
  struct Entry {
    Kind kind;
    int mode;
    int opacity;
    std::function<void(uint8_t*, const uint8_t*, const uint8_t*, int, size_t)> slot;
  };
  const std::vector<Entry> entries = {
      {Kind::PLAIN, 0, 256, [](auto d, auto s, auto, int, size_t n) { g_pixelOps.CopyBytes(d, s, n); }},
      {Kind::PLAIN, 0, 100, [](auto d, auto s, auto, int a, size_t n) { g_pixelOps.BlendOpacity(d, s, a, n); }},
      {Kind::PLAIN, 0, 128, [](auto d, auto s, auto, int a, size_t n) { g_pixelOps.BlendOpacity(d, s, a, n); }},
      {Kind::ALPHA, 0, 256, [](auto d, auto s, auto, int a, size_t n) { g_pixelOps.BlendAlpha(d, s, a, n); }},
      {Kind::ALPHA, 0, 77, [](auto d, auto s, auto, int a, size_t n) { g_pixelOps.BlendAlphaOpacity(d, s, a, n); }},
      {Kind::MASK, 0, 256, [](auto d, auto s, auto m, int, size_t n) { g_pixelOps.BlendRule(d, s, m, 256, 256, n); }},
      {Kind::PLAIN, 1, 256, [](auto d, auto s, auto, int, size_t n) { g_pixelOps.AddSaturate(d, s, n); }},
      {Kind::PLAIN, 1, 9, [](auto d, auto s, auto, int a, size_t n) { g_pixelOps.AddSaturateOpacity(d, s, a, n); }},
      {Kind::ALPHA, 1, 256, [](auto d, auto s, auto, int a, size_t n) { g_pixelOps.AddSaturateAlpha(d, s, a, n); }},
      {Kind::ALPHA, 1, 200,
       [](auto d, auto s, auto, int a, size_t n) { g_pixelOps.AddSaturateAlphaOpacity(d, s, a, n); }},
      {Kind::PLAIN, 2, 256, [](auto d, auto s, auto, int, size_t n) { g_pixelOps.SubtractSaturate(d, s, n); }},
      {Kind::PLAIN, 3, 256, [](auto d, auto s, auto, int, size_t n) { g_pixelOps.Multiply(d, s, n); }},
      {Kind::PLAIN, 5, 256, [](auto d, auto s, auto, int, size_t n) { g_pixelOps.Screen(d, s, n); }},
      {Kind::PLAIN, 5, 50, [](auto d, auto s, auto, int a, size_t n) { g_pixelOps.ScreenOpacity(d, s, a, n); }},
      {Kind::PLAIN, 6, 256, [](auto d, auto s, auto, int, size_t n) { g_pixelOps.Lighten(d, s, n); }},
      {Kind::PLAIN, 7, 256, [](auto d, auto s, auto, int, size_t n) { g_pixelOps.Darken(d, s, n); }},
      {Kind::PLAIN, 13, 256, [](auto d, auto s, auto, int, size_t n) { g_pixelOps.LinearBurn(d, s, n); }},
      {Kind::PLAIN, 17, 256, [](auto d, auto s, auto, int, size_t n) { g_pixelOps.LinearLight(d, s, n); }},
  };
  std::mt19937 rng(5);
  BuildRamp(90, 40, 256);
  for (int variant = 0; variant < 3; ++variant) {
    // The variants are level 1, level 3, and level 3 with AVX2. The AVX2 variant is skipped when
    // HasAvx2PixelOps reports no support.
    const int level = variant == 0 ? 1 : 3;
    const bool avx2 = variant == 2;
    if (avx2 && !HasAvx2PixelOps()) continue;
    // Only the pixel-op set is swapped. g_blendKernels is not rebuilt, yet its entries must match
    // whichever set is installed.
    g_pixelOps = PixelOpsOfLevel(level, avx2);
    for (const auto& e : entries) {
      for (size_t width : {0, 1, 2, 3, 17, 64}) {
        for (size_t offset : {0, 4}) {
          // 66 pixels hold the widest row of 64 pixels plus the 4-byte offset: 4 + 256 = 260 <=
          // 264.
          alignas(32) uint8_t src[4 * 66], dst[4 * 66], mask[4 * 66];
          for (auto* b : {src, dst, mask}) {
            for (size_t i = 0; i < sizeof src; ++i) b[i] = static_cast<uint8_t>(rng());
          }
          uint8_t want[sizeof dst];
          std::memcpy(want, dst, sizeof dst);
          e.slot(want + offset, src + offset, mask + offset, e.opacity, 4 * width);
          RunKernel(g_blendKernels, e.kind, e.mode, dst + offset, src + offset, mask + offset, e.opacity, 4 * width);
          // The whole buffers are compared, so bytes outside the span must also be left alone.
          ASSERT_EQ(0, std::memcmp(dst, want, sizeof dst))
              << "level " << level << (avx2 ? " avx2" : "") << " mode " << e.mode << " " << KindName(e.kind)
              << " opacity " << e.opacity << " width " << width << " offset " << offset;
        }
      }
    }
  }
  // This reinstalls the pixel operations the settings choose, after the swaps above.
  InstallPixelOps();
}

// ---- Colour filter ----

void RefSaturation(int v, uint8_t* p) {
  // Below 128, each channel moves toward the integer mean m by (128 - v) / 128, so v = 0 reaches m
  // exactly. From 128 up, it moves away by f / 128 with f = v - 128. While checking the channels
  // in order, f is reduced so that none leaves 0..255.
  const int m = (p[0] + p[1] + p[2]) / 3;
  if (v < 128) {
    for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(p[c] + (((m - p[c]) * (128 - v)) >> 7));
    return;
  }
  int f = v - 128;
  for (int c = 0; c < 3; ++c) {
    const int moved = p[c] + (((p[c] - m) * f) >> 7);
    // The largest f that keeps this channel at 255 or less, truncated. For example, p = 250 and m
    // = 129 give trunc(5 * 128 / 121) = 5.
    if (moved > 255) f = std::min(f, static_cast<int>(std::trunc((255.0 - p[c]) * 128 / (p[c] - m))));
    if (moved < 0) f = std::min(f, static_cast<int>(std::trunc(-128.0 * p[c] / (p[c] - m))));
  }
  for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(p[c] + (((p[c] - m) * f) >> 7));
}

TEST_F(BlendTest, KernelsFollowTheSettingsWithThePixelOperations) {
  if (!HasSsePixelOps() || !blend::KernelLevelSupported(blend::KernelLevel::SSE2)) GTEST_SKIP() << "no SSE2";
  // The widest vector level the processor runs.
  const blend::KernelLevel vector = HasAvx2PixelOps() ? blend::KernelLevel::AVX2 : blend::KernelLevel::SSE2;
  struct Case {
    int32_t sse, sse2;
    int32_t pixelLevel;
    blend::KernelLevel blendLevel;
  };
  // Settings that force the older set give the scalar blend kernels and no
  // AVX2 bodies anywhere; otherwise AVX2 wherever the processor runs it, in
  // both tables.
  const Case cases[] = {{1, 1, 3, vector}, {0, 1, 3, vector}, {0, 0, 1, blend::KernelLevel::SCALAR}};
  for (const Case& c : cases) {
    g_engineSettings.sseKernels = c.sse;
    g_engineSettings.sse2Kernels = c.sse2;
    // The pixel operations are installed before the blend tables are built, the same order as the
    // suite setup.
    InstallPixelOps();
    BuildBlendTables();
    const bool avx2 = c.blendLevel == blend::KernelLevel::AVX2;
    EXPECT_EQ(g_pixelOpLevel, c.pixelLevel);
    EXPECT_EQ(g_avx2Kernels != 0, avx2);
    EXPECT_EQ(g_pixelOps.BlendAlpha, PixelOpsOfLevel(c.pixelLevel, avx2).BlendAlpha);
    EXPECT_EQ(blend::InstalledKernelLevel(), c.blendLevel) << LevelName(c.blendLevel);
    BlendKernelTables want;
    blend::FillKernelTables(&want, c.blendLevel);
    // memcmp over the whole struct compares every function pointer in both tables.
    EXPECT_EQ(std::memcmp(&want, &g_blendKernels, sizeof want), 0) << LevelName(c.blendLevel);
  }
  // This restores the default settings and rebuilds both sets, so later tests see the defaults.
  ResetEngineSettings();
  InstallPixelOps();
  BuildBlendTables();
}

TEST_F(BlendTest, SaturationFilter) {
  std::mt19937 rng(3);
  // The 3 trailing bytes make no whole pixel. The reference leaves them, so the full comparison
  // shows the filter does too.
  std::vector<uint8_t> pixels(4 * 4096 + 3);
  for (auto& b : pixels) b = static_cast<uint8_t>(rng());
  for (int v : {0, 1, 64, 127, 128, 129, 200, 255, 256}) {
    // AdjustSaturationFilter reads its level from this global.
    g_saturationFilterLevel = v;
    std::vector<uint8_t> got = pixels;
    AdjustSaturationFilter(got.data(), got.size());
    std::vector<uint8_t> want = pixels;
    for (size_t p = 0; p + 4 <= want.size(); p += 4) {
      RefSaturation(v, want.data() + p);
      // Alpha never changes; no channel leaves the range (wrapping would
      // show as a large jump away from the mean).
      ASSERT_EQ(got[p + 3], pixels[p + 3]);
    }
    ASSERT_EQ(got, want) << "saturation " << v;
    // Level 128 means f = 0, so every byte stays the same.
    if (v == 128) {
      EXPECT_EQ(got, pixels);
    }
    // Level 0 moves every channel onto the mean, so each pixel turns grey.
    if (v == 0) {
      for (size_t p = 0; p + 4 <= got.size(); p += 4) {
        EXPECT_EQ(got[p], got[p + 1]);
        EXPECT_EQ(got[p], got[p + 2]);
      }
    }
  }
  // The most saturated filter keeps every channel in range and the hue: a
  // channel above the mean never ends below it.
  g_saturationFilterLevel = 256;
  uint8_t px[4] = {250, 10, 128, 77};
  // Here m = 388 / 3 = 129, and f drops from 128 to 5 because of channel 0. The result is {254, 5,
  // 127}, with the alpha byte left at 77.
  AdjustSaturationFilter(px, 4);
  EXPECT_EQ(px[3], 77);
  EXPECT_GE(px[0], 250);
  EXPECT_LE(px[1], 10);
}

}  // namespace
}  // namespace vt
