// The older set (level 1): blocks of 8 bytes from the start of the span, no
// alignment head, and the scalar form for the bytes after the last block.
// Written as plain loops; only the results of the set matter.
#include "layers/pixel_ops_internal.h"
#include "layers/pixel_tables.h"

namespace vt::pixops {

void OlderBlendOpacity(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count) {
  const SpanSplit sp = SplitBlocks(count);
  size_t i = 0;
  if (opacity == 128) {
    for (; i < sp.body; ++i) dst[i] = static_cast<uint8_t>((dst[i] >> 1) + (layer[i] >> 1));
  } else {
    for (; i < sp.body; ++i) dst[i] = static_cast<uint8_t>((layer[i] * opacity + dst[i] * (256 - opacity)) >> 8);
  }
  for (; i < count; ++i) dst[i] = Lerp(dst[i], layer[i], opacity);
}

// Blocks: (d (256 - A) + s (A + 1)) >> 8 on all four bytes; the last odd
// pixel: d + floor((s - d)(A + 1) / 256) on B, G, R.
void OlderBlendAlpha(uint8_t* dst, const uint8_t* layer, int32_t, size_t count) {
  const SpanSplit sp = SplitBlocks(count);
  for (size_t p = 0; p < sp.body; p += 4) {
    const int a = layer[p + 3];
    for (int c = 0; c < 4; ++c)
      dst[p + c] = static_cast<uint8_t>((dst[p + c] * (256 - a) + layer[p + c] * (a + 1)) >> 8);
  }
  for (size_t p = sp.body; p + 4 <= count; p += 4) {
    const int w = layer[p + 3] + 1;
    for (int c = 0; c < 3; ++c) dst[p + c] = Lerp(dst[p + c], layer[p + c], w);
  }
}

// f = floor(a A / 256). Blocks: (d (256 - f) + s (f + 1)) >> 8 on all four
// bytes; the last odd pixel: floor(d (256 - f) / 256) + floor(s (f + 1) / 256)
// on B, G, R.
void OlderBlendAlphaOpacity(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count) {
  const SpanSplit sp = SplitBlocks(count);
  for (size_t p = 0; p < sp.body; p += 4) {
    const int f = Floor256(opacity * layer[p + 3]);
    for (int c = 0; c < 4; ++c)
      dst[p + c] = static_cast<uint8_t>((dst[p + c] * (256 - f) + layer[p + c] * (f + 1)) >> 8);
  }
  for (size_t p = sp.body; p + 4 <= count; p += 4) {
    const int f = Floor256(opacity * layer[p + 3]);
    for (int c = 0; c < 3; ++c)
      dst[p + c] = static_cast<uint8_t>(Floor256(dst[p + c] * (256 - f)) + Floor256(layer[p + c] * (f + 1)));
  }
}

// Per pixel, the ramp weight of the mask's blue byte; weights of 1 or less
// leave the pixel alone. Progress and softness are already in the ramp.
void OlderBlendRule(uint8_t* dst, const uint8_t* layer, const uint8_t* mask, int32_t, int32_t, size_t count) {
  for (size_t p = 0; p + 4 <= count; p += 4) {
    const int w = RuleRampTable[mask[p]];
    if (w <= 1) continue;
    for (int c = 0; c < 3; ++c) dst[p + c] = LerpDown(dst[p + c], layer[p + c], w);
  }
}

void OlderCrossfade(uint8_t* out, const uint8_t* first, const uint8_t* second, int32_t position, size_t count) {
  const SpanSplit sp = SplitBlocks(count);
  size_t i = 0;
  if (position == 128) {
    for (; i < sp.body; ++i) out[i] = static_cast<uint8_t>((first[i] >> 1) + (second[i] >> 1));
  } else {
    for (; i < sp.body; ++i) out[i] = static_cast<uint8_t>((second[i] * position + first[i] * (256 - position)) >> 8);
  }
  for (; i < count; ++i) out[i] = Lerp(first[i], second[i], position);
}

// Every pixel: d + floor((min(s + d, 255) - d)(A + 1) / 256) on B, G, R.
void OlderAddSaturateAlpha(uint8_t* dst, const uint8_t* layer, int32_t, size_t count) {
  for (size_t p = 0; p + 4 <= count; p += 4) {
    const int w = layer[p + 3] + 1;
    for (int c = 0; c < 3; ++c) {
      const int d = dst[p + c];
      dst[p + c] = static_cast<uint8_t>(d + Floor256((Min(layer[p + c] + d, 255) - d) * w));
    }
  }
}

// Every pixel, f = floor(a (A + 1) / 256): d + floor((min(s + d, 255) - d) f / 256)
// on B, G, R.
void OlderAddSaturateAlphaOpacity(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count) {
  for (size_t p = 0; p + 4 <= count; p += 4) {
    const int f = Floor256(opacity * (layer[p + 3] + 1));
    for (int c = 0; c < 3; ++c) {
      const int d = dst[p + c];
      dst[p + c] = static_cast<uint8_t>(d + Floor256((Min(layer[p + c] + d, 255) - d) * f));
    }
  }
}

// The floor of the mean of the 2x2 block, per channel.
void OlderDownsample2x2(uint8_t* dst, const uint8_t* src, size_t srcRowPixels, size_t dstPixels) {
  const uint8_t* below = src + 4 * srcRowPixels;
  for (size_t i = 0; i < dstPixels; ++i) {
    for (int c = 0; c < 4; ++c) {
      const int sum = src[8 * i + c] + src[8 * i + 4 + c] + below[8 * i + c] + below[8 * i + 4 + c];
      dst[4 * i + c] = static_cast<uint8_t>(sum >> 2);
    }
  }
}

}  // namespace vt::pixops
