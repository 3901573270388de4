/*
 * Brings up, checks and tears down the GPU device that composes layers, and manages the textures
 * it owns. InitDirect3D runs the steps in order: display and context, back buffer and read-back
 * surface, caps, the render, capture and solid textures, vertex declaration, then the eleven
 * programs compiled from CompiledEffect. It releases a half-made device when opening, the caps
 * check, the states or the programs fail. Every step keeps its results in the shared g_gpuDevice
 * record and the texture size limits. Each GpuTexture is stamped with the device generation, so
 * GpuTextureLive and ReleaseGpuTexture tell handles from an earlier device apart and only free
 * their record. ResetGpuDevice puts this state back to its initial values.
 */
#include "render/gpu_device.h"

#include <algorithm>
#include <new>
#include <string>

#include "common/byte_order.h"
#include "common/engine_settings.h"
#include "common/message_box.h"
#include "common/render_flags.h"
#include "common/sjis.h"
#include "common/window_record.h"
#include "layers/layer_record.h"
#include "media/emote_bridge.h"
#include "platform/core/record.h"
#include "platform/media/gpu.h"
#include "render/gpu_pass.h"
#include "render/texture_tiles.h"
#include "script/object_tree.h"

namespace vt {

// The one device record read and written here and by the layer pass. It is zero-initialised, so
// every flag starts false and every texture pointer null.
GpuDevice g_gpuDevice = {};
// Stays 256 until CheckDeviceCaps copies the device's limits in; ResetGpuDevice puts both back to
// 256.
int32_t g_maxTextureWidth = 256;
int32_t g_maxTextureHeight = 256;

// The offsets follow QuadVertex: position at 0 (16 bytes), colour at 16, then eight texture pairs
// 8 bytes apart from 20, ending at 84, the struct's asserted size. The last entry, stream 0xff
// with the unused type, ends the list.
const VertexElement QuadVertexDeclaration[11] = {
    {0, 0, VERTEX_FLOAT4, 0, USAGE_POSITIONT, 0},
    {0, 16, VERTEX_COLOUR, 0, USAGE_COLOUR, 0},
    {0, 20, VERTEX_FLOAT2, 0, USAGE_TEXCOORD, 0},
    {0, 28, VERTEX_FLOAT2, 0, USAGE_TEXCOORD, 1},
    {0, 36, VERTEX_FLOAT2, 0, USAGE_TEXCOORD, 2},
    {0, 44, VERTEX_FLOAT2, 0, USAGE_TEXCOORD, 3},
    {0, 52, VERTEX_FLOAT2, 0, USAGE_TEXCOORD, 4},
    {0, 60, VERTEX_FLOAT2, 0, USAGE_TEXCOORD, 5},
    {0, 68, VERTEX_FLOAT2, 0, USAGE_TEXCOORD, 6},
    {0, 76, VERTEX_FLOAT2, 0, USAGE_TEXCOORD, 7},
    {0xff, 0, VERTEX_UNUSED, 0, 0, 0},
};

namespace {

// Every colour in the programs is in the pixels' byte order (B, G, R, A in
// r, g, b, a); the blend states treat the three colour bytes alike, so only
// pass 1, which reads the mask's red, needs to know.
#define EFFECT_FRAGMENT_HEAD       \
  "#version 300 es\n"              \
  "precision highp float;\n"       \
  "in vec4 v_colour;\n"            \
  "in vec2 v_tex0;\n"              \
  "uniform sampler2D u_tex0;\n"    \
  "uniform sampler2D u_tex1;\n"    \
  "uniform float u_factorAlpha;\n" \
  "uniform float VT_AlphaVal;\n"   \
  "uniform float VT_FadeVal;\n"    \
  "uniform float VT_FadeVal2;\n"   \
  "out vec4 o_colour;\n"           \
  "void main() {\n"                \
  "  vec4 t = texture(u_tex0, v_tex0);\n"

}  // namespace

// The fragment sources are in EffectProgram order, so LoadEffect can compile fragment[i] into
// programs[i]; a new program must sit at the same place in both. All programs share the one vertex
// shader, which maps pixels to clip space by u_viewport: x = 319.5 in a 640-wide view gives (320 /
// 640) * 2 - 1 = 0.
const CompiledEffectSource CompiledEffect = {
    // The quad's positions put pixel centres on integers, GL on halves.
    "#version 300 es\n"
    "layout(location = 0) in vec4 a_position;\n"
    "layout(location = 1) in vec4 a_colour;\n"
    "layout(location = 2) in vec2 a_tex0;\n"
    "uniform vec2 u_viewport;\n"
    "out vec4 v_colour;\n"
    "out vec2 v_tex0;\n"
    "void main() {\n"
    "  gl_Position = vec4((a_position.xy + 0.5) / u_viewport * 2.0 - 1.0, 0.0, 1.0);\n"
    "  v_colour = a_colour;\n"
    "  v_tex0 = a_tex0;\n"
    "}\n",
    {
        // Mode 0: the texture's colour, its alpha times the factor's.
        EFFECT_FRAGMENT_HEAD "  o_colour = vec4(t.rgb, t.a * u_factorAlpha);\n}\n",
        // Mode 1: alpha times the vertex colour's.
        EFFECT_FRAGMENT_HEAD "  o_colour = vec4(t.rgb, t.a * v_colour.a);\n}\n",
        // Mode 2: texture times vertex colour.
        EFFECT_FRAGMENT_HEAD "  o_colour = v_colour * t;\n}\n",
        // Mode 3: the product, towards the white texture where transparent.
        EFFECT_FRAGMENT_HEAD "  vec4 c = v_colour * t;\n"
                             "  vec4 w = texture(u_tex1, v_tex0);\n"
                             "  o_colour = vec4(c.rgb * c.a + w.rgb * (1.0 - c.a), c.a);\n}\n",
        // Mode 5: the product, towards the black texture where transparent.
        EFFECT_FRAGMENT_HEAD "  vec4 c = t * v_colour;\n"
                             "  vec4 k = texture(u_tex1, v_tex0);\n"
                             "  o_colour = vec4(c.rgb * c.a + k.rgb * (1.0 - c.a), c.a);\n}\n",
        // Mode 6: the product.
        EFFECT_FRAGMENT_HEAD "  o_colour = t * v_colour;\n}\n",
        // Mode 7: the product, towards white (the factor) where transparent.
        EFFECT_FRAGMENT_HEAD "  vec4 c = t * v_colour;\n"
                             "  o_colour = vec4(c.rgb * c.a + (1.0 - c.a), c.a);\n}\n",
        // Mode 9: the product.
        EFFECT_FRAGMENT_HEAD "  o_colour = t * v_colour;\n}\n",
        // The device's default: colour times vertex colour, the texture's alpha.
        EFFECT_FRAGMENT_HEAD "  o_colour = vec4(t.rgb * v_colour.rgb, t.a);\n}\n",
        // Pass 0: crossfade to the second texture.
        EFFECT_FRAGMENT_HEAD "  vec4 s = texture(u_tex1, v_tex0);\n"
                             "  vec4 r = t * (1.0 - VT_FadeVal) + s * VT_FadeVal;\n"
                             "  o_colour = vec4(r.rgb, r.a * VT_AlphaVal);\n}\n",
        // Pass 1: reveal through the mask (its red is the third byte).
        EFFECT_FRAGMENT_HEAD "  float m = texture(u_tex1, v_tex0).b;\n"
                             "  float k = clamp(VT_FadeVal2 * (VT_FadeVal - 0.5 * m), 0.0, 1.0);\n"
                             "  o_colour = vec4(t.rgb, t.a * k * VT_AlphaVal);\n}\n",
    },
};

namespace {

// Makes CheckDeviceCaps query, log and show its box once per device life; ResetGpuDevice clears
// it.
bool g_capsChecked = false;

void Log(const std::string& line) { plat::Record("GpuLog", line); }

// Picks 4 bits per channel when the texture setting asks for A4R4G4B4, else 8. Creation and
// filling both call this, so a texture is filled in the format it was made with.
plat::GpuFormat TileFormat() {
  return g_textureFormat == TEXTURE_FORMAT_A4R4G4B4 ? plat::GpuFormat::NIBBLES_4 : plat::GpuFormat::BYTES_4;
}

void Box(const char* caption, const char* utf8) { ShowMessageBox(caption, "%s", SysText(utf8)); }

// The pixels of a 32-bit BMP image (bottom-up rows) in top-down order.
std::vector<uint8_t> BmpPixels(const std::vector<uint8_t>& image, int32_t* width, int32_t* height) {
  *width = *height = 0;
  // 54 bytes is the file header plus the 40-byte info header; a shorter image yields no pixels
  // with both sizes zero.
  if (image.size() < 54) return {};
  const auto w = static_cast<int32_t>(ReadLe32(image.data() + 18));
  const auto h = static_cast<int32_t>(ReadLe32(image.data() + 22));
  const uint32_t offset = ReadLe32(image.data() + 10);
  // Rejects non-positive sizes and any pixel area reaching past the image's end; a negative height
  // (top-down rows) is rejected, not flipped.
  if (w <= 0 || h <= 0 || offset + static_cast<size_t>(w) * 4 * h > image.size()) return {};
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * 4 * h);
  for (int32_t y = 0; y < h; ++y) {
    // Output row y comes from stored row h - 1 - y; with h = 3, output row 0 is the last stored
    // row.
    std::copy_n(image.data() + offset + static_cast<size_t>(h - 1 - y) * w * 4, static_cast<size_t>(w) * 4,
                pixels.data() + static_cast<size_t>(y) * w * 4);
  }
  *width = w;
  *height = h;
  return pixels;
}

// The white or black texture of the script-screen size; null after its box.
GpuTexture* MakeSolidTexture(uint32_t value, const char* failure) {
  const WindowRecord& main = MainWindow();
  int32_t w = 0;
  int32_t h = 0;
  // An empty BMP (a screen over the size limit) or unreadable pixels leave texture null, so only
  // the failure box follows.
  std::vector<uint8_t> pixels = BmpPixels(BuildSolidBmpImage(main.logicalWidth, main.logicalHeight, value), &w, &h);
  GpuTexture* texture = pixels.empty() ? nullptr : CreateGpuTexture(w, h, "D3DXCreateTextureFromFileInMemoryEx");
  // A failed fill releases the texture, which also nulls it, so the box below covers a failed fill
  // as well as a failed creation.
  if (texture != nullptr && FillGpuTexture(texture, pixels.data()) != 0) ReleaseGpuTexture(texture);
  if (texture == nullptr) ShowMessageBox("", "%s", failure);
  return texture;
}

void ReleaseTargetTextures() {
  ReleaseGpuTexture(g_gpuDevice.renderTexture);
  ReleaseGpuTexture(g_gpuDevice.captureTexture);
}

void ReleasePrograms() {
  for (uint32_t& program : g_gpuDevice.programs) {
    plat::ReleaseProgram(program);
    program = 0;
  }
  g_gpuDevice.effectLoaded = false;
  g_gpuDevice.techniqueSet = false;
}

}  // namespace

