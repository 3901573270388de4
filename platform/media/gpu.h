// The GPU device: one OpenGL ES 3.0 context through EGL, made without a
// window (a surfaceless display), for both back ends. The GPU layer pass
// (render/) draws textured quads into textures and reads them back; nothing
// is presented. "libEGL.so.1" is opened at run time, so the program starts
// and draws on the processor on a machine without it. The calls are shaped
// like the device calls the renderer was designed around (a display object,
// a device, textures, render targets, a read-back), each recorded in the
// headless log; tests can fail the n-th call of any of them.
//
// One lock serialises every device operation: take a GpuLock around a run
// of calls. The context is current on the locking thread only while it is
// held, so start-up, the frame thread and shutdown may take turns.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// Answers of TestCooperativeLevel.
inline constexpr int32_t GPU_OK = 0;
inline constexpr int32_t GPU_DEVICE_LOST = static_cast<int32_t>(0x88760868u);
inline constexpr int32_t GPU_DEVICE_NOT_RESET = static_cast<int32_t>(0x88760869u);

// Texture formats: 32-bit pixels (the engine's BGRA bytes in order) and
// 16-bit ones (4 bits per component, the first byte's in the top nibble).
enum class GpuFormat : uint8_t { BYTES_4 = 0, NIBBLES_4 = 1 };

enum class GpuBlendFactor : uint8_t { ZERO, ONE, SRC_COLOR, INV_SRC_COLOR, SRC_ALPHA, INV_SRC_ALPHA, INV_DEST_COLOR };
enum class GpuBlendOp : uint8_t { ADD, REV_SUBTRACT, MIN, MAX };

struct GpuBlend {
  GpuBlendFactor src;
  GpuBlendFactor dst;
  GpuBlendOp op;
};

struct GpuUniform {
  const char* name;  // null: unused slot
  float value;
};

// One textured quad: four vertices in triangle-strip order, each a record
// of `stride` bytes holding x, y, z, rhw (floats) at 0, a 32-bit colour at
// 16 and the first texture coordinate pair (floats) at 20. Positions are
// pixels with pixel centres on integers; the program's vertex shader reads
// them as attribute 0 (vec4), the colour as attribute 1 (vec4, bytes in
// order, normalised) and the coordinates as attribute 2 (vec2), and gets
// the render target's size in "u_viewport". Textures go to units 0..2,
// which the samplers "u_tex0".."u_tex2" read.
struct GpuQuad {
  uint32_t program;
  uint32_t textures[3];  // 0: none
  int32_t magFilter;     // sampling a magnified texture: 0 nearest, else linear
  int32_t minFilter;     // sampling a reduced one, likewise
  GpuBlend blend;
  const void* vertices;
  int32_t stride;
  GpuUniform uniforms[5];
};

struct GpuCaps {
  int32_t maxTextureWidth;
  int32_t maxTextureHeight;
  int32_t pixelShaderVersion;  // 30 for OpenGL ES 3.0
};

// Holds the device lock (recursive) and keeps the context current on this
// thread while held.
class GpuLock {
 public:
  GpuLock();
  ~GpuLock();
  GpuLock(const GpuLock&) = delete;
  GpuLock& operator=(const GpuLock&) = delete;
};

// Opens the EGL library and a display: 0, or -1 (no library, no display,
// no OpenGL ES 3).
int32_t Direct3DCreate();
// Makes the context (its flags only recorded) and the back buffer, a
// texture of width x height: 0 or -1.
int32_t CreateDevice(uint32_t behaviourFlags, int32_t width, int32_t height);
// The back buffer's texture: 0, or -1 when it cannot be had.
int32_t GetBackBuffer(uint32_t* texture);
// The read-back surface of the back buffer's size: 0 or -1 (a step kept
// for its box: the read-back goes straight into the caller's buffer).
int32_t CreateOffscreenPlainSurface(int32_t width, int32_t height);
GpuCaps GetDeviceCaps();
// GL_RENDERER of the context, "" without one.
std::string GpuRendererName();
// Bumped by every CreateDevice: handles carry it so that one made by an
// earlier device is never released on a newer one.
uint32_t GpuGeneration();
bool GpuDeviceExists();

// The EGL display and context and the GL function lookup, for a plug-in
// that draws on the same device (all null without one).
struct GpuNativeHandles {
  void* display;
  void* context;
  void* (*getProcAddress)(const char* name);
};
GpuNativeHandles GpuNative();

// GPU_OK, GPU_DEVICE_LOST or GPU_DEVICE_NOT_RESET.
int32_t TestCooperativeLevel();

// A texture of one level, clamped at its edges: its name, or 0 on failure.
// `call` names the call for the log and the scripted failures.
uint32_t CreateTexture(int32_t width, int32_t height, GpuFormat format, std::string_view call = "CreateTexture");
// Replaces the texture's pixels (width x height, rows packed): 0 or -1.
int32_t UpdateSurface(uint32_t texture, int32_t width, int32_t height, GpuFormat format, const void* pixels);
void ReleaseTexture(uint32_t texture);

// The vertex layout's object (made once per device): 0 or -1.
int32_t CreateVertexDeclaration();
// Compiles and links a program of two GLSL ES 3.00 sources: its name, or 0
// (the compiler's message goes to the error line).
uint32_t CreateProgram(const char* vertexSource, const char* fragmentSource, std::string_view call = "CreateEffect");
void ReleaseProgram(uint32_t program);

// Render target 0: a texture made here (0: the back buffer). 0 or -1.
int32_t SetRenderTarget(uint32_t texture);
// Clears the render target to the colour (bytes in order in a 32-bit value).
void Clear(uint32_t colour);
// Draws one quad into the render target: 0 or -1.
int32_t DrawQuad(const GpuQuad& quad);
// Reads width x height pixels of the texture (rows from its first) into
// dst, 4 bytes each, rows packed: 0 or -1.
int32_t GetRenderTargetData(uint32_t texture, uint8_t* dst, int32_t width, int32_t height);

// Releases the context and everything made on it.
void ReleaseDevice();
// Releases the display and closes the library.
void ReleaseDisplay();

// A call with no device work of its own that tests may still fail (a
// technique looked up, say): false when a scripted failure hits it.
bool GpuCallSucceeds(std::string_view call);

// Headless only (scripted behaviour; a test resets it with ResetGpu):
// fail the n-th (1-based) next call of `call` and the count - 1 after it;
void ScriptGpuFailure(std::string_view call, int32_t nth, int32_t count = 1);
// report this pixel-shader version instead of the device's;
void ScriptGpuShaderVersion(int32_t version);
// answer GPU_DEVICE_LOST `times` times, then GPU_DEVICE_NOT_RESET once;
void ScriptGpuDeviceLost(int32_t times);
// open this library instead of "libEGL.so.1" ("" again: the default).
void ScriptGpuLibrary(std::string_view path);
// Releases the device and display and forgets every script.
void ResetGpu();

}  // namespace plat
