// The layer set command: the one script command that creates layers and
// changes every property of one (image, size, position, order, visibility,
// opacity, blend mode, rule mask, alpha, GPU parameters, script values),
// and the operations that reorder and swap layer nodes. Properties that
// the frame's commit applies (visibility, opacity) go into the pending
// fields; every other visible change marks the layer's area dirty.
//
// Argument ids of the command (numbers unless noted; "assign" applies the
// argument's operator to the current value).
#pragma once
#include <cstdint>

namespace vt {

struct LayerRecord;
struct ObjectNode;

inline constexpr uint8_t SLOT_LAYER_SET = 1;

inline constexpr int LAYER_ARG_PATH = 0;     // text
inline constexpr int LAYER_ARG_NUMBER = 1;   // N: path + "." + N; the key of a new layer
inline constexpr int LAYER_ARG_VISIBLE = 2;  // applied at the next commit
inline constexpr int LAYER_ARG_OPACITY = 3;  // assign 0..256, applied at the next commit
inline constexpr int LAYER_ARG_X = 4;        // assign, pixels
inline constexpr int LAYER_ARG_Y = 5;        // assign, pixels
inline constexpr int LAYER_ARG_ORDER = 6;    // assign, at least 1
inline constexpr int LAYER_ARG_WIDTH = 7;    // a group's size; a plain layer's while it loads
inline constexpr int LAYER_ARG_HEIGHT = 8;
inline constexpr int LAYER_ARG_UPLOAD_MODE = 11;  // the upload's mode + 1
inline constexpr int LAYER_ARG_UPLOAD = 12;       // 1: upload as texture tiles (GPU composition only)
inline constexpr int LAYER_ARG_CAPTURE = 13;      // 1: the scene-capture layer, 0: none
inline constexpr int LAYER_ARG_PRESENT = 14;      // commit and run the GPU pass now (GPU composition only)
inline constexpr int LAYER_ARG_X100 = 15;         // assign, 1/100 pixel
inline constexpr int LAYER_ARG_Y100 = 16;         // assign, 1/100 pixel
inline constexpr int LAYER_ARG_SCALE_X = 17;      // assign, 1/100 percent
inline constexpr int LAYER_ARG_SCALE_Y = 18;
inline constexpr int LAYER_ARG_ANGLE_X = 19;  // assign to the whole part, 1/100 degree
inline constexpr int LAYER_ARG_ANGLE_Y = 20;
inline constexpr int LAYER_ARG_ANGLE_Z = 21;
inline constexpr int LAYER_ARG_CENTRE_X = 22;  // assign, 1/100 pixel
inline constexpr int LAYER_ARG_CENTRE_Y = 23;
inline constexpr int LAYER_ARG_PLAYER_X = 24;  // assign, 1/100 pixel
inline constexpr int LAYER_ARG_PLAYER_Y = 25;
inline constexpr int LAYER_ARG_USER_VALUE3 = 26;    // assign
inline constexpr int LAYER_ARG_SATURATION = 27;     // assign 0..256
inline constexpr int LAYER_ARG_TONE = 28;           // assign 0..0x1000000
inline constexpr int LAYER_ARG_USER_BYTE = 29;      // the low byte
inline constexpr int LAYER_ARG_SECOND_LAYER = 30;   // text
inline constexpr int LAYER_ARG_SECOND_FACTOR = 31;  // assign 0..256
inline constexpr int LAYER_ARG_KEEP_BUFFER = 32;    // assign 0..1
inline constexpr int LAYER_ARG_IMAGE = 33;          // text: image file (plain layers)
inline constexpr int LAYER_ARG_SHARE = 34;          // text: a layer whose record a new layer shares
inline constexpr int LAYER_ARG_ALPHA_SOURCE = 35;   // text: a layer of the same size whose blue gives the alpha
inline constexpr int LAYER_ARG_PROGRESS = 37;       // assign 0..256
inline constexpr int LAYER_ARG_MASK = 38;           // text: the rule mask layer
inline constexpr int LAYER_ARG_MASK_NUMBER = 39;    // appended to the mask name as "." + N
inline constexpr int LAYER_ARG_SOFTNESS = 40;       // the value, whatever the operator
inline constexpr int LAYER_ARG_BLEND = 41;          // BlendMode, whatever the operator
inline constexpr int LAYER_ARG_USER_VALUE1 = 43;    // assign
inline constexpr int LAYER_ARG_USER_VALUE2 = 44;    // assign
inline constexpr int LAYER_ARG_COUNT = 45;

// Texture tiles are at most this wide and high.
inline constexpr int32_t TEXTURE_TILE_CAP_WIDTH = 512;
inline constexpr int32_t TEXTURE_TILE_CAP_HEIGHT = 256;

// The layer set command: 0 to go on, -1 to stop the task (after a report,
// or when the path does not resolve).
int32_t CmdLayerSet();

// Marks both layers, swaps their order keys, and lets the two nodes swap
// names and name keys, so each takes the other's identity and place while
// keeping its own record. Mode 1 also swaps the positions (in both units),
// mode 2 the positions, visibility, opacity, progress, softness and blend
// mode. Returns 0.
int32_t SwapLayers(ObjectNode* a, ObjectNode* b, int32_t mode);

// Loads the image file into the layer (an empty name gives the stand-by
// picture) and empties the layer's image file name (a motion layer's
// loader sets it again): the loader's result; a failure keeps the former
// picture.
int32_t LoadLayerImage(LayerRecord* layer, const char* fileName);

}  // namespace vt
