// The presenter on the headless canvases, compared bit for bit: painting a
// hidden window black once, 1:1 frames, the full-screen stretch and the
// scaled paths of a maximised window.
#include "render/presentation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/engine_settings.h"
#include "common/globals.h"
#include "common/screen_state.h"
#include "common/window_record.h"
#include "layers/layer_record.h"
#include "pixels/worker_pool.h"
#include "platform/desktop/surface.h"
#include "platform/desktop/windows.h"
#include "script/object_tree.h"
#include "shell/engine_reset.h"

namespace vt {
namespace {

// A root layer with a pattern of pixels, the buffer with its spare row.
struct TestLayer {
  // The buffer holds width * (height + 1) + 1 pixels, a spare row and one more pixel beyond the
  // picture. Each opaque pixel stores x in its low 12 bits and y above them, so pixel (5, 7) is
  // 0xFF007005 and a wrong source pixel shows up as a wrong value.
  TestLayer(int32_t width, int32_t height) : pixels(static_cast<size_t>(width) * (height + 1) + 1) {
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) pixels[static_cast<size_t>(y) * width + x] = 0xFF000000u | (y << 12) | x;
    layer.width = width;
    layer.height = height;
    layer.visible = 1;
    layer.needsCompose = 1;
    // The update rectangle uses inclusive corners and here covers the whole layer.
    layer.updateRect = {0, 0, width - 1, height - 1};
    // The record points into the vector, so the TestLayer must outlive every present that reads it
    // and the vector must never be resized.
    layer.pixels = reinterpret_cast<uint8_t*>(pixels.data());
    // Show puts this node in the window, and the node reaches the record through its payload.
    node.payload = &layer;
  }
  // Uses the layer's width as the row length, the same layout the constructor filled.
  uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * layer.width + x]; }
  std::vector<uint32_t> pixels;
  LayerRecord layer{};
  ObjectNode node{};
};

class PresentationTest : public testing::Test {
 protected:
  // The engine is reset before and after each test, so the present counters, scale settings and
  // windows set by one test cannot reach the next.
  void SetUp() override { ResetEngine(); }
  void TearDown() override { ResetEngine(); }

  // Window id showing the layer, with a client of the given size.
  WindowRecord& Show(int id, TestLayer& l, int32_t clientWidth, int32_t clientHeight) {
    WindowRecord& w = g_windows[id];
    plat::WindowCreateParams params;
    params.clientWidth = clientWidth;
    params.clientHeight = clientHeight;
    w.handle = plat::CreateWindow(params);
    w.visible = 1;
    w.logicalWidth = l.layer.width;
    w.logicalHeight = l.layer.height;
    w.shownLayer = &l.node;
    return w;
  }
  // Sets the client size and the drawn size, then requires ResizeFrameBuffer to succeed. Each test
  // calls it before Show.
  void Drawn(int32_t cw, int32_t ch, int32_t dw, int32_t dh) {
    g_clientWidth = cw;
    g_clientHeight = ch;
    g_drawnWidth = dw;
    g_drawnHeight = dh;
    ASSERT_EQ(ResizeFrameBuffer(), 0);
  }
  // The caller passes the canvas row length, which is the client width the window was created
  // with.
  static uint32_t CanvasAt(const WindowRecord& w, int32_t width, int32_t x, int32_t y) {
    return plat::CanvasPixels(w.handle)[static_cast<size_t>(y) * width + x];
  }
};

TEST_F(PresentationTest, ClientOfTheScriptScreenGetsTheFrameOneToOne) {
  TestLayer l(64, 48);
  Drawn(64, 48, 64, 48);
  WindowRecord& w = Show(0, l, 64, 48);
  EXPECT_EQ(PresentWindow(&w), 0);
  // A 1:1 frame equals the layer's first 64 * 48 pixels, without the spare row.
  EXPECT_EQ(plat::CanvasPixels(w.handle), std::vector<uint32_t>(l.pixels.begin(), l.pixels.begin() + 64 * 48));
  EXPECT_EQ(g_presentCounts.direct, 1u);
  EXPECT_EQ(g_presentCounts.nearest + g_presentCounts.bilinear + g_presentCounts.bilinearThreaded, 0u);
  EXPECT_EQ(w.paintedBlack, 1);
  EXPECT_EQ(w.bitmapInfo.width, 64);
  EXPECT_EQ(w.bitmapInfo.height, -48);  // top-down
}

