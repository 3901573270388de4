// The motion road end to end: the vantir program, headless on Mesa's
// llvmpipe, runs a packed game of our tools with the motion plug-in's test
// double in the game folder. Start-up loads the plug-in and composes on the
// GPU; a ".psb" layer uploaded as tiles gets a player that the GPU pass draws
// into its tile each changed frame; a full-screen capture layer takes the
// pass's read-back, which the frame dump shows; deleting the layer and
// ending the game release everything. The double logs each call it gets.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "media/commands/emote_commands.h"
#include "media/emote_bridge.h"
#include "tests/media/motion_plugin_double/motion_file.h"
#include "tests/shell/shell_fixture.h"
#include "tools/emote_command_writer.h"
#include "tools/flow_writer.h"
#include "tools/image_writer.h"
#include "tools/layer_command_writer.h"
#include "tools/layer_set_writer.h"
#include "tools/pack_writer.h"
#include "tools/platform_command_writer.h"
#include "tools/project_writer.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using tools::EmoteCall;
using tools::ExpressionBuilder;
using tools::LayerSetCall;

ExpressionBuilder X() { return ExpressionBuilder(); }
ExpressionBuilder I(int64_t v) { return ExpressionBuilder().Int(v); }
ExpressionBuilder T(const std::string& text) { return ExpressionBuilder().Text(text); }

constexpr int32_t W = 160;
constexpr int32_t H = 120;
constexpr uint16_t S = 1001;           // the variable text the query answers
const std::string POUND = "\x81\x92";  // the variable text's separator
constexpr int32_t LAYER_X = 10;        // the motion layer's position
constexpr int32_t LAYER_Y = 20;

// An 8 x 4 rectangle, BGRA bytes 20 40 C0 FF, that stays where it is, with a
// long timeline that keeps every frame a changed one, and a variable.
motion_double::MotionFile Motion() {
  motion_double::MotionFile f;
  f.colour = 0xFFC04020u;
  f.width = 8;
  f.height = 4;
  f.timelines = {{"wave", 100000.0f}};
  f.variables = {{"mouth", 0.0f}};
  return f;
}

// The game: the capture layer of the screen's size on top, the motion layer
// at (10, 20) uploaded as tiles with a tone of red 0x40; the control command
// sets a variable and plays the timeline, the query reads the variables back
// and the control command applies that text again; frames run, the layer is
// deleted, a frame runs, the game ends.
void WriteGame(const std::string& folder) {
  tools::FlowWriter w;
  w.Label("SYSTEM_START");
  w.DeclareString(X().Var(S), T(""));
  tools::WriteLayerSet(w, LayerSetCall(T("capture"))
                              .Set(LAYER_ARG_ORDER, 100)
                              .Text(LAYER_ARG_IMAGE, T("cg\\capture"))
                              .Set(LAYER_ARG_CAPTURE, 1));
  tools::WriteLayerSet(w, LayerSetCall(T("chara"))
                              .Set(LAYER_ARG_ORDER, 1)
                              .Text(LAYER_ARG_IMAGE, T("motion\\a"))
                              .Set(LAYER_ARG_UPLOAD, 1)
                              .Set(LAYER_ARG_X, LAYER_X)
                              .Set(LAYER_ARG_Y, LAYER_Y)
                              .Set(LAYER_ARG_TONE, 0x408080));
  tools::WriteEmoteControl(w, EmoteCall()
                                  .Layer(T("chara"))
                                  .Text(EMOTE_ARG_VAR_TEXT, T("mouth" + POUND + "250" + POUND))
                                  .Text(EMOTE_ARG_TIMELINE, T("wave"))
                                  .Set(EMOTE_ARG_PLAY, 1));
  tools::WriteEmoteQuery(w, EmoteCall()
                                .Layer(T("chara"))
                                .Set(EMOTE_QUERY_VARIABLES, 1)
                                .Set(EMOTE_QUERY_OUTPUT, X().Var(S, tools::SIGIL_BYTE_BACKQUOTE)));
  tools::WriteEmoteControl(w, EmoteCall().Layer(T("chara")).Text(EMOTE_ARG_VAR_TEXT, X().Var(S)));
  w.WaitFrames(I(3));
  tools::WriteObjectDelete(w, T("chara"));
  w.WaitFrames(I(2));
  tools::WriteEndProgram(w);
  w.End();

  tools::ProjectDescription project = tools::MinimalProject();
  project.settings.screenWidth = W;
  project.settings.screenHeight = H;
  project.variableCount = 1100;
  tools::AddScript(project, 0, "script\\main.txt", w.script());
  tools::ProjectFiles files = tools::BuildProjectFiles(project);
  files["motion\\a.psb"] = motion_double::WriteMotionFile(Motion());
  // Opaque: the frames show the read-back as it is.
  files["cg\\capture.png"] = tools::WritePngFromBgra(W, H, std::vector<uint8_t>(size_t{W} * H * 4, 0x33), false);
  tools::PackDescription pack;
  for (const auto& [name, bytes] : files) {
    tools::PackEntry e;
    e.name = name;
    e.data = bytes;
    pack.entries.push_back(std::move(e));
  }
  ASSERT_TRUE(tools::WritePack(pack, folder + "/data.vpf"));
  // The plug-in's libraries, and the file whose presence makes start-up
  // look for them, in the game folder.
  for (const char* library : {EMOTE_DRIVER_LIBRARY, EMOTE_WRAPPER_LIBRARY})
    fs::copy_file(fs::path(VANTIR_MOTION_DOUBLE_ROOT) / "full" / library, fs::path(folder) / library);
  std::ofstream(fs::path(folder) / "d3dx9_43.dll") << "probe";
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A dumped frame as RGB bytes, row 0 at the top; empty when unreadable.
std::vector<uint8_t> ReadRgbPng(const std::string& path) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (image.width != W || image.height != H || png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return {};
  }
  return rgb;
}

