#include "pixels/blend.h"

#include <cstring>
#include <mutex>
#include <utility>

#include "pixels/blend_formulas.h"
#include "pixels/blend_kernels.h"
#include "pixels/pixel_tables.h"

namespace vt {

BlendKernelTables g_blendKernels;
BlendLookupTables g_blendLookup;
int32_t g_saturationFilterLevel = 128;

uint8_t BlendByte(int blendMode, int s, int d) { return static_cast<uint8_t>(blend::Formula(blendMode, s, d)); }

namespace {

// One mode's table with its formula chosen at compile time: a call per byte
// would cost several milliseconds. Only the modes whose kernels read their
// table fill it (a quarter millisecond a table); the others compute and
// leave theirs empty.
template <int M>
void FillModeTable() {
  if constexpr (blend::UsesTable(M)) {
    for (int s = 0; s < 256; ++s) {
      for (int d = 0; d < 256; ++d) g_blendLookup.mode[M - 3][s][d] = static_cast<uint8_t>(blend::Formula(M, s, d));
    }
  }
}

template <int... I>
void FillModeTables(std::integer_sequence<int, I...>) {
  (FillModeTable<I + 3>(), ...);
}

}  // namespace

void BuildBlendTables() {
  blend::FillKernelTables(&g_blendKernels, blend::InstalledKernelLevel());

  for (int i = 0; i < 511; ++i) {
    g_blendLookup.add[i] = static_cast<uint8_t>(i < 255 ? i : 255);
    g_blendLookup.sub[i] = static_cast<uint8_t>(i > 255 ? i - 255 : 0);
  }
}

void EnsureBlendModeTables() {
  // The tables hold constants: filled once, they stay right through every
  // reset.
  static std::once_flag filled;
  std::call_once(filled, [] { FillModeTables(std::make_integer_sequence<int, BLEND_MODE_COUNT - 3>()); });
}

void ResetBlendState() { g_saturationFilterLevel = 128; }

void AdjustSaturationFilter(uint8_t* pixels, size_t bytes) {
  const int v = std::clamp(g_saturationFilterLevel, 0, 256);
  for (size_t i = 0; i + 4 <= bytes; i += 4) {
    uint8_t* p = pixels + i;
    const int m = (p[0] + p[1] + p[2]) / 3;
    if (v < 128) {
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(p[c] + (((m - p[c]) * (128 - v)) >> 7));
      continue;
    }
    // Lower the factor until no channel leaves 0..255; the channels are
    // checked in order, each against the factor left by the ones before.
    int f = v - 128;
    for (int c = 0; c < 3; ++c) {
      const int x = p[c];
      const int moved = x + (((x - m) * f) >> 7);
      if (moved > 255) f = std::min(f, (255 - x) * 128 / (x - m));
      if (moved < 0) f = std::min(f, -128 * x / (x - m));
    }
    for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(p[c] + (((p[c] - m) * f) >> 7));
  }
}

}  // namespace vt