TEST_F(PresentationTest, HiddenWindowIsPaintedBlackOnceAndShowsTheNextFrameAgain) {
  TestLayer l(32, 16);
  Drawn(32, 16, 32, 16);
  WindowRecord& w = Show(0, l, 32, 16);
  ASSERT_EQ(PresentWindow(&w), 0);
  w.visible = 0;
  // Two presents while hidden must still paint black only once.
  PresentWindow(&w);
  PresentWindow(&w);
  EXPECT_EQ(g_presentCounts.paintedBlack, 1u);
  EXPECT_EQ(plat::CanvasPixels(w.handle), std::vector<uint32_t>(32 * 16, 0));
  // Shown again: the next composed frame is presented.
  w.visible = 1;
  PresentWindow(&w);
  EXPECT_EQ(CanvasAt(w, 32, 5, 7), l.At(5, 7));
  // A root that is not visible counts as nothing to show.
  l.layer.visible = 0;
  // The window was shown again after the first black paint, so an invisible root paints black a
  // second time.
  PresentWindow(&w);
  EXPECT_EQ(g_presentCounts.paintedBlack, 2u);
}

TEST_F(PresentationTest, NothingIsPresentedWithoutAChange) {
  TestLayer l(8, 8);
  Drawn(8, 8, 8, 8);
  WindowRecord& w = Show(0, l, 8, 8);
  // With nothing to compose, no present happens, and with an empty update rectangle there is none
  // either. With a quit request the call returns 1, so the direct count stays 0 after all three
  // calls.
  l.layer.needsCompose = 0;
  PresentWindow(&w);
  l.layer.needsCompose = 1;
  l.layer.updateRect = EMPTY_UPDATE_RECT;
  PresentWindow(&w);
  l.layer.updateRect = {0, 0, 7, 7};
  g_quitRequested.store(1);
  EXPECT_EQ(PresentWindow(&w), 1);
  EXPECT_EQ(g_presentCounts.direct, 0u);
}

TEST_F(PresentationTest, SubWindowsAreBlittedAtTheLayersPlace) {
  TestLayer l(8, 4);
  l.layer.x = 3;
  l.layer.y = 2;
  Drawn(640, 480, 640, 480);
  WindowRecord& w = Show(2, l, 16, 8);
  // Show does not set the id, and the sub-window path is chosen only once the id is 2.
  w.id = 2;
  PresentWindow(&w);
  EXPECT_EQ(CanvasAt(w, 16, 3, 2), l.At(0, 0));
  EXPECT_EQ(CanvasAt(w, 16, 10, 5), l.At(7, 3));
  EXPECT_EQ(CanvasAt(w, 16, 2, 2), 0u);
}

TEST_F(PresentationTest, AnUpdateOfTheDrawnSizeIsStillScaled) {
  // 800 x 600 drawn at 640 x 480; a 640 x 480 change is no 1:1 frame.
  TestLayer l(800, 600);
  // The layer is 800 x 600, so the frame is scaled even though the update matches the drawn size.
  // The last column maps to 639 * 800 / 640 = 798.75, which gives source x 798, and the last row
  // to 479 * 600 / 480 = 598.75, which gives source y 598.
  l.layer.updateRect = {0, 0, 639, 479};
  Drawn(640, 480, 640, 480);
  // Turning bilinear scaling off selects the nearest scaler for this window.
  g_bilinearScaling = 0;
  WindowRecord& w = Show(0, l, 640, 480);
  PresentWindow(&w);
  EXPECT_EQ(g_presentCounts.direct, 0u);
  EXPECT_EQ(g_presentCounts.nearest, 1u);
  EXPECT_EQ(CanvasAt(w, 640, 639, 479), l.At(798, 598));
}

