// The motion-animation bridge driven end to end through the motion plug-in's
// test double (tests/media/motion_plugin_double), loaded from the folder
// VANTIR_MOTION_PLUGIN_DIR names: loading and its refusals, players on
// layers made from ".psb" files our tools write, the two script commands,
// the per-frame calls, variables, timelines, the snapshot and replay of a
// device re-creation, and the plug-in-missing road every Linux game takes.
// The double logs each call it gets; the tests read that log.
#include "media/emote_bridge.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/frame_state.h"
#include "common/program_paths.h"
#include "images/image_loader.h"
#include "layers/commands/layer_commands.h"
#include "layers/commands/layer_set_command.h"
#include "layers/layer_image.h"
#include "layers/layer_record.h"
#include "media/commands/emote_commands.h"
#include "motion_file.h"
#include "pixels/blend.h"
#include "platform/core/clock.h"
#include "platform/core/record.h"
#include "platform/system/process.h"
#include "script/object_tree.h"
#include "shell/engine_reset.h"
#include "shell/main_loop.h"
#include "shell/shutdown.h"
#include "tests/support/harness.h"
#include "tools/bmp_writer.h"
#include "tools/emote_command_writer.h"
#include "tools/flow_writer.h"
#include "tools/layer_set_writer.h"
#include "tools/project_writer.h"
#include "tools/variable_setup.h"

namespace vt {
namespace {

using tools::EmoteCall;
using tools::ExpressionBuilder;
using tools::LayerSetCall;

ExpressionBuilder X() { return ExpressionBuilder(); }
ExpressionBuilder I(int64_t v) { return ExpressionBuilder().Int(v); }
ExpressionBuilder T(const std::string& text) { return ExpressionBuilder().Text(text); }

constexpr uint16_t R = 1000;        // integer answers, -1 until written
constexpr uint16_t S = 1001;        // a text answer
constexpr uint16_t S2 = 1002;       // another
constexpr uint16_t NAMES = 1003;    // variable names for ids 20..22
constexpr uint16_t VALUES = 1004;   // their values
constexpr uint16_t NAMES2 = 1005;   // 300 names
constexpr uint16_t VALUES2 = 1006;  // 300 values
ExpressionBuilder At(int64_t k) { return X().Element(R, {I(k)}, tools::SIGIL_BYTE_BACKQUOTE); }
ExpressionBuilder Ref(uint16_t v) { return X().Var(v, tools::SIGIL_BYTE_BACKQUOTE); }

const std::string POUND = "\x81\x92";  // the separator of the variable text

std::string DoubleFolder(const char* variant) { return std::string(VANTIR_MOTION_DOUBLE_ROOT) + "/" + variant; }

// Points the bridge at a folder of plug-in libraries (none: the variable
// is unset) and the double at a fresh log file, for the life of the scope.
class PluginScope {
 public:
  explicit PluginScope(const std::string& folder) {
    static int counter = 0;
    log_ = (std::filesystem::temp_directory_path() /
            ("vantir-motion-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".log"))
               .string();
    std::remove(log_.c_str());
    ::setenv("VANTIR_TEST_MOTION_LOG", log_.c_str(), 1);
    if (folder.empty()) {
      ::unsetenv(EMOTE_PLUGIN_DIR_VARIABLE);
    } else {
      ::setenv(EMOTE_PLUGIN_DIR_VARIABLE, folder.c_str(), 1);
    }
  }
  ~PluginScope() {
    ::unsetenv(EMOTE_PLUGIN_DIR_VARIABLE);
    ::unsetenv("VANTIR_TEST_MOTION_LOG");
    std::remove(log_.c_str());
  }
  PluginScope(const PluginScope&) = delete;
  PluginScope& operator=(const PluginScope&) = delete;

  // Every call the double logged, one line each.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::ifstream in(log_, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The lines of the given ordinals, in order.
  std::vector<std::string> Lines(std::initializer_list<const char*> ordinals) const {
    std::vector<std::string> kept;
    for (const std::string& line : Lines()) {
      for (const char* o : ordinals) {
        const std::string prefix = std::string(o) + " ";
        if (line.compare(0, prefix.size(), prefix) == 0) kept.push_back(line);
      }
    }
    return kept;
  }
  // The lines after the last one that starts with `after`.
  std::vector<std::string> LinesAfter(const std::string& after) const {
    const std::vector<std::string> all = Lines();
    size_t start = 0;
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i].compare(0, after.size(), after) == 0) start = i + 1;
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(start), all.end());
  }