std::vector<uint8_t> BuildSolidBmpImage(int32_t width, int32_t height, uint32_t value) {
  // Negative sizes or more than 2^28 pixels give an empty vector, keeping the pixel bytes at 1 GiB
  // or less.
  if (width < 0 || height < 0 || static_cast<int64_t>(width) * height > (int64_t{1} << 28)) return {};
  const size_t pixelBytes = static_cast<size_t>(width) * height * 4;
  std::vector<uint8_t> image(54 + pixelBytes, 0);
  image[0] = 'B';
  image[1] = 'M';
  WriteLe32(image.data() + 2, static_cast<uint32_t>(image.size()));
  // Pixel data at offset 54, a 40-byte info header, then positive width and height (so rows are
  // bottom-up, as BmpPixels reads them), one plane and 32 bits per pixel; every other field stays
  // zero.
  WriteLe32(image.data() + 10, 54);
  WriteLe32(image.data() + 14, 40);
  WriteLe32(image.data() + 18, static_cast<uint32_t>(width));
  WriteLe32(image.data() + 22, static_cast<uint32_t>(height));
  image[26] = 1;
  image[28] = 32;
  // The buffer is already zeroed, so value 0 skips the loop. Otherwise each pixel gets value
  // little-endian: 0xFF000000 gives bytes 00 00 00 FF.
  if (value != 0) {
    for (size_t at = 54; at < image.size(); at += 4) WriteLe32(image.data() + at, value);
  }
  return image;
}

