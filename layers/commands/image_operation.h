// The image operation command (slot 2): one instruction changes the picture
// of a target layer: resize, rotation, one of the image effects, a line of
// text, drawing over or combining with further layers, trimming, margins,
// copies, swaps and the two GPU operations. The first operation flag present
// in a fixed order of precedence decides; the other arguments give the
// layers, a rectangle (pixels and 1/100 pixel), two values and a text.
//
// Argument ids are the argument numbers less one; the flags are named by
// what they do.
#pragma once
#include <cstdint>

namespace vt {

inline constexpr uint8_t SLOT_IMAGE_OPERATION = 2;

inline constexpr int IMAGE_ARG_TARGET = 0;   // text; the second to fourth layers follow
inline constexpr int IMAGE_ARG_SECOND = 1;   // text
inline constexpr int IMAGE_ARG_THIRD = 2;    // text
inline constexpr int IMAGE_ARG_FOURTH = 3;   // text
inline constexpr int IMAGE_ARG_NUMBER = 4;   // "." + N after the target's name; 5..7 for the others
inline constexpr int IMAGE_ARG_VALUE = 9;    // v: an expression the command evaluates itself
inline constexpr int IMAGE_ARG_VALUE2 = 10;  // u: the same
inline constexpr int IMAGE_ARG_TEXT = 11;    // text to draw
inline constexpr int IMAGE_ARG_X1 = 12;      // rectangle in pixels, corners inclusive
inline constexpr int IMAGE_ARG_Y1 = 13;
inline constexpr int IMAGE_ARG_X2 = 14;
inline constexpr int IMAGE_ARG_Y2 = 15;
inline constexpr int IMAGE_ARG_WIDTH = 16;  // target size in pixels
inline constexpr int IMAGE_ARG_HEIGHT = 17;
inline constexpr int IMAGE_ARG_X1_100 = 18;  // the rectangle in 1/100 pixel
inline constexpr int IMAGE_ARG_Y1_100 = 19;
inline constexpr int IMAGE_ARG_X2_100 = 20;
inline constexpr int IMAGE_ARG_Y2_100 = 21;
inline constexpr int IMAGE_ARG_WIDTH_100 = 22;  // the target size in 1/100 pixel
inline constexpr int IMAGE_ARG_HEIGHT_100 = 23;

// Operation flags. The resizes, the rotation and the text style also read
// the flag's value.
inline constexpr int IMAGE_FLAG_RESIZE = 24;     // nearest neighbour
inline constexpr int IMAGE_FLAG_RESIZE_2X = 25;  // mode 20 + value
inline constexpr int IMAGE_FLAG_RESIZE_3X = 26;  // mode 30 + value
inline constexpr int IMAGE_FLAG_RESIZE_4X = 27;  // mode 40 + value
inline constexpr int IMAGE_FLAG_RESIZE_5X = 28;  // mode 50 + value
inline constexpr int IMAGE_FLAG_ROTATE = 29;     // mode 10 + value, angle v
inline constexpr int IMAGE_FLAG_SATURATION = 31;
inline constexpr int IMAGE_FLAG_COLOUR_BALANCE = 32;
inline constexpr int IMAGE_FLAG_SEPIA = 33;
inline constexpr int IMAGE_FLAG_DRAW_OVER = 34;
inline constexpr int IMAGE_FLAG_DRAW_OVER_SCALED = 35;
inline constexpr int IMAGE_FLAG_CROSSFADE = 36;
inline constexpr int IMAGE_FLAG_RULE = 37;
inline constexpr int IMAGE_FLAG_KEEP_DIFFERING = 38;
inline constexpr int IMAGE_FLAG_KEEP_MATCHING = 39;
inline constexpr int IMAGE_FLAG_TRIM = 40;
inline constexpr int IMAGE_FLAG_MARGINS = 41;
inline constexpr int IMAGE_FLAG_BRIGHTNESS = 42;
inline constexpr int IMAGE_FLAG_THRESHOLD = 43;
inline constexpr int IMAGE_FLAG_FLIP = 44;
inline constexpr int IMAGE_FLAG_MIRROR = 45;
inline constexpr int IMAGE_FLAG_MOSAIC = 46;
inline constexpr int IMAGE_FLAG_BLUR = 47;
inline constexpr int IMAGE_FLAG_BLUR_3 = 48;
inline constexpr int IMAGE_FLAG_BLUR_4 = 49;
inline constexpr int IMAGE_FLAG_BLUR_5 = 50;
inline constexpr int IMAGE_FLAG_SHADOW = 51;
inline constexpr int IMAGE_FLAG_SHADOW_7 = 52;
inline constexpr int IMAGE_FLAG_SCATTER = 53;
inline constexpr int IMAGE_FLAG_WAVE = 54;
inline constexpr int IMAGE_FLAG_WAVE_22 = 55;
inline constexpr int IMAGE_FLAG_WAVE_23 = 56;
inline constexpr int IMAGE_FLAG_NEGATIVE = 57;
inline constexpr int IMAGE_FLAG_FILL = 58;
inline constexpr int IMAGE_FLAG_FILL_2 = 59;
inline constexpr int IMAGE_FLAG_FILL_3 = 60;
inline constexpr int IMAGE_FLAG_SWIRL = 61;
inline constexpr int IMAGE_FLAG_TEXT_STYLE = 62;  // the style's number; the search goes on
inline constexpr int IMAGE_FLAG_DRAW_TEXT = 63;   // the search goes on
inline constexpr int IMAGE_FLAG_COPY_WITH_PROPERTIES = 64;
inline constexpr int IMAGE_FLAG_COPY = 65;
inline constexpr int IMAGE_FLAG_SWAP = 66;
inline constexpr int IMAGE_FLAG_SWAP_ALL = 67;
inline constexpr int IMAGE_FLAG_GPU_PASTE = 68;
inline constexpr int IMAGE_FLAG_GPU_CAPTURE = 69;
inline constexpr int IMAGE_ARG_COUNT = 70;

// The command: 0 to go on (also for a target that does not exist), -1
// after a report or a failed operation.
int32_t CmdImageOperation();

}  // namespace vt