 private:
  std::string log_;
};

// The file the games load: an 8 x 4 rectangle (BGRA 20 40 C0 FF) moving 2
// pixels right and 1 down per frame of motion space, with timelines and a
// variable.
motion_double::MotionFile Motion() {
  motion_double::MotionFile f;
  f.colour = 0xFFC04020u;
  f.width = 8;
  f.height = 4;
  f.dx = 2.0f;
  f.dy = 1.0f;
  f.timelines = {{"wave", 10.0f}, {"blink", 1000.0f}, {"loop", 1000.0f}};
  f.variables = {{"mouth", 0.0f}};
  return f;
}

tools::ProjectFiles MotionFiles() {
  tools::ProjectFiles files;
  files["motion\\a.psb"] = motion_double::WriteMotionFile(Motion());
  std::vector<uint8_t> wrong = motion_double::WriteMotionFile(Motion());
  wrong[0] = 'X';
  files["motion\\wrong.psb"] = wrong;
  tools::BmpDescription bmp;
  bmp.width = 1;
  bmp.height = 1;
  bmp.depth = 24;
  bmp.pixels = {1, 2, 3, 255};
  files["cg\\plain.bmp"] = tools::WriteBmp(bmp);
  return files;
}

// The last line, or "" when there is none.
std::string Last(const std::vector<std::string>& lines) { return lines.empty() ? std::string() : lines.back(); }

LayerRecord* LayerAt(const char* path) {
  ObjectNode* node = FindNodeByPath(g_layerRoot, path, 2);
  return node != nullptr ? static_cast<LayerRecord*>(node->payload) : nullptr;
}

std::vector<std::string> MessageBoxTexts() {
  std::vector<std::string> texts;
  for (const plat::RecordedCall& c : plat::RecordedCalls()) {
    if (c.what != "MessageBox") continue;
    const size_t at = c.detail.find(" text=");
    const size_t end = c.detail.rfind(" answer=");
    texts.push_back(c.detail.substr(at + 6, end - at - 6));
  }
  return texts;
}

// A game of our tools: the script written into w_, the motion files, the
// double of one folder loaded (as start-up does) with its driver made (as
// the GPU device's set-up does), run to its end.
class EmoteGameTest : public testing::Test {
 protected:
  void SetUp() override {
    h_ = std::make_unique<test::ScriptHarness>();
    w_.Label("SYSTEM_START");
    w_.DeclareInteger(X().Element(R, {I(16)}), I(-1));
    w_.DeclareString(X().Var(S), T("keep"));
    w_.DeclareString(X().Var(S2), T("keep"));
  }
  void TearDown() override {
    h_.reset();
    plugin_.reset();
  }

  // Loads a motion layer.
  void MotionLayer(const char* path, std::optional<int64_t> number = std::nullopt, const char* file = "motion\\a") {
    LayerSetCall call(T(path));
    if (number) call.Number(I(*number));
    tools::WriteLayerSet(w_, call.Set(LAYER_ARG_ORDER, 1).Text(LAYER_ARG_IMAGE, T(file)));
  }

  void Start(const std::string& folder, bool makeDriver = true) {
    plugin_ = std::make_unique<PluginScope>(folder);
    EXPECT_EQ(LoadEmoteLibraries(), 0);
    if (makeDriver && g_emoteAvailable != 0) {
      EXPECT_EQ(CreateEmoteDriver(nullptr, nullptr, nullptr), 0);
    }
    w_.End();
    tools::ProjectDescription project = tools::MinimalProject();
    project.variableCount = 1100;
    tools::AddScript(project, 0, "script\\main.txt", w_.script());
    ASSERT_EQ(h_->Start(project, false, MotionFiles()), 0);
  }
  void Run() {
    h_->Run(100);
    EXPECT_TRUE(h_->Finished());
  }

