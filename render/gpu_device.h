// The GPU device that composes layers when the motion plug-in asks for GPU
// composition (or that a GPU drawing method makes and leaves idle): made at
// the end of start-up, re-made after a loss (render/gpu_pass.h), released at
// shutdown. It runs on OpenGL ES through platform/media/gpu.h; each step of the
// set-up keeps its message box and its way of failing. The texture tiles
// (render/texture_tiles.h) and the GPU layer pass draw with it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vt {

struct LayerRecord;
struct ObjectNode;

// A texture the device made. It carries the device's generation, so that a
// handle kept past a re-creation is never released on the newer device.
struct GpuTexture {
  uint32_t name;
  uint32_t generation;
  int32_t width;
  int32_t height;
};

// One vertex of a drawn quad: a pre-transformed position (x, y in pixels,
// pixel centres on integers), a 32-bit colour (bytes B, G, R, A) and eight
// texture coordinate pairs, of which the pass uses the first.
struct QuadVertex {
  float x;
  float y;
  float z;
  float rhw;
  uint32_t diffuse;
  float tex[8][2];
};
static_assert(sizeof(QuadVertex) == 84, "QuadVertex is 84 bytes");
static_assert(offsetof(QuadVertex, diffuse) == 16 && offsetof(QuadVertex, tex) == 20, "QuadVertex layout");

// One element of the vertex layout: stream, byte offset, type, method,
// usage, usage index.
struct VertexElement {
  uint16_t stream;
  uint16_t offset;
  uint8_t type;
  uint8_t method;
  uint8_t usage;
  uint8_t usageIndex;
};
inline constexpr uint8_t VERTEX_FLOAT2 = 1;
inline constexpr uint8_t VERTEX_FLOAT4 = 3;
inline constexpr uint8_t VERTEX_COLOUR = 4;
inline constexpr uint8_t VERTEX_UNUSED = 17;
inline constexpr uint8_t USAGE_TEXCOORD = 5;
inline constexpr uint8_t USAGE_POSITIONT = 9;
inline constexpr uint8_t USAGE_COLOUR = 10;
extern const VertexElement QuadVertexDeclaration[11];

// What the next BuildTextureTiles cuts and for whom.
struct TileUpload {
  float centreX;  // 1/100 pixel
  float centreY;
  int32_t width;
  int32_t height;
  uint8_t mode;
  int32_t capWidth;  // 0: no limit
  int32_t capHeight;
  LayerRecord* source;  // the pixels
  LayerRecord* owner;   // the tiles
};

// The programs of the effect set "VT_ShaderTest1": one per row of the blend
// state table, the default state, and the two effect passes.
enum EffectProgram : int {
  PROGRAM_MODE_0,
  PROGRAM_MODE_1,
  PROGRAM_MODE_2,
  PROGRAM_MODE_3,
  PROGRAM_MODE_5,
  PROGRAM_MODE_6,
  PROGRAM_MODE_7,
  PROGRAM_MODE_9,
  PROGRAM_DEFAULT,
  PROGRAM_PASS_0,
  PROGRAM_PASS_1,
  PROGRAM_COUNT
};

// The GLSL ES 3.00 sources of the effect set.
struct CompiledEffectSource {
  const char* vertex;
  const char* fragment[PROGRAM_COUNT];
};
extern const CompiledEffectSource CompiledEffect;

struct GpuDevice {
  bool display;  // the display object
  bool device;   // the context
  int32_t backWidth;
  int32_t backHeight;
  GpuTexture* whiteTexture;
  GpuTexture* blackTexture;
  GpuTexture* captureTexture;
  GpuTexture* renderTexture;  // the spare render target
  uint32_t backBuffer;        // the back buffer's texture name, 0 without one
  bool readBackSurface;
  TileUpload upload;
  bool vertexDeclaration;
  uint32_t programs[PROGRAM_COUNT];
  bool effectLoaded;
  bool techniqueSet;
};

extern GpuDevice g_gpuDevice;
// The largest texture size the device takes (256 until its caps are read).
extern int32_t g_maxTextureWidth;
extern int32_t g_maxTextureHeight;

// Makes the device: 0 ready, 1 when the engine is to draw on the processor
// (a half-made device is released), -1 when the program is to end.
int32_t InitDirect3D();
// The steps of InitDirect3D, each with its box; 0 or non-zero.
int32_t OpenDirect3D();
void SetupPresentParameters();
int32_t CreateRenderDevice();
int32_t CheckDeviceCaps();
int32_t SetupDeviceStates();
int32_t SetupVertexDeclaration();
int32_t LoadEffect();
// Releases the spare render target and the capture texture (shutdown, and
// before a re-creation).
void ReleaseRenderTargets();
// Releases everything the device made, then the device and the display.
void ReleaseDirect3D();
// Clears the current render target to 0x00000000.
void ClearRenderTarget();
// A BMP file image of width x height 32-bit pixels, every one `value`.
std::vector<uint8_t> BuildSolidBmpImage(int32_t width, int32_t height, uint32_t value);

// A texture of the tile format, or null (call names the step for the log).
GpuTexture* CreateGpuTexture(int32_t width, int32_t height, const char* call);
// Fills a texture from 32-bit pixels (rows packed), converting to the tile
// format (dithered when the setting asks): 0 or -1.
int32_t FillGpuTexture(GpuTexture* texture, const uint8_t* pixels);
// Frees the handle; releases the texture only on the device that made it.
void ReleaseGpuTexture(GpuTexture*& texture);
// The handle names a texture of the current device.
bool GpuTextureLive(const GpuTexture* texture);

// Converts 32-bit pixels to 16-bit ones (4 bits per byte, the first byte in
// the top nibble), with Floyd-Steinberg error diffusion when dither is set.
void ConvertToNibbles(const uint8_t* src, uint16_t* dst, int32_t width, int32_t height, bool dither);

void ResetGpuDevice();

}  // namespace vt
