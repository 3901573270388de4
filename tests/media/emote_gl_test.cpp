// The motion plug-in drawing through the bridge into a GL texture on Mesa's
// llvmpipe: the test makes an EGL context without a surface (as the GPU
// device does), gives its handles to CreateEmoteDriver, and reads the
// texture back after the bridge's per-frame calls. The plug-in is the test
// double; it clears its rectangle of the target (row 0 at the top).
#ifdef VANTIR_HAVE_EGL
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "layers/layer_record.h"
#include "media/emote_bridge.h"
#include "motion_file.h"
#include "shell/engine_reset.h"

namespace vt {
namespace {

class EmoteGlTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetEngine();
    const auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay != nullptr)
      display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) GTEST_SKIP() << "no EGL display";
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    context_ = eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context_ == EGL_NO_CONTEXT || !eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_))
      GTEST_SKIP() << "no EGL context";
    ::setenv(EMOTE_PLUGIN_DIR_VARIABLE, VANTIR_MOTION_DOUBLE_ROOT "/full", 1);
  }
  void TearDown() override {
    ResetEngine();
    ::unsetenv(EMOTE_PLUGIN_DIR_VARIABLE);
    // The display stays initialised: terminating it unloads Mesa's driver,
    // whose own blocks would then read as leaks.
    if (context_ != EGL_NO_CONTEXT) {
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      eglDestroyContext(display_, context_);
    }
  }

  // A W x H texture cleared to the pass's colour 0x00808080.
  GLuint Tile() {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    if (framebuffer_ == 0) glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glViewport(0, 0, W, H);
    glClearColor(0x80 / 255.0f, 0x80 / 255.0f, 0x80 / 255.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    return texture;
  }
  // The texture's pixels in the engine's byte order, row 0 first.
  std::vector<uint8_t> Read(GLuint texture) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::vector<uint8_t> rgba(static_cast<size_t>(W) * H * 4);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  }

  static constexpr int W = 64;
  static constexpr int H = 48;
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  GLuint framebuffer_ = 0;
};

TEST_F(EmoteGlTest, ThePlayerDrawsItsRectangleIntoTheTile) {
  LoadEmoteLibraries();
  ASSERT_EQ(g_emoteAvailable, 1);
  ASSERT_EQ(CreateEmoteDriver(display_, context_, reinterpret_cast<void* (*)(const char*)>(&eglGetProcAddress)), 0);
  motion_double::MotionFile file;
  file.colour = 0xFFC04020u;  // BGRA bytes 20 40 C0 FF
  file.width = 8;
  file.height = 4;
  const std::vector<uint8_t> image = motion_double::WriteMotionFile(file);
  LayerRecord layer = {};
  layer.scaleX = 10000;
  layer.colourTone = EMOTE_NEUTRAL_TONE;
  layer.x100 = 1000;
  layer.y100 = 2000;
  ASSERT_EQ(LoadEmotePlayer(&layer, image.data(), static_cast<uint32_t>(image.size())), 0);
  const GLuint tile = Tile();
  DrawEmoteLayer(&layer, tile, W, H, W, H);
  const std::vector<uint8_t> pixels = Read(tile);
  // The player's origin lands at the layer's position: (10.5, 19.5) by the
  // transforms, so the 8 x 4 rectangle covers x 10..17 and y 19..22, in the
  // engine's byte order B, G, R, A like every tile.
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const uint8_t* p = &pixels[(static_cast<size_t>(y) * W + x) * 4];
      const bool inside = x >= 10 && x < 18 && y >= 19 && y < 23;
      const std::vector<uint8_t> expected =
          inside ? std::vector<uint8_t>{0x20, 0x40, 0xC0, 0xFF} : std::vector<uint8_t>{0x80, 0x80, 0x80, 0x00};
      ASSERT_EQ(std::vector<uint8_t>(p, p + 4), expected) << x << ", " << y;
    }
  }
  // The switch off: the tile keeps its cleared colour.
  SetEmoteLayerSwitch(&layer, 0);
  const GLuint second = Tile();
  DrawEmoteLayer(&layer, second, W, H, W, H);
  const std::vector<uint8_t> untouched = Read(second);
  for (size_t i = 0; i < untouched.size(); i += 4) ASSERT_EQ(untouched[i + 3], 0) << i / 4;
  ReleaseEmotePlayer(&layer);
  glDeleteFramebuffers(1, &framebuffer_);
  glDeleteTextures(1, &tile);
  glDeleteTextures(1, &second);
}

}  // namespace
}  // namespace vt
#endif