void ConvertToNibbles(const uint8_t* src, uint16_t* dst, int32_t width, int32_t height, bool dither) {
  if (!dither) {
    for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
      const uint8_t* p = src + i * 4;
      // Each byte rounds to the nearest of 16 levels, (v * 15 + 127) / 255: 128 gives 2047 / 255 =
      // 8. Byte 0 lands in the top nibble, byte 3 in the bottom.
      dst[i] = static_cast<uint16_t>(((p[0] * 15 + 127) / 255) << 12 | ((p[1] * 15 + 127) / 255) << 8 |
                                     ((p[2] * 15 + 127) / 255) << 4 | ((p[3] * 15 + 127) / 255));
    }
    return;
  }
  // Floyd-Steinberg per byte: errors (in 1/16) of this row and the next.
  std::vector<int32_t> here(static_cast<size_t>(width + 2) * 4, 0);
  // Each row holds width + 2 pixels of four channels. Pixel x sits at entry x + 1, so entries x
  // and x + 2 take the neighbours' shares without edge checks.
  std::vector<int32_t> next(static_cast<size_t>(width + 2) * 4, 0);
  for (int32_t y = 0; y < height; ++y) {
    // next held the previous row's carried errors before the swap, so it must be zeroed first.
    std::fill(next.begin(), next.end(), 0);
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* p = src + (static_cast<size_t>(y) * width + x) * 4;
      uint16_t packed = 0;
      for (int c = 0; c < 4; ++c) {
        // Works in 1/16 units so the fractional shares keep precision. Carried errors can push the
        // value out of range, hence the clamp to 0..4080.
        const int32_t want = std::clamp(p[c] * 16 + here[(x + 1) * 4 + c], 0, 255 * 16);
        // The nearest of the levels 0..15, rounded by half a step. Byte 128 with no carried error:
        // want 2048, level (30720 + 2040) / 4080 = 8.
        const int32_t level = (want * 15 + 255 * 8) / (255 * 16);
        // A level in 1/16 units is level * 272. In the example, 2048 - 2176 = -128, spread as -56
        // to the right, -24 below-left, -40 below and -8 below-right.
        const int32_t error = want - level * 255 * 16 / 15;
        here[(x + 2) * 4 + c] += error * 7 / 16;
        next[x * 4 + c] += error * 3 / 16;
        next[(x + 1) * 4 + c] += error * 5 / 16;
        next[(x + 2) * 4 + c] += error / 16;
        packed = static_cast<uint16_t>(packed | level << (12 - 4 * c));
      }
      dst[static_cast<size_t>(y) * width + x] = packed;
    }
    std::swap(here, next);
  }
}

