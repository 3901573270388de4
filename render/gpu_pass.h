// The GPU layer pass: while the GPU composes, it draws the layer tree's
// texture tiles and motion players into the device's back buffer, one quad
// per tile with fixed blend states per blend mode (and an effect pass for a
// masked transition or a crossfade to a second layer), and reads the result
// back into the scene-capture layer, which the processor's compositor then
// shows like any image. The image operation pastes a layer into another's
// tiles and draws one layer into another with the same code. A lost device
// (or a requested reset) is re-made here, every GPU layer reloaded.
#pragma once
#include <cstdint>

namespace vt {

struct LayerRecord;
struct ObjectNode;
struct QuadVertex;
struct GpuTexture;

// The capture's saturation (128 neutral) and colour tone (0x808080
// neutral), applied at read-back.
extern int32_t g_captureSaturation;
extern int32_t g_captureColourTone;

// The pass over the main window's root into g_sceneCaptureLayer: 0.
int32_t RenderSceneGpu();
// Draws a subtree's GPU layers: 0, or -1 when a mask or second-layer name is
// not a valid path.
int32_t DrawLayerTreeGpu(ObjectNode* node);
// Draws one layer (mask and second layer may be null; flag 0 draws it with
// opacity 0): 0, or -1 when a device call it depends on fails.
int32_t DrawLayerQuads(LayerRecord* layer, LayerRecord* mask, LayerRecord* second, int32_t flag, int32_t blendMode);
// One vertex: position, depth, colour and first texture coordinates.
void PutQuadVertex(QuadVertex* vertex, float x, float y, float z, uint32_t colour, float u, float v);
void FillVertex(QuadVertex* vertex, float x, float y, float z, uint32_t colour, float u, float v);
// Moves the quad's four vertices by (dx, dy).
void TranslateQuad(QuadVertex* quad, float dx, float dy);
// Ends the effect's begun state (nothing without an effect).
void EndEffect();
// Reads width x height pixels of the texture (null: the back buffer) into
// dst (rows of width x 4 bytes), then applies the capture's saturation and
// tone.
void ReadBackRenderTarget(const GpuTexture* surface, uint8_t* dst, int32_t width, int32_t height);
// Fills the target's tiles with the source's pixels (the overlap of the
// two): 0, or -1 when they were not filled (no grid of the target's size).
int32_t PasteLayerTilesGpu(ObjectNode* source, ObjectNode* target);
// Draws the source layer alone on the GPU and reads it into the target,
// which gets a new buffer of the main window's logical size: 0.
int32_t CaptureSceneGpu(ObjectNode* source, ObjectNode* target);

// Re-makes the device and uploads every GPU layer again: 0, or -1 when no
// device could be made (the engine then draws on the processor).
int32_t RecreateDeviceAndReload();
// Walks the subtree like the pass: mode 1 releases every GPU layer's tiles,
// mode 2 reloads and uploads them again; -1 when an upload fails.
int32_t RefreshSubtreeTextures(ObjectNode* node, int32_t mode);

// Forgets the blend states the last drawn layer left (a new device).
void ResetDrawStates();
void ResetGpuPass();

}  // namespace vt