  std::unique_ptr<test::ScriptHarness> h_;
  tools::FlowWriter w_;
  std::unique_ptr<PluginScope> plugin_;
};

// ---- Loading ------------------------------------------------------------------

TEST(EmoteLoadingTest, TakesThePluginOnlyWhenWhole) {
  const struct {
    const char* variant;
    uint8_t available;
  } cases[] = {
      {"full", 1},      {"lacking", 0},    // ordinal 256 absent: it would be called as null
      {"other_abi", 0},                    // the table function answers null for our version
      {"no_table", 0},  {"no_driver", 0},  // libemotedriver.so must be there
      {"none", 0},                         // a folder without libraries
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variant);
    ResetEngine();
    PluginScope scope(DoubleFolder(c.variant));
    plat::ClearRecorded();
    EXPECT_EQ(LoadEmoteLibraries(), 0);
    EXPECT_EQ(g_emoteAvailable, c.available);
    EXPECT_EQ(EmoteEntryTable.draw != nullptr, c.available == 1);
    std::vector<std::string> opened;
    for (const plat::RecordedCall& call : plat::RecordedCalls())
      if (call.what == "OpenLibrary" || call.what == "CloseLibrary") opened.push_back(call.what + " " + call.detail);
    const std::string folder = DoubleFolder(c.variant) + "/";
    if (c.available == 1) {
      // The driver library is opened and closed at once; the wrapper stays.
      const std::vector<std::string> expected = {"OpenLibrary " + folder + "libemotedriver.so opened", "CloseLibrary ",
                                                 "OpenLibrary " + folder + "libREZarar.so opened"};
      EXPECT_EQ(opened, expected);
    } else if (std::string(c.variant) == "no_driver" || std::string(c.variant) == "none") {
      const std::vector<std::string> expected = {"OpenLibrary " + folder + "libemotedriver.so missing"};
      EXPECT_EQ(opened, expected);
    } else {
      // The refused wrapper is closed again.
      ASSERT_EQ(opened.size(), 4u);
      EXPECT_EQ(opened.back(), "CloseLibrary ");
    }
  }
  ResetEngine();
  EXPECT_EQ(g_emoteAvailable, 0);
}

