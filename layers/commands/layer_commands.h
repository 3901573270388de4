// The script commands that delete a layer and read a layer's properties.
// Both name the layer by a path (argument id 0) and an optional number
// (id 1) that is appended as "." and its decimal digits.
#pragma once
#include <cstdint>

namespace vt {

inline constexpr uint8_t SLOT_OBJECT_DELETE = 3;
inline constexpr uint8_t SLOT_OBJECT_INFO = 4;

// Argument ids of the property command: the first selector given (in the
// order of OBJECT_INFO_SELECTORS) chooses the result, which goes into the
// element of INFO_ARG_TARGET. INFO_ARG_X and INFO_ARG_Y give a point.
inline constexpr int INFO_ARG_EXISTS = 2;
inline constexpr int INFO_ARG_VISIBLE = 3;
inline constexpr int INFO_ARG_OPACITY = 4;
inline constexpr int INFO_ARG_X_POSITION = 5;
inline constexpr int INFO_ARG_Y_POSITION = 6;
inline constexpr int INFO_ARG_ORDER = 7;
inline constexpr int INFO_ARG_PROGRESS = 9;
inline constexpr int INFO_ARG_MASK_NAME = 10;
inline constexpr int INFO_ARG_SOFTNESS = 11;
inline constexpr int INFO_ARG_BLEND_MODE = 12;
inline constexpr int INFO_ARG_WIDTH = 13;
inline constexpr int INFO_ARG_HEIGHT = 14;
inline constexpr int INFO_ARG_X100 = 15;
inline constexpr int INFO_ARG_Y100 = 16;
inline constexpr int INFO_ARG_SCALE_X = 17;
inline constexpr int INFO_ARG_SCALE_Y = 18;
inline constexpr int INFO_ARG_PLAYER_X = 19;
inline constexpr int INFO_ARG_PLAYER_Y = 20;
inline constexpr int INFO_ARG_USER_VALUE3 = 21;
inline constexpr int INFO_ARG_GPU_KIND = 22;
inline constexpr int INFO_ARG_WINDOW_COLOUR = 23;  // value: the window 0..3
inline constexpr int INFO_ARG_WINDOW_ALPHA = 24;
inline constexpr int INFO_ARG_WINDOW_PIXEL = 25;
inline constexpr int INFO_ARG_IMAGE_COLOUR = 26;  // needs INFO_ARG_X and INFO_ARG_Y
inline constexpr int INFO_ARG_BOUNDS = 27;        // INFO_ARG_X: 1 top, 2 bottom, 3 left, 4 right
inline constexpr int INFO_ARG_USER_VALUE1 = 28;
inline constexpr int INFO_ARG_USER_VALUE2 = 29;
inline constexpr int INFO_ARG_TARGET = 30;
inline constexpr int INFO_ARG_X = 31;
inline constexpr int INFO_ARG_Y = 32;

// The selectors in the order they are looked for.
inline constexpr int OBJECT_INFO_SELECTORS[] = {
    INFO_ARG_EXISTS,        INFO_ARG_VISIBLE,      INFO_ARG_OPACITY,      INFO_ARG_PROGRESS,     INFO_ARG_MASK_NAME,
    INFO_ARG_SOFTNESS,      INFO_ARG_X_POSITION,   INFO_ARG_Y_POSITION,   INFO_ARG_ORDER,        INFO_ARG_BLEND_MODE,
    INFO_ARG_WIDTH,         INFO_ARG_HEIGHT,       INFO_ARG_X100,         INFO_ARG_Y100,         INFO_ARG_SCALE_X,
    INFO_ARG_SCALE_Y,       INFO_ARG_PLAYER_X,     INFO_ARG_PLAYER_Y,     INFO_ARG_USER_VALUE3,  INFO_ARG_GPU_KIND,
    INFO_ARG_WINDOW_COLOUR, INFO_ARG_WINDOW_ALPHA, INFO_ARG_WINDOW_PIXEL, INFO_ARG_IMAGE_COLOUR, INFO_ARG_BOUNDS,
    INFO_ARG_USER_VALUE1,   INFO_ARG_USER_VALUE2,
};

// Deletes the layer (a path ending in '/' names a group, deleted with
// everything under it) after marking the area it covered. A missing layer
// is no error. 0, or -1 when the arguments or the path fail.
int32_t CmdObjectDelete();
// Writes one property of the layer into the target element; a missing layer
// writes 0 (or "" into a text variable). 0, or -1 when the arguments or the
// path fail, or an image point lacks a coordinate (101295).
int32_t CmdObjectInfo();

}  // namespace vt
