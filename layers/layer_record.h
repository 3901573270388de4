// The payload of a layer node: its pixels, placement, blending, rule
// transition, dirty rectangles, GPU tiles and motion-player state. A record
// is shared between nodes by reference count, so that several layers can
// show one image.
//
// The layer root's own payload is a zero-filled record (no text blocks, no
// pixels): every reader must take a null text block or null pixels.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

struct ObjectNode;
struct GifFrame;
struct ImageSheet;
struct GpuTexture;
struct EmotePlayer;

// An inclusive rectangle (x1, y1)-(x2, y2).
struct LayerRect {
  int64_t x1;
  int64_t y1;
  int64_t x2;
  int64_t y2;
};

// The empty update rectangle: any union with it is the other rectangle.
inline constexpr LayerRect EMPTY_UPDATE_RECT = {999999999, 999999999, -999999999, -999999999};

inline constexpr uint8_t GPU_KIND_NONE = 0;     // drawn on the processor
inline constexpr uint8_t GPU_KIND_TEXTURE = 1;  // texture tiles
inline constexpr uint8_t GPU_KIND_PLAYER = 2;   // motion player

inline constexpr size_t LAYER_TEXT_SIZE = 261;  // each of the three text blocks
inline constexpr int32_t LAYER_MAX_SIDE = 8192;
inline constexpr int LAYER_TILE_AXIS_MAX = 32;
inline constexpr int LAYER_TEXTURE_COUNT = 256;
inline constexpr int GIF_FRAME_TABLE_SIZE = 8192;

struct LayerRecord {
  uint8_t windowShown;    // a window shows this layer
  uint8_t messageTarget;  // the message window draws its text here
  int32_t dirtyMarkCount;
  LayerRect updateRect;  // changed since the last presented frame
  LayerRect dirtyRect;   // own pixels to recompose from the children
  uint8_t dirty;         // dirtyRect holds a rectangle
  uint8_t wholeDirty;    // the next merge makes updateRect the whole layer
  uint8_t needsCompose;  // some descendant changed
  // A group changed under an opaque cover, whose rectangles that frame's
  // reset forgot: composed whole when it is next drawn.
  uint8_t changedUnderCover;
  char* maskName;    // LAYER_TEXT_SIZE bytes, "" = no rule mask
  int64_t refCount;  // nodes holding the record
  int64_t userValue1;
  int64_t userValue2;
  int64_t x;
  int64_t y;
  int32_t width;
  int32_t height;
  int16_t opacity;   // 0..256
  int16_t progress;  // rule transition 0..256, 256 finished
  int16_t softness;  // 256 = hard edge
  uint8_t hasAlpha;
  uint8_t blendMode;  // BlendMode 0..18
  uint8_t visible;
  uint8_t pendingVisible;
  uint8_t pendingVisibleSet;
  int16_t pendingOpacity;
  uint8_t pendingOpacitySet;
  // BGRA, width * 4 * height bytes, then one spare row and 4 spare bytes;
  // null until an image exists.
  uint8_t* pixels;
  uint8_t keepBuffer;    // a resize into this layer may keep a larger buffer
  GifFrame** gifFrames;  // GIF_FRAME_TABLE_SIZE frame blocks, or null
  ImageSheet* imageSheet;
  uint8_t gpuKind;  // GPU_KIND_*
  // Texture tiles of the GPU pass.
  uint8_t tileUploadMode;
  uint8_t tileColumns;
  uint8_t tileRows;
  int32_t tileCapWidth;
  int32_t tileCapHeight;
  int32_t tileColumnWidths[LAYER_TILE_AXIS_MAX];
  int32_t tileRowHeights[LAYER_TILE_AXIS_MAX];
  int64_t x100;    // 100 * x
  int64_t y100;    // 100 * y
  int64_t scaleX;  // 1/100 percent
  int64_t scaleY;
  int64_t centreX;  // 1/100 pixel
  int64_t centreY;
  int64_t playerX;  // 1/100 pixel, handed to the motion player
  int64_t playerY;
  int64_t userValue3;
  float angleX;  // 1/100 degree
  float angleY;
  float angleZ;
  int32_t saturation;  // 0..256, 128 neutral
  int32_t colourTone;  // 0..0x1000000, 0x808080 neutral
  uint8_t userByte;
  char* secondLayerName;  // LAYER_TEXT_SIZE bytes
  int16_t secondLayerFactor;
  char* imageFileName;                        // LAYER_TEXT_SIZE bytes, "" when none
  GpuTexture* textures[LAYER_TEXTURE_COUNT];  // row * columns + column
  // Motion player.
  EmotePlayer* motionPlayer;
  float motionValue1;
  float motionValue2;
  float motionValue3;
  uint8_t motionSwitch;
  char* motionVariables;     // 4096 bytes or null
  char* motionMainTimeline;  // 512 bytes or null
  char* motionSubTimeline;   // 512 bytes or null
  float motionSubWeight;
};

// A new record with its defaults and refCount 1 as the node's payload; null
// for a null node or after a reported allocation failure (100010, quit).
LayerRecord* AttachNewLayerRecord(ObjectNode* node);
// Makes record the node's payload and counts the reference; nothing when
// either is null.
void AttachLayerRecord(ObjectNode* node, LayerRecord* record);
// The share of the layer command: null for a null node, else
// AttachLayerRecord and the record (two nodes then show the same pixels and
// properties).
LayerRecord* AttachSharedRecord(ObjectNode* node, LayerRecord* record);

// The group layer at path (under g_layerRoot) with a record of the given
// size and a cleared image; returns the record, or null after a report. A
// side above LAYER_MAX_SIDE shows the oversize box and reports 100010; the
// node then stays, without pixels.
LayerRecord* CreateLayer(const char* path, int32_t width, int32_t height, int64_t order);

// Clears every window's and the message window's use of the node, unlinks
// it and frees it with its share of the record. A group's children go with
// it.
void DestroyNode(ObjectNode* node);
// Frees every child of the node, groups' children first.
void FreeChildren(ObjectNode* node);
// FreeChildren, then DestroyNode.
void FreeSubtreeAndNode(ObjectNode* node);
// Frees the record's GIF frame table and its frames and clears the pointer.
void FreeGifFrames(LayerRecord* record);
// Frees the record's image sheet and clears the pointer.
void FreeLayerExtraData(LayerRecord* record);
// Drops one reference; the last frees the pixels, texts, GIF frames, image
// sheet, textures and motion player with the record.
void ReleaseLayerRecord(LayerRecord* record);

}  // namespace vt
