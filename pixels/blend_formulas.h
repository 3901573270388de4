// Per-byte results of the blend modes, by formula. The lookup tables are
// filled from these and the scalar kernels compute the arithmetic modes with
// them directly; the modes that divide (divide, colour dodge and burn, soft
// and vivid light) are read from the tables in the kernels.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pixels/blend.h"

namespace vt::blend {

inline int Div255(int x) { return x / 255; }  // x >= 0 everywhere it is used
inline int Clamp255(int x) { return std::clamp(x, 0, 255); }

inline int Multiply(int s, int d) { return Div255(s * d); }
inline int Divide(int s, int d) {
  if (d == 0) return s == 0 ? 0 : 255;
  return std::min(255, 255 * s / d);
}
inline int Screen(int s, int d) { return s + d - Div255(s * d); }
inline int Exclusion(int s, int d) { return s + d - 2 * Div255(s * d); }
inline int Overlay(int s, int d) {
  if (d < 128) return Div255(2 * s * d);
  if (d == 128) return s;
  return 2 * d - 257 + Div255(s * (512 - 2 * d));
}
inline int HardLight(int s, int d) { return Overlay(d, s); }
inline int ColorDodge(int s, int d) { return std::min(255, 256 * d / (256 - s)); }
inline int ColorBurn(int s, int d) { return std::max(0, 255 - 256 * (255 - d) / (s + 1)); }
inline int SoftLight(int s, int d) {
  // The root and the subtraction in double; only the result is truncated.
  const double root = std::sqrt(static_cast<double>(256 - d));
  int t;
  int k;
  if (s < 128) {
    t = static_cast<int>(16384.0 - root);
    k = 15;
  } else if (d <= 32) {
    t = static_cast<int>(16384.0 - (768 - 8 * d) * root);
    k = 15;
  } else {
    t = static_cast<int>(16384.0 - root);
    k = 16;
  }
  return Clamp255(d + (((s - 128) * t) >> k));
}
inline int VividLight(int s, int d) {
  if (s == 0) return 0;
  if (s < 128) return std::max(0, (510 * s - 255 * (255 - d)) / (2 * s));
  if (s < 255) return std::min(255, 255 * d / (510 - 2 * s));
  return 255;
}
inline int LinearLight(int s, int d) { return Clamp255(2 * s + d - 256); }
inline int PinLight(int s, int d) { return s < 128 ? std::min(d, 2 * s) : std::max(d, 2 * s - 255); }

// T(s, d) of any mode by formula.
inline int Formula(int mode, int s, int d) {
  switch (mode) {
    case BLEND_NORMAL:
      return s;
    case BLEND_ADD:
      return std::min(s + d, 255);
    case BLEND_SUBTRACT:
      return std::max(s - d, 0);
    case BLEND_MULTIPLY:
      return Multiply(s, d);
    case BLEND_DIVIDE:
      return Divide(s, d);
    case BLEND_SCREEN:
      return Screen(s, d);
    case BLEND_LIGHTEN:
      return std::max(s, d);
    case BLEND_DARKEN:
      return std::min(s, d);
    case BLEND_DIFFERENCE:
      return s > d ? s - d : d - s;
    case BLEND_EXCLUSION:
      return Exclusion(s, d);
    case BLEND_OVERLAY:
      return Overlay(s, d);
    case BLEND_COLOR_DODGE:
      return ColorDodge(s, d);
    case BLEND_COLOR_BURN:
      return ColorBurn(s, d);
    case BLEND_LINEAR_BURN:
      return std::max(0, s + d - 255);
    case BLEND_HARD_LIGHT:
      return HardLight(s, d);
    case BLEND_SOFT_LIGHT:
      return SoftLight(s, d);
    case BLEND_VIVID_LIGHT:
      return VividLight(s, d);
    case BLEND_LINEAR_LIGHT:
      return LinearLight(s, d);
    case BLEND_PIN_LIGHT:
      return PinLight(s, d);
    default:
      return d;
  }
}

// Modes whose kernels read the lookup table instead of computing.
constexpr bool UsesTable(int mode) {
  return mode == BLEND_DIVIDE || mode == BLEND_COLOR_DODGE || mode == BLEND_COLOR_BURN || mode == BLEND_SOFT_LIGHT ||
         mode == BLEND_VIVID_LIGHT;
}

}  // namespace vt::blend