TEST(EmoteLoadingTest, LooksInTheGameFolderThenBesideTheProgram) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("vantir-motion-folders-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "game");
  fs::create_directories(root / "program");
  for (const char* lib : {"libemotedriver.so", "libREZarar.so"}) {
    fs::copy_file(fs::path(DoubleFolder("full")) / lib, root / "game" / lib);
    fs::copy_file(fs::path(DoubleFolder("full")) / lib, root / "program" / lib);
  }
  // The drive form of a host folder, as start-up names the program folder.
  auto driveForm = [](const fs::path& p) {
    std::string s = "z:" + p.string() + "/";
    for (char& ch : s)
      if (ch == '/') ch = '\\';
    return s;
  };
  const struct {
    const char* name;
    fs::path gameFolder;
    std::string expectedFolder;
  } cases[] = {
      {"game folder first", root / "game", (root / "game").string()},
      {"then beside the program", root / "nothing", (root / "program").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEngine();
    PluginScope scope("");
    std::snprintf(g_programFolder, PROGRAM_PATH_SIZE, "%s", driveForm(c.gameFolder).c_str());
    plat::ScriptExecutableHostPath((root / "program" / "vantir").string());
    plat::ClearRecorded();
    LoadEmoteLibraries();
    EXPECT_EQ(g_emoteAvailable, 1);
    std::string last;
    for (const plat::RecordedCall& call : plat::RecordedCalls())
      if (call.what == "OpenLibrary") last = call.detail;
    EXPECT_EQ(last, c.expectedFolder + "/libREZarar.so opened");
  }
  ResetEngine();
  fs::remove_all(root);
}

// ---- The road ------------------------------------------------------------------

TEST_F(EmoteGameTest, PlayersAreMadeDrawnAndReleased) {
  MotionLayer("chara", 3);
  // Position 10, 20 with a non-neutral tone; the player offsets cancel out
  // of the drawn position.
  tools::WriteLayerSet(w_, LayerSetCall(T("chara.3"))
                               .Set(LAYER_ARG_X, 10)
                               .Set(LAYER_ARG_Y, 20)
                               .Set(LAYER_ARG_PLAYER_X, 400)
                               .Set(LAYER_ARG_PLAYER_Y, 600)
                               .Set(LAYER_ARG_TONE, 0x408080));
  MotionLayer("other");
  Start(DoubleFolder("full"));
  Run();
  LayerRecord* chara = LayerAt("W0/chara.3");
  ASSERT_NE(chara, nullptr);
  EXPECT_EQ(chara->gpuKind, GPU_KIND_PLAYER);
  EXPECT_NE(chara->motionPlayer, nullptr);
  EXPECT_EQ(EmotePlayerTable[0], chara);
  // The motion loader keeps the name of the file it read, for a re-made
  // device.
  EXPECT_STREQ(chara->imageFileName, "motion\\a.psb");
  // The picture stays the transparent 2 x 2 placeholder with per-pixel alpha.
  EXPECT_EQ(chara->width, 2);
  EXPECT_EQ(chara->height, 2);
  EXPECT_EQ(chara->hasAlpha, 1);
  const std::vector<std::string> load = {"2 d1 gl=0",
                                         "3 " + std::to_string(motion_double::WriteMotionFile(Motion()).size()),
                                         "119 p1 colour=ffc04020", "205 p1"};
  const std::vector<std::string> first = plugin_->Lines();
  ASSERT_GE(first.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(first.begin(), first.begin() + 4), load);

  // The GPU pass's frame for the layer: 30 ms pending in its slot.
  g_emoteElapsed[0] = 30.0f;
  const int64_t playerX = chara->playerX;
  DrawEmoteLayer(chara, 7, 640, 480, 640, 480);
  EXPECT_EQ(g_emoteElapsed[0], 0.0f);
  const std::vector<std::string> frame = {"226 p1 408080ff 0 0", "220 p1 " + std::to_string(-playerX / 200) + " 3 0 0",
                                          "222 p1 1 0 0", "224 p1 -0 0 0", "254 p1 1.8", "121 d1 7 640 480",
                                          // By hand: the point (px, py) = (-2 + 2 f, 3 + f) after f = 1.8
                                          // frames lands at x = -px + 0.5 + 10 - 2 = 6.9 and y = py - 0.5 + 20 - 3
                                          // = 21.3; red is tinted by 0x40 / 0x80.
                                          "256 p1 6 21 8 4 204060ff"};
  EXPECT_EQ(plugin_->LinesAfter("205 p2"), frame);

  // A scale of 50 % halves the rectangle; the switch off draws nothing.
  chara->scaleX = 5000;
  DrawEmoteLayer(chara, 7, 640, 480, 640, 480);
  EXPECT_EQ(Last(plugin_->Lines({"256"})), "256 p1 6 21 4 2 204060ff");
  SetEmoteLayerSwitch(chara, 0);
  DrawEmoteLayer(chara, 7, 640, 480, 640, 480);
  EXPECT_EQ(Last(plugin_->Lines({"256"})), "256 p1 off");
  // The device's tiles name their texture and size.
  struct Tile {
    uint32_t name;
    int32_t width;
    int32_t height;
  } tile = {9, 32, 16};
  PrepareEmoteDriver(&tile);
  EXPECT_EQ(Last(plugin_->Lines()), "121 d1 9 32 16");

  // Deleting the layer releases its player; shutdown releases the rest,
  // then the driver, then closes the library.
  LayerRecord* other = LayerAt("W0/other");
  ASSERT_NE(other, nullptr);
  ObjectNode* node = FindNodeByPath(g_layerRoot, "W0/chara.3", 2);
  FreeSubtreeAndNode(node);
  EXPECT_EQ(Last(plugin_->Lines()), "202 p1");
  EXPECT_EQ(EmotePlayerTable[0], nullptr);
  plat::ClearRecorded();
  ShutDownEngine();
  const std::vector<std::string> tail = {"202 p2", "102 d1"};
  EXPECT_EQ(plugin_->LinesAfter("202 p1"), tail);
  EXPECT_EQ(plat::CountRecorded("CloseLibrary"), 1u);
  EXPECT_EQ(g_emoteAvailable, 0);
}

TEST_F(EmoteGameTest, ALongFrameAdvancesPlayersBySixteenMilliseconds) {
  MotionLayer("chara");
  Start(DoubleFolder("full"));
  Run();
  // A frame of 20 s: the next frame advances by 16.666 ms only.
  g_framePacer.referenceMs = plat::TimeGetTime() - 20000;
  PaceFrame();
  EXPECT_FLOAT_EQ(g_emoteElapsed[0], 16.666f);
  PaceFrame();
  EXPECT_EQ(Last(plugin_->Lines({"254"})), "254 p1 0.99996");
}

TEST_F(EmoteGameTest, PlayersBeyondTheTableAreRefusedAndReleased) {
  Start(DoubleFolder("full"));
  Run();
  std::vector<LayerRecord*> layers;
  for (int i = 0; i <= EMOTE_PLAYER_SLOTS; ++i) {
    const std::string path = "W0/m." + std::to_string(i);
    LayerRecord* r = CreateLayer(path.c_str(), 1, 1, i + 1);
    ASSERT_NE(r, nullptr);
    layers.push_back(r);
  }
  plat::ClearRecorded();
  for (int i = 0; i < EMOTE_PLAYER_SLOTS; ++i) ASSERT_EQ(LoadImageFile(layers[static_cast<size_t>(i)], "motion\\a"), 0);
  LayerRecord* last = layers.back();
  EXPECT_EQ(LoadImageFile(last, "motion\\a"), -1);
  const std::vector<std::string> boxes = {"EmotePlayer最大読込数をオーバーしました.",
                                          "E-mote 読込に失敗しました. = motion\\a.psb"};
  EXPECT_EQ(MessageBoxTexts(), boxes);
  // Its player is released at once; the layer keeps the placeholder.
  EXPECT_EQ(Last(plugin_->Lines()), "202 p129");
  EXPECT_EQ(last->motionPlayer, nullptr);
  EXPECT_EQ(last->width, 2);
  for (LayerRecord* held : EmotePlayerTable) EXPECT_NE(held, last);
  // A file the plug-in does not take: no player, the two boxes.
  LayerRecord* wrong = CreateLayer("W0/wrong", 1, 1, 200);
  ReleaseEmotePlayer(layers[5]);  // a free slot
  plat::ClearRecorded();
  EXPECT_EQ(LoadImageFile(wrong, "motion\\wrong"), -1);
  const std::vector<std::string> refused = {"EmotePlayer読み込みに失敗しました.",
                                            "E-mote 読込に失敗しました. = motion\\wrong.psb"};
  EXPECT_EQ(MessageBoxTexts(), refused);
  EXPECT_EQ(Last(plugin_->Lines()), "119 null");
}

TEST_F(EmoteGameTest, SaturationReachesThePluginsPixelFilter) {
  tools::WriteLayerSet(w_, LayerSetCall(T("grey"))
                               .Set(LAYER_ARG_ORDER, 1)
                               .Set(LAYER_ARG_SATURATION, 0)
                               .Text(LAYER_ARG_IMAGE, T("motion\\a")));
  Start(DoubleFolder("full"));
  Run();
  uint8_t pixel[4] = {0x20, 0x40, 0xC0, 0xFF};
  const int32_t saved = g_saturationFilterLevel;
  g_saturationFilterLevel = 0;
  AdjustSaturationFilter(pixel, 4);
  g_saturationFilterLevel = saved;
  char expected[64];
  std::snprintf(expected, sizeof expected, "119 p1 colour=%02x%02x%02x%02x", pixel[3], pixel[2], pixel[1], pixel[0]);
  EXPECT_EQ(Last(plugin_->Lines({"119"})), expected);
  EXPECT_NE(Last(plugin_->Lines({"119"})), "119 p1 colour=ffc04020");
}

// ---- The two commands --------------------------------------------------------------

TEST_F(EmoteGameTest, CommandsDriveAndQueryPlayers) {
  MotionLayer("chara", 3);
  MotionLayer("other");
  tools::WriteLayerSet(w_, LayerSetCall(T("plain")).Set(LAYER_ARG_ORDER, 1).Text(LAYER_ARG_IMAGE, T("cg\\plain")));
  struct Row {
    EmoteCall call;
    bool query;
    std::vector<std::string> log;
  };
  auto chara = [] { return EmoteCall().Layer(T("chara"), I(3)); };
  auto named = [](const char* path) { return EmoteCall().Layer(T(path)); };
  const Row rows[] = {
      {chara().Text(EMOTE_ARG_TIMELINE, T("wave")).Set(EMOTE_ARG_PLAY, 1), false, {"245 p1 wave 1"}},
      {named("chara.3")
           .Text(EMOTE_ARG_TIMELINE, T("blink"))
           .Set(EMOTE_ARG_PLAY, 2)
           .Set(EMOTE_ARG_MS, 100)
           .Set(EMOTE_ARG_WEIGHT, 50),
       false,
       {"245 p1 blink 3", "248 p1 blink 0 6 0 0", "248 p1 blink 0.5 6 0 0"}},
      {chara().Text(EMOTE_QUERY_TIMELINE, T("wave")).Set(EMOTE_QUERY_PLAYING, 1).Set(EMOTE_QUERY_OUTPUT, At(1)),
       true,
       {"246 p1 wave 1"}},
      {chara().Text(EMOTE_QUERY_TIMELINE, T("wave")).Set(EMOTE_QUERY_EXISTS, 1).Set(EMOTE_QUERY_OUTPUT, At(3)),
       true,
       {"244 p1 wave 1"}},
      {chara().Text(EMOTE_QUERY_TIMELINE, T("none")).Set(EMOTE_QUERY_EXISTS, 1).Set(EMOTE_QUERY_OUTPUT, At(6)),
       true,
       {"244 p1 none 0"}},
      {chara().Set(EMOTE_QUERY_EXISTS, 1).Set(EMOTE_QUERY_OUTPUT, At(4)), true, {}},  // no name: 0, no call
      {chara().Text(EMOTE_ARG_TIMELINE, T("blink")).Set(EMOTE_ARG_STOP, 2).Set(EMOTE_ARG_MS, 50),
       false,
       {"251 p1 blink 3 0"}},
      {chara().Text(EMOTE_ARG_TIMELINE, T("wave")).Set(EMOTE_ARG_STOP, 1), false, {"247 p1 wave"}},
      {chara().Set(EMOTE_QUERY_PLAYING, 1).Set(EMOTE_QUERY_OUTPUT, At(2)), true, {"246 p1  0"}},
      {chara().Set(EMOTE_ARG_ACTION, 1), false, {"253 p1"}},
      {chara().Set(EMOTE_QUERY_BYTE, 1).Set(EMOTE_QUERY_OUTPUT, At(0)), true, {"252 p1 1"}},
      {chara().Set(EMOTE_ARG_FLAG, 5), false, {"212 p1 1"}},
      {chara().Set(EMOTE_ARG_VALUE1, 64).Set(EMOTE_ARG_VALUE2, 128).Set(EMOTE_ARG_VALUE3, 512),
       false,
       {"214 p1 0.25", "218 p1 0.5", "216 p1 1"}},
      {chara().Set(EMOTE_ARG_PARAMETERS, 1).Set(EMOTE_ARG_PARAMETER1, 2).Set(EMOTE_ARG_PARAMETER1 + 2, 7),
       false,
       {"235 p1 2 1 7 1 1"}},
      {chara().Set(EMOTE_ARG_PARAMETERS, 0), false, {"236 p1"}},
      {chara()
           .Set(EMOTE_ARG_VAR_NAMES, Ref(NAMES))
           .Set(EMOTE_ARG_VAR_VALUES, Ref(VALUES))
           .Set(EMOTE_ARG_VAR_COUNT, 5)
           .Set(EMOTE_ARG_MS, 100),
       false,
       {"233 p1 a 1.5 6 0", "233 p1 b -2 6 0"}},  // the third name is empty: the end
      {chara().Text(EMOTE_ARG_VAR_TEXT, T("mouth" + POUND + "250" + POUND)), false, {"233 p1 mouth 0.25 0 0"}},
      {chara().Set(EMOTE_QUERY_VARIABLES, 1).Set(EMOTE_QUERY_OUTPUT, Ref(S)),
       true,
       {"228 p1 3", "229 p1 0", "234 p1 mouth", "229 p1 1", "234 p1 a", "229 p1 2", "234 p1 b"}},
      // Without a layer: the switch and the values go to every player, the
      // rest needs a layer.
      {EmoteCall().Set(EMOTE_ARG_SWITCH, 0), false, {"208 p1 0", "208 p2 0"}},
      {EmoteCall().Set(EMOTE_ARG_VALUE2, 256), false, {"218 p1 1", "218 p2 1"}},
      {EmoteCall().Set(EMOTE_ARG_FLAG, 1).Set(EMOTE_ARG_ACTION, 1).Set(EMOTE_ARG_PARAMETERS, 0), false, {}},
      // A layer without a player, and a missing layer: nothing is called.
      {named("plain")
           .Set(EMOTE_ARG_ACTION, 1)
           .Set(EMOTE_ARG_VALUE1, 128)
           .Set(EMOTE_ARG_SWITCH, 1)
           .Text(EMOTE_ARG_TIMELINE, T("wave"))
           .Set(EMOTE_ARG_PLAY, 1),
       false,
       {}},
      {named("nobody").Set(EMOTE_ARG_SWITCH, 1), false, {}},
      {named("plain").Set(EMOTE_QUERY_BYTE, 1).Set(EMOTE_QUERY_OUTPUT, At(5)), true, {}},
      {named("plain").Set(EMOTE_QUERY_VARIABLES, 1).Set(EMOTE_QUERY_OUTPUT, Ref(S2)), true, {}},
  };
  std::vector<std::string> expected;
  for (const Row& row : rows) {
    if (row.query) {
      tools::WriteEmoteQuery(w_, row.call);
    } else {
      tools::WriteEmoteControl(w_, row.call);
    }
    expected.insert(expected.end(), row.log.begin(), row.log.end());
  }
  // Ids 20..22 take at most 256 pairs.
  tools::WriteEmoteControl(w_, chara()
                                   .Set(EMOTE_ARG_VAR_NAMES, Ref(NAMES2))
                                   .Set(EMOTE_ARG_VAR_VALUES, Ref(VALUES2))
                                   .Set(EMOTE_ARG_VAR_COUNT, 300));
  for (int i = 0; i < EMOTE_PAIR_MAX; ++i)
    expected.push_back("233 p1 v" + std::to_string(i) + " " + std::to_string(i) + " 0 0");
  Start(DoubleFolder("full"));
  ASSERT_TRUE(tools::MakeStringVariable(NAMES, {5}, {"a", "b", "", "c"}));
  ASSERT_TRUE(tools::MakeDecimalVariable(VALUES, {5}, {1.5, -2.0, 3.0, 4.0}));
  std::vector<std::string> names;
  std::vector<double> values;
  for (int i = 0; i < 300; ++i) {
    names.push_back("v" + std::to_string(i));
    values.push_back(i);
  }
  ASSERT_TRUE(tools::MakeStringVariable(NAMES2, {300}, names));
  ASSERT_TRUE(tools::MakeDecimalVariable(VALUES2, {300}, values));
  Run();
  EXPECT_EQ(plugin_->LinesAfter("205 p2"), expected);
  EXPECT_EQ(h_->Int(R, 0), 1);  // the byte after the action request
  EXPECT_EQ(h_->Int(R, 1), 1);  // wave plays
  EXPECT_EQ(h_->Int(R, 2), 0);  // nothing plays after the stops
  EXPECT_EQ(h_->Int(R, 3), 1);  // wave exists
  EXPECT_EQ(h_->Int(R, 4), 0);
  EXPECT_EQ(h_->Int(R, 5), 0);  // a layer without a player answers 0
  EXPECT_EQ(h_->Int(R, 6), 0);  // "none" does not exist
  EXPECT_EQ(h_->Text(S),
            "mouth" + POUND + "250" + POUND + "a" + POUND + "1500" + POUND + "b" + POUND + "-2000" + POUND);
  EXPECT_EQ(h_->Text(S2), "");
  LayerRecord* layer = LayerAt("W0/chara.3");
  ASSERT_NE(layer, nullptr);
  EXPECT_FLOAT_EQ(layer->motionValue1, 0.25f);
  EXPECT_FLOAT_EQ(layer->motionValue2, 1.0f);  // 256 / 256, after 128 gave 0.5
  EXPECT_FLOAT_EQ(layer->motionValue3, 1.0f);  // 512 held to 1.0
  EXPECT_EQ(layer->motionSwitch, 0);
  EXPECT_TRUE(h_->ErrorCodes().empty());
}

// ---- Device loss -------------------------------------------------------------------

TEST_F(EmoteGameTest, DeviceLossKeepsVariablesAndPlayingTimelines) {
  MotionLayer("chara");
  MotionLayer("other");
  // chara: the main timeline "wave" (10 frames) will have ended, the
  // blended "blink" still plays; other: the main "loop" plays.
  tools::WriteEmoteControl(w_,
                           EmoteCall().Layer(T("chara")).Text(EMOTE_ARG_TIMELINE, T("wave")).Set(EMOTE_ARG_PLAY, 1));
  tools::WriteEmoteControl(w_, EmoteCall()
                                   .Layer(T("chara"))
                                   .Text(EMOTE_ARG_TIMELINE, T("blink"))
                                   .Set(EMOTE_ARG_PLAY, 2)
                                   .Set(EMOTE_ARG_WEIGHT, 50));
  tools::WriteEmoteControl(w_,
                           EmoteCall().Layer(T("other")).Text(EMOTE_ARG_TIMELINE, T("loop")).Set(EMOTE_ARG_PLAY, 1));
  tools::WriteEmoteControl(
      w_, EmoteCall()
              .Layer(T("chara"))
              .Text(EMOTE_ARG_VAR_TEXT, T("mouth" + POUND + "750" + POUND + "eye" + POUND + "-1250" + POUND)));
  tools::WriteEmoteControl(w_, EmoteCall().Layer(T("chara")).Set(EMOTE_ARG_VALUE2, 64).Set(EMOTE_ARG_SWITCH, 0));
  Start(DoubleFolder("full"));
  Run();
  LayerRecord* chara = LayerAt("W0/chara");
  LayerRecord* other = LayerAt("W0/other");
  ASSERT_NE(chara, nullptr);
  ASSERT_NE(other, nullptr);
  AdvanceEmotePlayer(chara, 20 / 0.06f);  // 20 frames: wave has ended
  char before[EMOTE_TEXT_SIZE];
  ListEmoteVariables(chara, before);

  // The GPU device's re-creation, as the GPU pass makes it.
  SnapshotEmoteState();
  ReleaseEmoteDeviceState();
  EXPECT_EQ(g_emoteDriver, nullptr);
  EXPECT_EQ(chara->motionPlayer, nullptr);
  ASSERT_EQ(CreateEmoteDriver(nullptr, nullptr, nullptr), 0);
  for (LayerRecord* layer : {chara, other}) {
    const std::string file = layer->imageFileName;
    layer->imageFileName[0] = '\0';
    ASSERT_EQ(LoadImageFile(layer, file.c_str()), 0);
    ApplyEmoteLayerValues(layer);
  }
  ReplayEmoteState();

  const std::vector<std::string> released = {"202 p1", "202 p2", "102 d1", "2 d2 gl=0"};
  const std::vector<std::string> lines = plugin_->Lines({"202", "102", "2"});
  EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()), released);
  // Each reloaded layer gets its stored values and switch back.
  const std::vector<std::string> values = plugin_->Lines({"214", "218", "216", "208"});
  const std::vector<std::string> reapplied = {"214 p3 1", "218 p3 0.25", "216 p3 1", "208 p3 0",
                                              "214 p4 1", "218 p4 1",    "216 p4 1", "208 p4 1"};
  EXPECT_EQ(std::vector<std::string>(values.end() - 8, values.end()), reapplied);
  const std::vector<std::string> replay = {"205 p4", "214 p4 1", "218 p4 1", "216 p4 1", "208 p4 1",
                                           // chara's variables and blended timeline; wave had ended and does not
                                           // come back.
                                           "233 p3 mouth 0.75 0 0", "233 p3 eye -1.25 0 0", "251 p3 blink 0 0",
                                           "245 p3 blink 3", "248 p3 blink 0 0 0 0", "248 p3 blink 0.5 0 0 0",
                                           // other: its main timeline, stopped first as every replayed main one.
                                           "233 p4 mouth 0 0 0", "247 p4 loop", "245 p4 loop 1"};
  EXPECT_EQ(plugin_->LinesAfter("119 p4"), replay);
  char after[EMOTE_TEXT_SIZE];
  ListEmoteVariables(chara, after);
  EXPECT_STREQ(after, before);
  EXPECT_EQ(chara->motionVariables, nullptr);
  EXPECT_EQ(IsEmoteTimelinePlaying(chara, "blink"), 1);
  EXPECT_EQ(IsEmoteTimelinePlaying(chara, "wave"), 0);
  EXPECT_EQ(IsEmoteTimelinePlaying(other, "loop"), 1);
}

