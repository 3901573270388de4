// Blend modes of layers: the per-byte result of every mode, the lookup
// tables (add and subtract built at start-up, the modes that divide at their
// first use), and the four tables of row kernels that the blend jobs call one
// row at a time.
//
// Pixels are BGRA bytes. s is the layer byte, d the destination byte.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

enum BlendMode : uint8_t {
  BLEND_NORMAL = 0,
  BLEND_ADD = 1,
  BLEND_SUBTRACT = 2,
  BLEND_MULTIPLY = 3,
  BLEND_DIVIDE = 4,
  BLEND_SCREEN = 5,
  BLEND_LIGHTEN = 6,
  BLEND_DARKEN = 7,
  BLEND_DIFFERENCE = 8,
  BLEND_EXCLUSION = 9,
  BLEND_OVERLAY = 10,
  BLEND_COLOR_DODGE = 11,
  BLEND_COLOR_BURN = 12,
  BLEND_LINEAR_BURN = 13,
  BLEND_HARD_LIGHT = 14,
  BLEND_SOFT_LIGHT = 15,
  BLEND_VIVID_LIGHT = 16,
  BLEND_LINEAR_LIGHT = 17,
  BLEND_PIN_LIGHT = 18,
};

constexpr int BLEND_MODE_COUNT = 19;
// Two kernels per mode: index 2 * mode + (opacity >> 8); the odd ones are the
// full-opacity kernels.
constexpr int BLEND_KERNEL_COUNT = 2 * BLEND_MODE_COUNT;

// Plain and alpha kernels: destination row, layer row, opacity 0..256, bytes.
using BlendRowKernel = void (*)(uint8_t* dst, const uint8_t* src, int32_t opacity, size_t bytes);
// Mask kernels: destination row, layer row, mask row (same size as the layer
// row), progress, softness, bytes. The weight of a pixel is
// RuleRampTable[first byte of its mask pixel] (pixels/pixel_tables.h).
using BlendMaskRowKernel = void (*)(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int32_t progress,
                                    int32_t softness, size_t bytes);

struct BlendKernelTables {
  BlendRowKernel plain[BLEND_KERNEL_COUNT];
  BlendRowKernel alpha[BLEND_KERNEL_COUNT];
  BlendMaskRowKernel mask[BLEND_KERNEL_COUNT];
  BlendMaskRowKernel maskAlpha[BLEND_KERNEL_COUNT];  // even indexes only
};

// The per-byte results as tables: a 256 x 256 table per mode 3..18 indexed
// [s][d], filled by EnsureBlendModeTables for the modes whose kernels read
// it (blend::UsesTable; the others stay zero), and the 511-entry tables of
// add (index s + d) and subtract (index s - d + 255).
struct BlendLookupTables {
  uint8_t add[511];
  uint8_t sub[511];
  uint8_t mode[BLEND_MODE_COUNT - 3][256][256];
  uint8_t pad[4];  // vector lookups read up to 3 bytes past an entry

  const uint8_t (&Of(int blendMode) const)[256][256] { return mode[blendMode - 3]; }
};

extern BlendKernelTables g_blendKernels;
extern BlendLookupTables g_blendLookup;
// Saturation (0..256, 128 neutral) that AdjustSaturationFilter applies.
extern int32_t g_saturationFilterLevel;

// Fills the kernel tables and the add and subtract tables. The pixel
// operation table must be installed (its slots serve some kernels, and its
// choice of level and width picks the kernels' level). Idempotent.
void BuildBlendTables();
// Fills the tables of the modes that read one (blend::UsesTable), once per
// process: the kernels of those modes call it before their row, so the
// third of a megabyte is computed and paged in only by a game that blends
// with such a mode, not at every start. Safe from any thread; after the
// first call it only checks.
void EnsureBlendModeTables();
// Start-up value of the blend state that changes at run time: the filter's
// saturation.
void ResetBlendState();

// T(s, d) of a mode, computed by formula (what the lookup tables hold).
uint8_t BlendByte(int blendMode, int s, int d);

// Changes the saturation of BGRA pixels by g_saturationFilterLevel; alpha is
// unchanged, a trailing partial pixel is not touched.
void AdjustSaturationFilter(uint8_t* pixels, size_t bytes);

}  // namespace vt