GpuTexture* CreateGpuTexture(int32_t width, int32_t height, const char* call) {
  plat::GpuLock lock;
  // A zero name means creation failed, and no record is allocated.
  const uint32_t name = plat::CreateTexture(width, height, TileFormat(), call);
  if (name == 0) return nullptr;
  // Stamps the current generation. If the record cannot be allocated, the texture is released at
  // once.
  auto* texture = new (std::nothrow) GpuTexture{name, plat::GpuGeneration(), width, height};
  if (texture == nullptr) plat::ReleaseTexture(name);
  return texture;
}

int32_t FillGpuTexture(GpuTexture* texture, const uint8_t* pixels) {
  plat::GpuLock lock;
  // A stale handle or null pixels gives -1 without touching the device.
  if (!GpuTextureLive(texture) || pixels == nullptr) return -1;
  // The 16-bit path packs into a temporary buffer, with error diffusion when g_textureDithering is
  // non-zero. The 32-bit path uploads the caller's pixels as they are. Either way the result is
  // UpdateSurface's.
  if (TileFormat() == plat::GpuFormat::NIBBLES_4) {
    std::vector<uint16_t> packed(static_cast<size_t>(texture->width) * texture->height);
    ConvertToNibbles(pixels, packed.data(), texture->width, texture->height, g_textureDithering != 0);
    return plat::UpdateSurface(texture->name, texture->width, texture->height, plat::GpuFormat::NIBBLES_4,
                               packed.data());
  }
  return plat::UpdateSurface(texture->name, texture->width, texture->height, plat::GpuFormat::BYTES_4, pixels);
}

