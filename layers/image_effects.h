// Image effects: one numbered effect on a rectangle of a layer's picture,
// written into a second layer or into the target itself. The effects are
// small kernels on 32-bit BGRA buffers: tone changes, box blurs and
// shadows, mirror, flip, mosaic, pixel scatter, waves, swirl, fills and the
// two copies into another layer. The image operation command is the only
// caller of ApplyImageEffect. The kernels are pixels/effect_kernels.h.
#pragma once
#include <cstdint>

namespace vt {

struct LayerRecord;
struct ObjectNode;

// The effect numbers.
inline constexpr int32_t EFFECT_BRIGHTNESS = 1;
inline constexpr int32_t EFFECT_BLUR = 2;
inline constexpr int32_t EFFECT_BLUR_HORIZONTAL = 3;
inline constexpr int32_t EFFECT_BLUR_VERTICAL = 4;
inline constexpr int32_t EFFECT_BLUR_RUNNING = 5;
inline constexpr int32_t EFFECT_SHADOW = 6;
inline constexpr int32_t EFFECT_SHADOW_RUNNING = 7;  // a colour blur without per-pixel alpha
inline constexpr int32_t EFFECT_COPY_DISPLAY = 8;    // copy with the display properties
inline constexpr int32_t EFFECT_COPY = 9;
inline constexpr int32_t EFFECT_SCATTER = 10;
inline constexpr int32_t EFFECT_MIRROR = 11;
inline constexpr int32_t EFFECT_COLOUR_BALANCE = 12;
inline constexpr int32_t EFFECT_THRESHOLD = 19;  // in place
inline constexpr int32_t EFFECT_MOSAIC = 20;
inline constexpr int32_t EFFECT_WAVE_HORIZONTAL = 21;
inline constexpr int32_t EFFECT_WAVE_VERTICAL = 22;
inline constexpr int32_t EFFECT_WAVE_BOTH = 23;
inline constexpr int32_t EFFECT_FILL = 24;  // 25 and 26 the same; in place
inline constexpr int32_t EFFECT_FILL_LAST = 26;
inline constexpr int32_t EFFECT_NEGATIVE = 27;
inline constexpr int32_t EFFECT_SATURATION = 29;
inline constexpr int32_t EFFECT_FLIP_VERTICAL = 37;
inline constexpr int32_t EFFECT_SEPIA = 38;
inline constexpr int32_t EFFECT_SWIRL = 39;

// Runs effect `effect` on the rectangle (x1, y1)-(x2, y2) (pixels, corners
// inclusive) of the target's picture, with values v and u; a layer count n
// above 0 sends the result into the second layer. fillMode is 1 to 3 for
// the fills (effect 24) and 0 otherwise.
//
// Where the result goes: the threshold and the fills change the rectangle
// in place, in the target or (with a second layer) in a copy of the whole
// picture that becomes the second layer's; every other effect makes a
// picture of the rectangle's size, which replaces the target's (cropping
// it) or becomes the second layer's. The copies (8, 9) need a second layer;
// 8 also gives it the target's display properties; both move the target's
// motion player to it. A second layer takes the target's per-pixel-alpha
// flag, or the one a fill decides; the target's own flag changes only by a
// fill in place.
//
// The rectangle is clamped to the picture; an empty one, a target without
// a picture, an unknown effect or a missing second layer change nothing.
// Returns 0, or -1 after a report, with nothing changed: a result wider
// than 8192 pixels (the oversize box and 100010), no memory for the result
// or a scratch picture (104030).
int32_t ApplyImageEffect(int32_t effect, ObjectNode* target, ObjectNode* second, int32_t x1, int32_t y1, int32_t x2,
                         int32_t y2, int32_t v, int32_t u, int32_t n, int32_t fillMode);

// The motion bridge's table follows a player the copies move from one
// layer to another: a hook set by WireEngine (shell/wiring/wiring.h); until
// then the table is left as it is.
void SetMotionPlayerMove(void (*move)(LayerRecord* from, LayerRecord* to));

}  // namespace vt