// Where the frame differs from the picture of `background` with the
// rectangle [left, left + w) x [top, top + h) of `inside`, as "x,y" of the
// first such pixel; "" when it matches.
std::string Mismatch(const std::vector<uint8_t>& rgb, const uint8_t background[3], const uint8_t inside[3], int left,
                     int top, int w, int h) {
  if (rgb.size() != size_t{W} * H * 3) return "no picture";
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const bool in = x >= left && x < left + w && y >= top && y < top + h;
      const uint8_t* want = in ? inside : background;
      const uint8_t* got = &rgb[(size_t{W} * y + x) * 3];
      if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) {
        char at[96];
        std::snprintf(at, sizeof at, "%d,%d is %02x%02x%02x", x, y, got[0], got[1], got[2]);
        return at;
      }
    }
  }
  return "";
}

// The lines of the log without the per-frame ones after the player's start,
// and those per-frame lines grouped into frames (each starting at 226).
struct Road {
  std::vector<std::string> rest;
  std::vector<std::vector<std::string>> frames;
};
Road Split(const std::vector<std::string>& lines) {
  Road road;
  for (const std::string& line : lines) {
    const std::string ordinal = line.substr(0, line.find(' '));
    if (ordinal == "226") road.frames.emplace_back();
    const bool perFrame = ordinal == "226" || ordinal == "220" || ordinal == "222" || ordinal == "224" ||
                          ordinal == "254" || ordinal == "121" || ordinal == "256";
    if (perFrame && !road.frames.empty()) {
      road.frames.back().push_back(line);
    } else {
      road.rest.push_back(line);
    }
  }
  return road;
}