bool GpuTextureLive(const GpuTexture* texture) {
  // The generation must match, so a handle made before a release and re-creation reads as dead
  // even when its name has been reused.
  return texture != nullptr && plat::GpuDeviceExists() && texture->generation == plat::GpuGeneration();
}

void ReleaseGpuTexture(GpuTexture*& texture) {
  if (texture == nullptr) return;
  plat::GpuLock lock;
  // The device texture is freed only when live, but the record is always deleted and the caller's
  // pointer nulled, so a second call does nothing.
  if (GpuTextureLive(texture)) plat::ReleaseTexture(texture->name);
  delete texture;
  texture = nullptr;
}

int32_t OpenDirect3D() {
  // Each failing step shows its box and returns -1; InitDirect3D then releases what the earlier
  // steps made.
  if (plat::Direct3DCreate() != 0) {
    Box("", "[DX]オブジェクトを生成できませんでした。");
    return -1;
  }
  g_gpuDevice.display = true;
  SetupPresentParameters();
  if (CreateRenderDevice() != 0) return -1;
  if (plat::GetBackBuffer(&g_gpuDevice.backBuffer) != 0) {
    Box(SysText("エラー"), "バックバッファサーフェス取得に失敗しました。");
    return -1;
  }
  if (plat::CreateOffscreenPlainSurface(g_gpuDevice.backWidth, g_gpuDevice.backHeight) != 0) {
    Box(SysText("エラー"), "オフスクリーンサーフェスを生成できませんでした。");
    return -1;
  }
  g_gpuDevice.readBackSurface = true;
  return 0;
}

void SetupPresentParameters() {
  const WindowRecord& main = MainWindow();
  // The script screen's size, or 640 x 480 when the window has none yet.
  g_gpuDevice.backWidth = main.logicalWidth > 0 ? main.logicalWidth : 640;
  g_gpuDevice.backHeight = main.logicalHeight > 0 ? main.logicalHeight : 480;
}

int32_t CreateRenderDevice() {
  constexpr uint32_t HARDWARE_VERTEX_PROCESSING = 0x46;
  constexpr uint32_t MIXED_VERTEX_PROCESSING = 0x86;
  const int32_t w = g_gpuDevice.backWidth;
  const int32_t h = g_gpuDevice.backHeight;
  // Hardware vertex processing is tried first unless the setting turns it off; mixed processing is
  // the second try.
  bool made = g_noHardwareVertexProcessing == 0 && plat::CreateDevice(HARDWARE_VERTEX_PROCESSING, w, h) == 0;
  if (!made) made = plat::CreateDevice(MIXED_VERTEX_PROCESSING, w, h) == 0;
  // Both tries failed: the display that OpenDirect3D opened is released here and its flag cleared.
  if (!made) {
    Box("", "[Direct3D初期化エラー]Direct3Dの初期化に失敗しました。");
    plat::ReleaseDisplay();
    g_gpuDevice.display = false;
    return -1;
  }
  g_gpuDevice.device = true;
  Log("device: " + plat::GpuRendererName());
  return 0;
}

