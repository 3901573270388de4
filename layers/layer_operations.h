// Layer operations of the image operation command that change a picture's
// geometry or combine the pictures of several layers: rotation about the
// centre, drawing one layer over another, crossfade and rule transition
// into a further layer, keeping the pixels that differ or match, trimming
// to the opaque content and adding margins. Layers are the command's target
// and its second, third and fourth layers; a picture is a layer's BGRA
// buffer (layers/layer_image.h).
//
// Every operation reads its sources before it writes: a layer named as both
// a source and the destination (or two layers sharing a record) gives the
// result of two layers holding equal pictures. Blocks are clipped to every
// picture an operation reads. Each returns 0, or -1 after a report.
#pragma once
#include <cstddef>
#include <cstdint>

#include "layers/compositor.h"  // ClipBlock
#include "layers/layer_record.h"
#include "pixels/picture.h"

namespace vt {

struct ObjectNode;

// Rotation modes (the command's flag value + 10).
inline constexpr int32_t ROTATE_FILL_UNCOVERED = 11;  // rows outside the turned picture become transparent black
inline constexpr int32_t ROTATE_COVERED_ONLY = 12;    // only covered pixels are written

// Trim sides (bits of the command's value).
inline constexpr int32_t TRIM_TOP = 8;
inline constexpr int32_t TRIM_BOTTOM = 4;
inline constexpr int32_t TRIM_LEFT = 2;
inline constexpr int32_t TRIM_RIGHT = 1;

// A source picture of sw x sh placed with its top-left corner at (x, y) of
// a destination of dw x dh: the covered block, its source position and its
// size (width or rows 0 or less when the two do not meet).
ClipBlock ClipPlacement(int32_t dw, int32_t dh, int32_t sw, int32_t sh, int64_t x, int64_t y);

// The 16.16 steps of a rotation by t degrees (t in 0..359): cos and sin
// times 65536, truncated; 90, 180 and 270 exact.
void RotationSteps(int32_t t, int32_t* c, int32_t* s);
// Rotates the target's picture by angle degrees about (W / 2, H / 2); a
// destination pixel takes the source pixel its 16.16 mapping names (whole
// pixel = arithmetic shift). Into the second layer when n is at least 1
// (its buffer kept when its width and height equal the target's), else into
// the target. Negative angles are turned by 360; new buffers start cleared.
// Modes ROTATE_FILL_UNCOVERED and ROTATE_COVERED_ONLY; any other mode
// writes nothing. The rectangle is not used.
int32_t RotateLayer(ObjectNode* target, ObjectNode* second, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    int32_t angle, int32_t n, int32_t mode);
// The rotation of one picture into a destination of the same size (the
// production path; dst and src must not overlap).
void RotatePixels(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height, int32_t t, int32_t mode);

// The target drawn over the second layer at (x, y) by its alpha (and
// opacity); DrawLayerOverScaled also weighs the second layer's alpha by the
// second layer's opacity.
int32_t DrawLayerOver(ObjectNode* target, ObjectNode* second, int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t n);
int32_t DrawLayerOverScaled(ObjectNode* target, ObjectNode* second, int32_t x, int32_t y, int32_t x2, int32_t y2,
                            int32_t n);
// Crossfade of the target and the second layer (read at the same source
// positions) into the third layer at (x, y); position v + 1 (held to
// 0..256).
int32_t CrossfadeLayers(ObjectNode* target, ObjectNode* second, ObjectNode* third, int32_t x, int32_t y, int32_t x2,
                        int32_t y2, int32_t position, int32_t n);
// From the target to the second layer through the rule picture of the
// third (its blue byte), into the fourth at (x, y): progress 0..255,
// softness 256 for a hard edge.
int32_t RuleTransitionLayers(ObjectNode* target, ObjectNode* second, ObjectNode* third, ObjectNode* fourth, int32_t x,
                             int32_t y, int32_t x2, int32_t y2, int32_t progress, int32_t softness, int32_t n);
// RuleRampTable for a rule transition's a = 256 - progress and softness.
void BuildRuleRamp(int32_t a, int32_t softness);
// One row of the rule transition through RuleRampTable: each pixel whose
// weight w is above 1 becomes s - ((w (s - f)) >> 8) byte by byte (f the
// target's, s the second layer's), any other the second layer's pixel.
void RuleBlendRow(const uint8_t* targetRow, const uint8_t* secondRow, const uint8_t* ruleRow, uint8_t* outRow,
                  size_t byteCount);
// The second layer's pixels in the target's block at (x, y): differing
// ones take the target's pixel and equal ones become 0 (Keep Differing), or
// equal ones stay and differing ones become 0 (Keep Matching).
int32_t KeepDifferingPixels(ObjectNode* target, ObjectNode* second, int32_t x, int32_t y, int32_t x2, int32_t y2,
                            int32_t n);
int32_t KeepMatchingPixels(ObjectNode* target, ObjectNode* second, int32_t x, int32_t y, int32_t x2, int32_t y2,
                           int32_t n);
// The target's picture cut to the bounds of its pixels with non-zero alpha
// on the sides whose TRIM_* bits are set, into the second layer when n is
// not 0, else into the target. A picture without such a pixel is left as it
// is.
int32_t TrimToContent(ObjectNode* target, ObjectNode* second, int32_t n, int32_t sides);
// The target's picture with margins of TRANSPARENT_PIXEL_COLOR (negative
// margins cut), into the second layer when n is not 0, else into the
// target. A new size of 0 or less shows the box "リサイズ後のサイズが不正です。";
// a side above 8192 the oversize box and 100010; -1 then, nothing changed.
int32_t AddCanvasMargins(ObjectNode* target, ObjectNode* second, int32_t n, int32_t left, int32_t right, int32_t top,
                         int32_t bottom);
// Copies the block (a, b)-(lastColumn, lastRow) of the source, clipped to
// it (columns max(0, a)..min(width - 1, lastColumn), rows likewise), to
// destination column max(0, -a), row max(0, -b). The destination must hold
// what lands there; its stride is its row length.
void CopyClippedBlock(PictureView dst, ConstPictureView src, const LayerRect& block);

}  // namespace vt