TEST(MotionRoadTest, APsbLayerIsDrawnByThePluginIntoTheCapturedFrames) {
  test::UseOwnLockScope();
  test::ProjectFolder folder;
  WriteGame(folder.path());
  const std::string dump = folder.path() + "/frames";
  const std::string log = folder.path() + "/motion.log";
  setenv("VANTIR_FRAME_DUMP", dump.c_str(), 1);
  setenv("VANTIR_TEST_MOTION_LOG", log.c_str(), 1);
  setenv("LP_NUM_THREADS", "2", 1);
  const test::ProgramRun run = test::RunVantir({"--game", folder.path()});
  unsetenv("VANTIR_FRAME_DUMP");
  unsetenv("VANTIR_TEST_MOTION_LOG");
  unsetenv("LP_NUM_THREADS");
  ASSERT_EQ(run.exitCode, 0) << run.err;

  // The calls: the driver on the device's EGL context, the player from the
  // file (the pixel filter, then 119 and 205), the commands, the per-frame
  // calls, the release with the layer, then at shutdown the driver.
  const Road road = Split(ReadLines(log));
  const std::string size = std::to_string(motion_double::WriteMotionFile(Motion()).size());
  const std::vector<std::string> rest = {"2 d1 gl=1", "3 " + size, "119 p1 colour=ffc04020", "205 p1", "245 p1 wave 1",
                                         "233 p1 mouth 0.25 0 0", "228 p1 1", "229 p1 0", "234 p1 mouth",
                                         // The query's text applied again.
                                         "233 p1 mouth 0.25 0 0", "202 p1", "102 d1"};
  std::vector<std::string> calls;  // the log without the frames' calls and 255/246 (asked each frame)
  for (const std::string& line : road.rest)
    if (line.compare(0, 4, "255 ") != 0 && line.compare(0, 4, "246 ") != 0) calls.push_back(line);
  EXPECT_EQ(calls, rest);

  // Each changed frame: the tone (red 0x40, green and blue neutral), the
  // player's point (the player offsets are 0), scale 1, no turn, the time
  // of the frame before (ms x 0.06, only when there was some), the tile of
  // the back buffer's size as the target, the drawing.
  ASSERT_GE(road.frames.size(), 2u);
  for (const std::vector<std::string>& frame : road.frames) {
    std::vector<std::string> expected = {"226 p1 408080ff 0 0", "220 p1 -0 0 0 0", "222 p1 1 0 0", "224 p1 -0 0 0"};
    std::vector<std::string> got = frame;
    // 254 comes only after a frame whose work took time (the pacer's
    // measure); under the headless virtual clock none does, and a frame
    // that has it advances by a positive number of frames.
    for (auto it = got.begin(); it != got.end();) {
      if (it->compare(0, 4, "254 ") == 0) {
        EXPECT_GT(std::stof(it->substr(7)), 0.0f) << *it;
        it = got.erase(it);
      } else {
        ++it;
      }
    }
    ASSERT_EQ(got.size(), 6u) << testing::PrintToString(frame);
    const std::string target = got[4];
    EXPECT_EQ(target.substr(0, 6), "121 d1") << target;
    EXPECT_EQ(target.substr(target.size() - 8), " 160 120") << target;
    // By hand: the transforms take the player's point (0, 0) to the layer's
    // position plus (0.5, -0.5), so the 8 x 4 rectangle starts at (10, 19)
    // of the tile; red is tinted by 0x40 / 0x80 (0xC0 -> 0x60).
    expected.push_back(target);
    expected.push_back("256 p1 10 19 8 4 204060ff");
    EXPECT_EQ(got, expected);
  }

  // The frames: the pass clears the back buffer to black and draws the tile
  // at the layer's position, so the rectangle's (10, 19) of the tile is
  // (20, 39) of the screen; after the layer is deleted the frame is black.
  const std::vector<std::string> frames = ReadLines(dump + "/frames.txt");
  ASSERT_FALSE(frames.empty());
  const uint8_t black[3] = {0, 0, 0};
  const uint8_t rectangle[3] = {0x60, 0x40, 0x20};
  int shown = 0;
  for (size_t n = 1; n <= frames.size(); ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06zu.png", n);
    const std::vector<uint8_t> rgb = ReadRgbPng(dump + name);
    if (Mismatch(rgb, black, rectangle, 2 * LAYER_X, 2 * LAYER_Y - 1, 8, 4).empty()) ++shown;
  }
  // Every changed frame while the layer lives shows the rectangle, then
  // one more frame without it.
  EXPECT_EQ(shown, static_cast<int>(road.frames.size()))
      << Mismatch(ReadRgbPng(dump + "/frame-000001.png"), black, rectangle, 2 * LAYER_X, 2 * LAYER_Y - 1, 8, 4);
  EXPECT_EQ(frames.size(), road.frames.size() + 1);
  char last[32];
  std::snprintf(last, sizeof last, "/frame-%06zu.png", frames.size());
  EXPECT_EQ(Mismatch(ReadRgbPng(dump + last), black, black, 0, 0, 0, 0), "");
}

}  // namespace
}  // namespace vt