int32_t CheckDeviceCaps() {
  // Later calls return 0 at once, so the limits come from the first check after a reset.
  if (g_capsChecked) return 0;
  g_capsChecked = true;
  const plat::GpuCaps caps = plat::GetDeviceCaps();
  Log("caps: " + std::to_string(caps.maxTextureWidth) + "x" + std::to_string(caps.maxTextureHeight) + " shader " +
      std::to_string(caps.pixelShaderVersion));
  g_maxTextureWidth = caps.maxTextureWidth;
  g_maxTextureHeight = caps.maxTextureHeight;
  // The version, in tens (20 is 2.0), is snapped: 30 and up to 30, 20 to 29 to 20, 15 to 19 to 14,
  // below 10 to 0, while 10 to 14 stay. Only the test below uses it.
  int32_t version = caps.pixelShaderVersion;
  if (version >= 30) {
    version = 30;
  } else if (version >= 20) {
    version = 20;
  } else if (version > 14) {
    version = 14;
  } else if (version < 10) {
    version = 0;
  }
  // Anything below 2.0 returns 1 after the box, so InitDirect3D releases the device and the engine
  // draws on the processor.
  if (version < 20) {
    ShowMessageBox(SysText("環境チェック"), "%s",
                   SysText("ビデオカードにピクセルシェーダ 2.0以降 が実装されていません。\r\n"
                           "ビデオカードが推奨スペック(※DirectX9.0 に対応したAGP/PCI-E接続ビデオカード、"
                           "もしくはチップセット)を\r\n満たしていない可能性があります。\r\n\r\n"
                           "[vtconfig.exe]を起動して頂き、ゲーム画面の描画方法の項目を【 CPU(バイリニア) 】に"
                           "セットして\r\n起動し直していただければ動作いたします。"));
    return 1;
  }
  return 0;
}

int32_t SetupDeviceStates() {
  if (g_gpuCompose != 0 || g_gpuPresent != 0) {
    // The vertex format code, chosen by the present filter, is only logged.
    const uint32_t fvf = g_presentFilter == 3 ? 0x844 : g_presentFilter == 2 ? 0x444 : 0x144;
    Log("SetFVF " + std::to_string(fvf));
  }
  // Culling, depth and lighting stay off; blending is on (platform/gpu).
  g_gpuDevice.renderTexture = CreateGpuTexture(g_gpuDevice.backWidth, g_gpuDevice.backHeight, "CreateTexture");
  if (g_gpuDevice.renderTexture == nullptr) {
    Box("", "Render テクスチャを生成できませんでした。");
    return -1;
  }
  g_gpuDevice.captureTexture = CreateGpuTexture(g_gpuDevice.backWidth, g_gpuDevice.backHeight, "CreateTexture");
  if (g_gpuDevice.captureTexture == nullptr) {
    Box("", "GetSS テクスチャを生成できませんでした。");
    return -1;
  }
  // The solid textures are made only for GPU composition. A failure shows its box and leaves the
  // pointer null, but this step still returns 0.
  if (g_gpuCompose != 0) {
    g_gpuDevice.whiteTexture = MakeSolidTexture(0xFFFFFFFFu, "WHITETEXBUF ERROR.");
    g_gpuDevice.blackTexture = MakeSolidTexture(0xFF000000u, "BLACKTEXBUF ERROR.");
  }
  return 0;
}

int32_t SetupVertexDeclaration() {
  if (plat::CreateVertexDeclaration() != 0) {
    Box("", "CreateVertexDeclaration エラー.");
    return 1;
  }
  g_gpuDevice.vertexDeclaration = true;
  return 0;
}