TEST_F(EmoteGameTest, WithoutADeviceThePluginLetsGo) {
  MotionLayer("chara");
  Start(DoubleFolder("full"));
  Run();
  DisableEmotePlugin();
  const std::vector<std::string> tail = {"202 p1", "102 d1"};
  EXPECT_EQ(plugin_->LinesAfter("205 p1"), tail);
  EXPECT_EQ(g_emoteAvailable, 0);
  EXPECT_EQ(AreMotionsAnimating(), 0);
}

// ---- Plug-in missing -------------------------------------------------------------

TEST_F(EmoteGameTest, WithoutThePluginMotionLayersShowAPlaceholder) {
  MotionLayer("chara", 3);
  tools::WriteEmoteControl(
      w_, EmoteCall().Layer(T("chara"), I(3)).Text(EMOTE_ARG_TIMELINE, T("wave")).Set(EMOTE_ARG_PLAY, 1));
  tools::WriteEmoteQuery(w_, EmoteCall().Layer(T("chara.3")).Set(EMOTE_QUERY_BYTE, 1).Set(EMOTE_QUERY_OUTPUT, At(0)));
  tools::WriteEmoteQuery(w_,
                         EmoteCall().Layer(T("chara.3")).Set(EMOTE_QUERY_VARIABLES, 1).Set(EMOTE_QUERY_OUTPUT, Ref(S)));
  Start(DoubleFolder("lacking"));
  plat::ClearRecorded();
  Run();
  EXPECT_EQ(g_emoteAvailable, 0);
  EXPECT_TRUE(plugin_->Lines().empty());
  EXPECT_EQ(plat::CountRecorded("MessageBox"), 0u);
  EXPECT_TRUE(h_->ErrorCodes().empty());
  EXPECT_EQ(h_->Int(R, 0), -1);  // the query wrote nothing
  EXPECT_EQ(h_->Text(S), "keep");
  LayerRecord* chara = LayerAt("W0/chara.3");
  ASSERT_NE(chara, nullptr);
  EXPECT_EQ(chara->gpuKind, GPU_KIND_NONE);
  EXPECT_EQ(chara->motionPlayer, nullptr);
  ASSERT_EQ(chara->width, 2);
  ASSERT_EQ(chara->height, 2);
  EXPECT_EQ(chara->hasAlpha, 1);
  for (int i = 0; i < 4; ++i) {
    uint32_t pixel;
    std::memcpy(&pixel, chara->pixels + 4 * i, 4);
    EXPECT_EQ(pixel, TRANSPARENT_PIXEL_COLOR);
  }
  EXPECT_EQ(AreMotionsAnimating(), 0);
}

}  // namespace
}  // namespace vt
