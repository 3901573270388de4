// A lost GPU device with motion players on it, end to end on Mesa's
// llvmpipe: a game of our tools makes a ".psb" layer uploaded as tiles and
// a capture layer, plays timelines and sets a variable; the GPU pass draws
// the player through the plug-in's test double; a requested reset makes the
// pass release the players and the driver, re-make the device and reload
// the layer, after which the variable and the timeline still playing come
// back, the ended one does not, and the capture shows the same picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/render_flags.h"
#include "common/window_record.h"
#include "layers/commands/layer_set_command.h"
#include "layers/layer_record.h"
#include "media/commands/emote_commands.h"
#include "media/emote_bridge.h"
#include "motion_file.h"
#include "pixels/blend.h"
#include "pixels/pixel_ops.h"
#include "pixels/pixel_tables.h"
#include "render/gpu_device.h"
#include "render/gpu_pass.h"
#include "script/object_tree.h"
#include "tests/support/harness.h"
#include "tools/emote_command_writer.h"
#include "tools/flow_writer.h"
#include "tools/image_writer.h"
#include "tools/layer_set_writer.h"
#include "tools/project_writer.h"

namespace vt {
namespace {

using tools::EmoteCall;
using tools::ExpressionBuilder;
using tools::LayerSetCall;

ExpressionBuilder T(const std::string& text) { return ExpressionBuilder().Text(text); }

constexpr int32_t W = 160;
constexpr int32_t H = 120;
const std::string POUND = "\x81\x92";

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(MotionDeviceLossTest, PlayersComeBackAfterTheDeviceIsRemade) {
  const std::string log =
      (std::filesystem::temp_directory_path() / ("vantir-motion-loss-" + std::to_string(::getpid()) + ".log")).string();
  std::remove(log.c_str());
  ::setenv("VANTIR_TEST_MOTION_LOG", log.c_str(), 1);
  ::setenv(EMOTE_PLUGIN_DIR_VARIABLE, VANTIR_MOTION_DOUBLE_ROOT "/full", 1);
  auto h = std::make_unique<test::ScriptHarness>();

  tools::FlowWriter w;
  w.Label("SYSTEM_START");
  tools::WriteLayerSet(w, LayerSetCall(T("capture"))
                              .Set(LAYER_ARG_ORDER, 100)
                              .Text(LAYER_ARG_IMAGE, T("cg\\capture"))
                              .Set(LAYER_ARG_CAPTURE, 1));
  tools::WriteLayerSet(w, LayerSetCall(T("chara"))
                              .Set(LAYER_ARG_ORDER, 1)
                              .Text(LAYER_ARG_IMAGE, T("motion\\a"))
                              .Set(LAYER_ARG_UPLOAD, 1)
                              .Set(LAYER_ARG_X, 10)
                              .Set(LAYER_ARG_Y, 20));
  // The main timeline "wave" (10 frames) will have ended; the blended
  // "blink" still plays.
  tools::WriteEmoteControl(w, EmoteCall().Layer(T("chara")).Text(EMOTE_ARG_TIMELINE, T("wave")).Set(EMOTE_ARG_PLAY, 1));
  tools::WriteEmoteControl(w, EmoteCall()
                                  .Layer(T("chara"))
                                  .Text(EMOTE_ARG_TIMELINE, T("blink"))
                                  .Set(EMOTE_ARG_PLAY, 2)
                                  .Set(EMOTE_ARG_WEIGHT, 50));
  tools::WriteEmoteControl(w,
                           EmoteCall().Layer(T("chara")).Text(EMOTE_ARG_VAR_TEXT, T("mouth" + POUND + "750" + POUND)));
  w.End();
  tools::ProjectDescription project = tools::MinimalProject();
  project.settings.screenWidth = W;
  project.settings.screenHeight = H;
  tools::AddScript(project, 0, "script\\main.txt", w.script());
  motion_double::MotionFile motion;
  motion.colour = 0xFFC04020u;
  motion.timelines = {{"wave", 10.0f}, {"blink", 1000.0f}};
  motion.variables = {{"mouth", 0.0f}};
  tools::ProjectFiles files;
  files["motion\\a.psb"] = motion_double::WriteMotionFile(motion);
  files["cg\\capture.png"] = tools::WritePngFromBgra(W, H, std::vector<uint8_t>(size_t{W} * H * 4, 0x33), false);

  // Start-up's order: the plug-in, then the game, then the device on the
  // machine's driver, which makes the plug-in's driver on its context.
  ASSERT_EQ(LoadEmoteLibraries(), 0);
  ASSERT_EQ(g_emoteAvailable, 1);
  ASSERT_EQ(h->Start(project, false, files), 0);
  InstallPixelOps();
  BuildBlendTables();
  MainWindow().visible = 1;
  g_gpuCompose = 1;
  ASSERT_EQ(InitDirect3D(), 0) << "no GPU device: is Mesa (libegl-mesa0, libgl1-mesa-dri) installed?";
  h->Run(100);
  ASSERT_TRUE(h->Finished());
  ObjectNode* node = FindNodeByPath(g_layerRoot, "W0/chara", 2);
  ASSERT_NE(node, nullptr);
  LayerRecord* chara = static_cast<LayerRecord*>(node->payload);
  ASSERT_NE(chara->motionPlayer, nullptr);
  ASSERT_EQ(chara->gpuKind, GPU_KIND_PLAYER);
  LayerRecord* capture = g_sceneCaptureLayer;
  ASSERT_NE(capture, nullptr);
  AdvanceEmotePlayer(chara, 20 / 0.06f);  // 20 frames: "wave" has ended

  ASSERT_EQ(RenderSceneGpu(), 0);
  const std::vector<uint8_t> before(capture->pixels, capture->pixels + size_t{W} * H * 4);
  // The rectangle: (10, 19) of the tile, drawn at the layer's (10, 20).
  const uint8_t* corner = &before[(size_t{W} * 39 + 20) * 4];
  EXPECT_EQ(std::vector<uint8_t>(corner, corner + 3), (std::vector<uint8_t>{0x20, 0x40, 0xC0}));
  EXPECT_EQ(before[(size_t{W} * 38 + 20) * 4 + 2], 0);

  // The reset: snapshot, release, a new device and driver, the reload.
  g_deviceResetRequest = 1;
  const size_t linesBefore = ReadLines(log).size();
  ASSERT_EQ(RenderSceneGpu(), 0);
  EXPECT_EQ(g_deviceResetRequest, 0);
  EXPECT_EQ(g_gpuCompose, 1);
  std::vector<std::string> calls;
  const std::vector<std::string> lines = ReadLines(log);
  for (size_t i = linesBefore; i < lines.size(); ++i) {
    const std::string ordinal = lines[i].substr(0, lines[i].find(' '));
    if (ordinal == "202" || ordinal == "102" || ordinal == "2" || ordinal == "119" || ordinal == "233" ||
        ordinal == "245" || ordinal == "247" || ordinal == "251")
      calls.push_back(lines[i]);
  }
  const std::vector<std::string> expected = {"202 p1", "102 d1", "2 d2 gl=1", "119 p2 colour=ffc04020",
                                             // The variable and the blended timeline still playing come back.
                                             "233 p2 mouth 0.75 0 0", "251 p2 blink 0 0", "245 p2 blink 3"};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(IsEmoteTimelinePlaying(chara, "blink"), 1);
  EXPECT_EQ(IsEmoteTimelinePlaying(chara, "wave"), 0);
  char variables[EMOTE_TEXT_SIZE];
  ListEmoteVariables(chara, variables);
  EXPECT_EQ(std::string(variables), "mouth" + POUND + "750" + POUND);
  // The new device draws the same picture.
  EXPECT_EQ(std::vector<uint8_t>(capture->pixels, capture->pixels + size_t{W} * H * 4), before);

  h.reset();
  ::unsetenv(EMOTE_PLUGIN_DIR_VARIABLE);
  ::unsetenv("VANTIR_TEST_MOTION_LOG");
  std::remove(log.c_str());
}

}  // namespace
}  // namespace vt