int32_t LoadEffect() {
  // Compiles in enum order. The first failure releases every program, including the earlier
  // successes, and clears both flags.
  for (int i = 0; i < PROGRAM_COUNT; ++i) {
    g_gpuDevice.programs[i] =
        plat::CreateProgram(CompiledEffect.vertex, CompiledEffect.fragment[i], "D3DXCreateEffect");
    if (g_gpuDevice.programs[i] == 0) {
      ReleasePrograms();
      Box("", "[エラー] Shader Init Error.");
      return -1;
    }
  }
  g_gpuDevice.effectLoaded = true;
  // effectLoaded is already set, so when either check below fails, ReleaseDirect3D's
  // ReleasePrograms is what clears it.
  if (!plat::GpuCallSucceeds("GetTechniqueByName VT_ShaderTest1")) {
    Box("", "指定されたテクニック名が見つかりませんでした。");
    return -1;
  }
  if (!plat::GpuCallSucceeds("SetTechnique")) {
    Box("", "指定されたテクニックが設定できませんでした。");
    return -1;
  }
  g_gpuDevice.techniqueSet = true;
  return 0;
}

// Holds the GPU lock for the whole start-up. Draw states are reset first, so the first layer after
// a re-creation does not inherit the old program and blend.
int32_t InitDirect3D() {
  plat::GpuLock lock;
  ResetDrawStates();
  if (OpenDirect3D() != 0) {
    ReleaseDirect3D();
    return 1;
  }
  // The motion driver gets the native display, context and loader once the context exists.
  if (MotionPluginAvailable()) {
    InitEmoteTransforms();
    const plat::GpuNativeHandles native = plat::GpuNative();
    CreateEmoteDriver(native.display, native.context, native.getProcAddress);
  }
  // Caps, open and effect failures return 1 (draw on the processor); only a missing render or
  // capture texture returns -1 (end the program).
  if (CheckDeviceCaps() != 0) {
    ReleaseDirect3D();
    return 1;
  }
  if (SetupDeviceStates() != 0) {
    ReleaseDirect3D();
    return -1;
  }
  // Its result is not checked; a failure shows its own box and start-up goes on.
  SetupVertexDeclaration();
  if (LoadEffect() != 0) {
    ReleaseDirect3D();
    return 1;
  }
  return 0;
}

void ReleaseRenderTargets() {
  plat::GpuLock lock;
  plat::Record("ReleaseRenderTargets", "");
  ReleaseTargetTextures();
}

void ReleaseDirect3D() {
  plat::GpuLock lock;
  plat::Record("ReleaseDirect3D", "");
  // Frees the solid textures, every layer's tiles, the target textures and the programs before the
  // context and display, so each texture is freed while its device exists.
  ReleaseGpuTexture(g_gpuDevice.whiteTexture);
  ReleaseGpuTexture(g_gpuDevice.blackTexture);
  // Every layer's tiles, wherever the layer hangs: the device goes.
  if (g_layerRoot != nullptr) RefreshSubtreeTextures(g_layerRoot, 1);
  ReleaseTargetTextures();
  ReleasePrograms();
  g_gpuDevice.vertexDeclaration = false;
  // CaptureSceneGpu treats a zero back buffer as no device to capture with.
  g_gpuDevice.backBuffer = 0;
  g_gpuDevice.readBackSurface = false;
  plat::ReleaseDevice();
  g_gpuDevice.device = false;
  plat::ReleaseDisplay();
  g_gpuDevice.display = false;
}

void ClearRenderTarget() {
  plat::GpuLock lock;
  plat::Clear(0x00000000u);
}

void ResetGpuDevice() {
  // The layer tree may be gone already: layers' tiles become stale handles,
  // which their release only frees.
  plat::GpuLock lock;
  // Unlike ReleaseDirect3D, this touches neither the layer tree nor the context; ReleaseGpuTexture
  // deletes stale records without releasing a texture.
  ReleaseGpuTexture(g_gpuDevice.whiteTexture);
  ReleaseGpuTexture(g_gpuDevice.blackTexture);
  ReleaseGpuTexture(g_gpuDevice.renderTexture);
  ReleaseGpuTexture(g_gpuDevice.captureTexture);
  ReleasePrograms();
  plat::ReleaseDisplay();
  // Clears every flag, pointer and program name at once, the upload record included.
  g_gpuDevice = GpuDevice{};
  g_maxTextureWidth = g_maxTextureHeight = 256;
  g_capsChecked = false;
  ResetDrawStates();
}

}  // namespace vt