TEST_F(PresentationTest, FullScreenOriginalIsStretchedNearestAndCentred) {
  TestLayer l(640, 480);
  g_fullScreen = 1;
  g_scaleMode = SCALE_ORIGINAL;
  // A 4:3 picture 1080 high is 1440 wide, which leaves (1920 - 1440) / 2 = 240 black columns on
  // each side.
  Drawn(1920, 1080, 1440, 1080);
  WindowRecord& w = Show(0, l, 1920, 1080);
  PresentWindow(&w);
  EXPECT_EQ(g_presentCounts.stretched, 1u);
  EXPECT_EQ(g_presentOffsetX, 240);
  EXPECT_EQ(g_presentOffsetY, 0);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {1439, 1079}, {700, 333}, {3, 1000}})
    EXPECT_EQ(CanvasAt(w, 1920, 240 + x, y), l.At(x * 640 / 1440, y * 480 / 1080)) << x << "," << y;
  // Columns 239 and 1680 = 240 + 1440 lie just outside the picture and must stay black.
  EXPECT_EQ(CanvasAt(w, 1920, 239, 500), 0u);
  EXPECT_EQ(CanvasAt(w, 1920, 1680, 500), 0u);
}

TEST_F(PresentationTest, MaximisedAlwaysScalesBilinearly) {
  TestLayer l(64, 48);
  g_maximized = 1;
  g_scaleMode = SCALE_ORIGINAL;
  g_bilinearScaling = 0;
  // The drawn 128 x 96 is centred in a client 200 wide at (200 - 128) / 2 = 36. It is scaled
  // bilinearly even though g_bilinearScaling is 0, because the window is maximised.
  Drawn(200, 96, 128, 96);
  WindowRecord& w = Show(0, l, 200, 96);
  PresentWindow(&w);
  EXPECT_EQ(g_presentCounts.bilinear + g_presentCounts.bilinearThreaded, 1u);
  EXPECT_EQ(g_presentCounts.nearest + g_presentCounts.stretched + g_presentCounts.direct, 0u);
  EXPECT_EQ(g_presentOffsetX, 36);
  // The picture's corners land on the layer's corners.
  EXPECT_EQ(CanvasAt(w, 200, 36, 0), l.At(0, 0));
  EXPECT_EQ(CanvasAt(w, 200, 36 + 127, 95), l.At(63, 47));
  EXPECT_EQ(CanvasAt(w, 200, 35, 0), 0u);
}

TEST_F(PresentationTest, ScaledFramesAreTheSameOnOneAndFourWorkers) {
  TestLayer l(97, 61);
  g_maximized = 1;
  Drawn(300, 200, 301, 189);
  WindowRecord& w = Show(0, l, 301, 200);
  std::vector<uint32_t> canvases[2];
  // Each mode is first presented on 1 worker and stored in canvases[bilinear], then presented on 4
  // workers and compared with the stored canvas.
  for (const int32_t workers : {1, 4}) {
    ASSERT_EQ(RestartWorkerThreads(workers), 0);
    for (const int32_t bilinear : {1, 0}) {
      g_bilinearScaling = bilinear;
      // Bilinear output needs the maximised state (see the previous test), so mode 0 also clears
      // it to get the nearest scaler.
      g_maximized = static_cast<uint8_t>(bilinear);
      // Sets a pending change so that every pass presents a frame.
      l.layer.needsCompose = 1;
      plat::SetCanvasSize(w.handle, 301, 200);  // black again
      PresentWindow(&w);
      const std::vector<uint32_t> canvas = plat::CanvasPixels(w.handle);
      if (workers == 1) {
        canvases[bilinear] = canvas;
      } else {
        EXPECT_EQ(canvas, canvases[bilinear]) << "bilinear " << bilinear;
      }
    }
  }
  // Stops the pool started here so no workers outlive the test.
  StopWorkerThreads();
}

}  // namespace
}  // namespace vt
