// A packed game run headless as a child process: it shows, moves, fades,
// hides and reorders PNG layers, and the frames it presents, dumped by the
// headless back end, match their golden hashes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shell/shell_fixture.h"
#include "tests/support/project_folder.h"
#include "tools/expression_builder.h"
#include "tools/flow_writer.h"
#include "tools/image_writer.h"
#include "tools/layer_set_writer.h"
#include "tools/pack_writer.h"
#include "tools/platform_command_writer.h"
#include "tools/project_writer.h"

namespace vt {
namespace {

using tools::ExpressionBuilder;
using tools::FlowWriter;
using tools::LayerSetCall;

ExpressionBuilder T(const std::string& cp932) { return ExpressionBuilder().Text(cp932); }
ExpressionBuilder I(int64_t v) { return ExpressionBuilder().Int(v); }

// The game: a background, two sprites with alpha; each step one frame.
tools::ProjectDescription Game() {
  FlowWriter w;
  w.Label("SYSTEM_START");
  tools::WriteLayerSet(w, LayerSetCall(T("bg")).Set(LAYER_ARG_ORDER, 1).Text(LAYER_ARG_IMAGE, T("cg\\bg")));
  tools::WriteLayerSet(w, LayerSetCall(T("a"))
                              .Set(LAYER_ARG_ORDER, 2)
                              .Text(LAYER_ARG_IMAGE, T("cg\\a"))
                              .Set(LAYER_ARG_X, 10)
                              .Set(LAYER_ARG_Y, 10));
  tools::WriteLayerSet(w, LayerSetCall(T("b"))
                              .Set(LAYER_ARG_ORDER, 3)
                              .Text(LAYER_ARG_IMAGE, T("cg\\b"))
                              .Set(LAYER_ARG_X, 60)
                              .Set(LAYER_ARG_Y, 40));
  w.WaitFrames(I(1));
  // Moves: a to the right, three frames.
  w.Loop(I(3));
  tools::WriteLayerSet(w, LayerSetCall(T("a")).Set(LAYER_ARG_X, 10, ASSIGN_ADD));
  w.WaitFrames(I(1));
  w.EndLoop();
  // Fades b out in two steps.
  tools::WriteLayerSet(w, LayerSetCall(T("b")).Set(LAYER_ARG_OPACITY, 128));
  w.WaitFrames(I(1));
  tools::WriteLayerSet(w, LayerSetCall(T("b")).Set(LAYER_ARG_OPACITY, 2, ASSIGN_DIVIDE));
  w.WaitFrames(I(1));
  // A frame without a change presents nothing.
  w.WaitFrames(I(1));
  // Hides a, puts b under the background, then shows a on top again.
  tools::WriteLayerSet(w, LayerSetCall(T("a")).Set(LAYER_ARG_VISIBLE, 0));
  w.WaitFrames(I(1));
  tools::WriteLayerSet(w, LayerSetCall(T("b")).Set(LAYER_ARG_ORDER, 0));
  w.WaitFrames(I(1));
  tools::WriteLayerSet(w, LayerSetCall(T("a")).Set(LAYER_ARG_VISIBLE, 1).Set(LAYER_ARG_ORDER, 9).Set(LAYER_ARG_Y, -5));
  w.WaitFrames(I(1));
  tools::WriteEndProgram(w);
  w.End();
  tools::ProjectDescription project = tools::MinimalProject();
  project.settings.screenWidth = 160;
  project.settings.screenHeight = 120;
  tools::AddScript(project, 0, "script\\main.txt", w.script());
  return project;
}

void WriteGame(const std::string& folder) {
  tools::ProjectFiles files = tools::BuildProjectFiles(Game());
  files["cg\\bg.png"] = tools::WritePngFromBgra(160, 120, tools::TestPatternBgra(160, 120, false, 3), false);
  files["cg\\a.png"] = tools::WritePngFromBgra(40, 30, tools::TestPatternBgra(40, 30, true, 4), true);
  files["cg\\b.png"] = tools::WritePngFromBgra(50, 50, tools::TestPatternBgra(50, 50, true, 5), true);
  tools::PackDescription pack;
  for (const auto& [name, bytes] : files) {
    tools::PackEntry e;
    e.name = name;
    e.data = bytes;
    e.compress = true;
    pack.entries.push_back(std::move(e));
  }
  ASSERT_TRUE(tools::WritePack(pack, folder + "/data.vpf"));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each presented frame: number, virtual time in ms since the first, width,
// height, CRC-32 of the BGRA bytes. The frame that changed nothing is not
// presented (the gap before the seventh).
constexpr const char* GOLDEN_FRAMES =
    "000001 0 160 120 d13297a0\n"
    "000002 17 160 120 bc820598\n"
    "000003 33 160 120 32bc515f\n"
    "000004 50 160 120 d86ba4e9\n"
    "000005 67 160 120 e4df004d\n"
    "000006 83 160 120 ff77b788\n"
    "000007 117 160 120 21035463\n"
    "000008 133 160 120 e7a957eb\n"
    "000009 150 160 120 13dab5ab\n";

// frames.txt with each time counted from the first frame's (the clock's
// start is not the game's to fix).
std::string FromFirstFrame(const std::string& frames) {
  std::istringstream in(frames);
  std::ostringstream out;
  std::string number, width, height, crc;
  long time = 0, first = -1;
  while (in >> number >> time >> width >> height >> crc) {
    if (first < 0) first = time;
    out << number << ' ' << time - first << ' ' << width << ' ' << height << ' ' << crc << '\n';
  }
  return out.str();
}

TEST(GoldenFramesTest, PresentedFramesMatchTheirHashes) {
  test::ProjectFolder folder;
  WriteGame(folder.path());
  const std::string dump = folder.path() + "/frames";
  setenv("VANTIR_FRAME_DUMP", dump.c_str(), 1);
  const test::ProgramRun run = test::RunVantir({"--game", folder.path()});
  unsetenv("VANTIR_FRAME_DUMP");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string frames = ReadFile(dump + "/frames.txt");
  EXPECT_EQ(FromFirstFrame(frames), GOLDEN_FRAMES);
  // Every presented frame also as a picture.
  const size_t count = static_cast<size_t>(std::count(frames.begin(), frames.end(), '\n'));
  ASSERT_GT(count, 0u);
  for (size_t n = 1; n <= count; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06zu.png", n);
    EXPECT_EQ(ReadFile(dump + name).substr(0, 8), "\x89PNG\r\n\x1a\n") << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dump + "/frame-" + std::to_string(1000000 + count + 1).substr(1) + ".png"));
}

// Without pictures only the list is written.
TEST(GoldenFramesTest, PicturesCanBeLeftOut) {
  test::ProjectFolder folder;
  WriteGame(folder.path());
  const std::string dump = folder.path() + "/frames";
  setenv("VANTIR_FRAME_DUMP", dump.c_str(), 1);
  setenv("VANTIR_FRAME_DUMP_PNG", "0", 1);
  const test::ProgramRun run = test::RunVantir({"--game", folder.path()});
  unsetenv("VANTIR_FRAME_DUMP");
  unsetenv("VANTIR_FRAME_DUMP_PNG");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(FromFirstFrame(ReadFile(dump + "/frames.txt")), GOLDEN_FRAMES);
  EXPECT_FALSE(std::filesystem::exists(dump + "/frame-000001.png"));
}

}  // namespace
}  // namespace vt
