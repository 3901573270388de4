// Start-up in this process: its failures and their texts, the sizes and the
// frame buffer, the folder lock, the one-time initialisation, the command
// line and the program paths.
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/message_box.h"
#include "common/program_paths.h"
#include "common/screen_state.h"
#include "common/sjis.h"
#include "common/window_record.h"
#include "pixels/pixel_tables.h"
#include "pixels/worker_pool.h"
#include "media/emote_bridge.h"
#include "media/sound_thread.h"
#include "platform/core/backend.h"
#include "platform/text/cp932.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/display.h"
#include "platform/files/files.h"
#include "platform/system/host_system.h"
#include "platform/files/instance_lock.h"
#include "platform/system/process.h"
#include "platform/core/record.h"
#include "platform/core/threads.h"
#include "platform/desktop/windows.h"
#include "platform/media/gpu.h"
#include "render/gpu_device.h"
#include "script/command_table.h"
#include "common/errors.h"
#include "script/object_tree.h"
#include "data/packs.h"
#include "script/random.h"
#include "data/resources.h"
#include "shell/command_line.h"
#include "shell/instance.h"
#include "shell/settings_files.h"
#include "shell/system_probes.h"
#include "tests/shell/shell_fixture.h"

namespace vt {
namespace {

// Every StartUpTest begins with the loadable project already prepared; tests that need another
// project or a fresh start call Prepare again.
class StartUpTest : public test::ShellTest {
 protected:
  void SetUp() override {
    test::ShellTest::SetUp();
    Prepare(test::LoadableProject());
  }

  // The game folder as the program folder, the project packed in it, and
  // the program lock held as the entry leaves it.
  void Prepare(const tools::ProjectDescription& project) {
    // The engine is reset first so that Prepare can run several times in one test, once before
    // each StartUp call.
    ResetEngine();
    test::WritePackedProject(folder_.path(), project);
    plat::ScriptExecutableHostPath("/usr/games/vantir");
    g_gameFolderOption = folder_.path();
    ASSERT_EQ(ComputeProgramPaths(), PATHS_OK);
    ASSERT_EQ(CreateInstanceMutex(LOCK_PROGRAM, g_instanceName), 0);
    // Only the program name is passed, so no command-line switch is active unless a test sets one.
    g_processArguments = {"vantir"};
  }

  // The texts of the boxes shown so far, as "caption|text" in UTF-8.
  static std::vector<std::string> Boxes() {
    // The platform layer records each box as "flags=… caption=… text=…".
    std::vector<std::string> boxes;
    for (const auto& call : plat::RecordedCalls())
      if (call.what == "MessageBox") boxes.push_back(call.detail);
    return boxes;
  }
  // Both parts are matched as substrings of the same box.
  static bool BoxShown(const std::string& caption, const std::string& text) {
    for (const auto& box : Boxes())
      if (box.find(caption) != std::string::npos && box.find(text) != std::string::npos) return true;
    return false;
  }
  // True when any recorded report carries this code.
  static bool Reported(int32_t code) {
    for (const auto& r : ErrorReports())
      if (r.code == code) return true;
    return false;
  }

  test::ProjectFolder folder_;
};

TEST_F(StartUpTest, PackedProjectStartsAndEverythingIsInPlace) {
  ASSERT_EQ(StartUp(), 0);
  EXPECT_EQ(g_projectPacked, 1);
  // A packed project runs from its program folder, so the working folder is that same folder.
  EXPECT_STREQ(g_workingFolder, g_programFolder);
  EXPECT_EQ(g_readOnlyFolder, 0);
  // The program lock gave way to the folder lock.
  EXPECT_EQ(g_instanceMutexes[LOCK_PROGRAM], 0u);
  EXPECT_NE(g_instanceMutexes[LOCK_FOLDER], 0u);
  EXPECT_EQ(g_clientWidth, 640);
  EXPECT_EQ(g_clientHeight, 480);
  EXPECT_EQ(g_startScreenWidth, 640);
  EXPECT_EQ(g_drawnWidth, 640);
  EXPECT_EQ(g_drawnHeight, 480);
  EXPECT_NE(g_frameBuffer, nullptr);
  // 640 × 4 × 480 = 1,228,800 bytes for the pixels, plus one spare row of 2,560 bytes and 4 more:
  // 1,231,364 in all.
  EXPECT_EQ(g_frameBufferBytes, 640u * 4 * 480 + 640 * 4 + 4);  // a spare row and 4 bytes
  EXPECT_EQ(g_windowSlots[0], 1);
  // Only window slot 0 is in use; slot 1 keeps its unused marker, -1.
  EXPECT_EQ(g_windowSlots[1], -1);
  EXPECT_NE(MainWindow().handle, 0u);
  EXPECT_TRUE(plat::IsWindow(MainWindow().handle));
  EXPECT_NE(g_taskRoot, nullptr);
  EXPECT_EQ(g_timerPeriod, 1u);
  EXPECT_EQ(g_fullScreenDepth, g_desktopDepth);
  EXPECT_EQ(g_startTime.year, 2000);  // the headless calendar
  EXPECT_EQ(g_directXVersion, 0);     // no system folder with DirectX files here
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(ErrorReports().empty());
  // The main window is made hidden, with the program's class and the caption.
  bool created = false;
  // The matching call has to begin with the class, the title and the size, and also contain "
  // hidden".
  for (const auto& call : plat::RecordedCalls())
    if (call.what == "CreateWindow")
      created = created || (call.detail.rfind("class=" + plat::Cp932ToUtf8(g_instanceName) +
                                                  " title=start-up test size=640x480 ",
                                              0) == 0 &&
                            call.detail.find(" hidden") != std::string::npos);
  EXPECT_TRUE(created);
}

// Builds 950 and 1381 make StartUp return -1 and show the refusal box. Builds 1998 and 7601 start
// normally and show no box.
TEST_F(StartUpTest, OldSystemsAreRefusedWithTheirBox) {
  struct Case {
    int32_t build;
    int8_t result;
  };
  // 950: Windows 95; 1381: NT 4.0; 1998: Windows 98 starts; 7601: unknown.
  for (const Case c : {Case{950, -1}, Case{1381, -1}, Case{1998, 0}, Case{7601, 0}}) {
    // Each case gets a fresh Prepare because a StartUp run leaves the engine and its locks
    // changed.
    Prepare(test::LoadableProject());
    plat::ScriptOsBuild(c.build);
    EXPECT_EQ(StartUp(), c.result) << c.build;
    EXPECT_EQ(BoxShown("flags=4096 caption=エラー text=", "Windows95/NT3.5/NT4 では起動できません。"), c.result != 0)
        << c.build;
  }
}

// The switch is matched whatever its case. Without the "vtconfig" file, StartUp returns -1,
// launches nothing and ends before the pack index is read.
TEST_F(StartUpTest, SettingsSwitchStartsTheToolOnlyWhenItIsThere) {
  for (const char* spelling : {"/vtcfg", "/VTCFG", "/VtCfg"}) {
    Prepare(test::LoadableProject());
    g_processArguments = {"vantir", spelling};
    EXPECT_EQ(StartUp(), -1);
    EXPECT_EQ(plat::CountRecorded("LaunchProgram"), 0u) << "no tool in the folder";
    EXPECT_EQ(g_packCount, 0) << "ends before the pack index";
  }
  // Only the file's presence counts; its bytes do not matter.
  test::WriteBytes(folder_.path() + "/vtconfig", "tool");
  Prepare(test::LoadableProject());
  g_processArguments = {"vantir", "/vtCFG", "more"};
  EXPECT_EQ(StartUp(), -1);
  const auto calls = plat::RecordedCalls();
  bool launched = false;
  for (const auto& call : calls)
    if (call.what == "LaunchProgram")
      launched = call.detail == "program=" + plat::Cp932ToUtf8(g_programFolder) + "vtconfig arguments=/vtcfg";
  EXPECT_TRUE(launched);
  // Only as the first argument.
  Prepare(test::LoadableProject());
  // As the second argument the switch is ignored and start-up goes on normally.
  g_processArguments = {"vantir", "x", "/vtcfg"};
  EXPECT_EQ(StartUp(), 0);
}

TEST_F(StartUpTest, InfoSwitchShowsTheLicenceNotice) {
  // "/Info" ends StartUp with -1. It switches the error dialog to the licence title, files one
  // report with code 100000 and asks the program to quit.
  g_processArguments = {"vantir", "/Info"};
  EXPECT_EQ(StartUp(), -1);
  EXPECT_STREQ(g_errorDialogTitle, LICENSE_DIALOG_TITLE);
  ASSERT_EQ(ErrorReports().size(), 1u);
  EXPECT_EQ(ErrorReports()[0].code, 100000);
  EXPECT_EQ(g_quitRequested.load(), 1);
}

TEST_F(StartUpTest, DamagedPackEndsStartUpWithItsReport) {
  test::WriteBytes(folder_.path() + "/data.vpf", std::string("VPF\0\xEE\x01\0\0\xFF\xFF\xFF\x7F", 12));
  EXPECT_EQ(StartUp(), -1);
  // At least one of the two, a box or a report, has to be there.
  EXPECT_FALSE(Boxes().empty() && ErrorReports().empty());
  // The damaged pack stops start-up before the main window is made.
  EXPECT_EQ(MainWindow().handle, 0u);
}

TEST_F(StartUpTest, AnotherInstanceInTheFolderEndsStartUpAndIsAskedToTheFront) {
  plat::LockHandle other = 0;
  // The test takes the folder lock first, standing in for another instance already running in this
  // folder.
  ASSERT_EQ(plat::CreateInstanceLock(g_folderInstanceName, &other), plat::LockResult::CREATED);
  EXPECT_EQ(StartUp(), -1);
  bool asked = false;
  for (const auto& call : plat::RecordedCalls())
    if (call.what == "SendActivate") asked = call.detail.rfind(plat::Cp932ToUtf8(g_instanceName), 0) == 0;
  EXPECT_TRUE(asked);
  // Start-up lets go of every lock it took before it returns.
  for (const auto handle : g_instanceMutexes) EXPECT_EQ(handle, 0u);
  // The test frees its own lock so that later tests can take it.
  plat::ReleaseInstanceLock(other);
}

TEST_F(StartUpTest, UnpackedGameRunsTheCompilerBridge) {
  // No pack: the project is not packed and the compiler bridge runs; without
  // the compiler it ends start-up with its report.
  std::remove((folder_.path() + "/data.vpf").c_str());
  // The cache is dropped so that start-up sees the pack is gone.
  plat::ForgetFolderCache();
  EXPECT_EQ(StartUp(), -1);
  EXPECT_EQ(g_projectPacked, 0);
  EXPECT_TRUE(Reported(100000));
  EXPECT_EQ(MainWindow().handle, 0u);
}

// The desktop is scripted as 1920 × 1081. When the project's size exceeds it in either direction,
// both drawn sides become half the desktop's: 1920/2 = 960 and 1081/2 = 540 (rounded down). 1920 ×
// 1080 fits because 1080 ≤ 1081, and 1281 × 721 is drawn unchanged. The client always keeps the
// logical size.
TEST_F(StartUpTest, LogicalSizeLargerThanTheDesktopDrawsAtHalfTheDesktop) {
  struct Case {
    int32_t width, height;
    int32_t drawnWidth, drawnHeight;
  };
  const Case cases[] = {
      {1920, 1080, 1920, 1080},  // fits exactly
      {1921, 100, 960, 540},     // too wide only: both halved
      {200, 1082, 960, 540},
      {1281, 721, 1281, 721},
  };
  for (const Case& c : cases) {
    tools::ProjectDescription project = test::LoadableProject();
    project.settings.screenWidth = c.width;
    project.settings.screenHeight = c.height;
    Prepare(project);
    plat::ScriptDesktopMode({1920, 1081, 32, 60});  // odd: halved toward zero
    ASSERT_EQ(StartUp(), 0);
    EXPECT_EQ(g_clientWidth, c.width);
    EXPECT_EQ(g_startScreenWidth, c.width);
    EXPECT_EQ(g_drawnWidth, c.drawnWidth);
    EXPECT_EQ(g_drawnHeight, c.drawnHeight);
  }
}

// A 0 × 0 project takes the desktop's size. At 8193 wide, start-up shows the size box with both
// numbers, files report 100010 and makes no window. At exactly 8192 it starts.
TEST_F(StartUpTest, DrawnWidthOver8192IsRefused) {
  // The project's size is at most 8192 wide; a project that asks for the
  // desktop's size (0 x 0) on a wider desktop is drawn wider.
  tools::ProjectDescription project = test::LoadableProject();
  project.settings.screenWidth = 0;
  project.settings.screenHeight = 0;
  Prepare(project);
  plat::ScriptDesktopMode({8193, 600, 32, 60});
  EXPECT_EQ(StartUp(), -1);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("flags=4096 caption= text=ＣＧサイズが大きすぎます。X=8193, Y=600 answer"),
            std::string::npos)
      << Boxes()[0];
  EXPECT_TRUE(Reported(100010));
  EXPECT_EQ(MainWindow().handle, 0u);

  Prepare(project);
  plat::ScriptDesktopMode({8192, 600, 32, 60});
  EXPECT_EQ(StartUp(), 0);
  EXPECT_EQ(g_drawnWidth, 8192);
}

TEST_F(StartUpTest, WindowRecordsAreMadeWithTheirIdsAndNoWindow) {
  // Stale ids, handles and slots are written first to show that AllocateWindowRecords overwrites
  // each one: the id becomes the index, the handle 0 and the slot -1.
  for (int i = 0; i < WINDOW_COUNT; ++i) {
    g_windows[i].id = 9;
    g_windows[i].handle = 5;
    g_windowSlots[i] = 1;
  }
  AllocateWindowRecords();
  for (int i = 0; i < WINDOW_COUNT; ++i) {
    EXPECT_EQ(g_windows[i].id, i);
    EXPECT_EQ(g_windows[i].handle, 0u) << i;
    EXPECT_EQ(g_windowSlots[i], -1) << i;
  }
}

TEST_F(StartUpTest, WindowThatCannotBeMadeEndsStartUpWithItsBox) {
  plat::ScriptWindowCreationFailure(true);
  EXPECT_EQ(StartUp(), -1);
  EXPECT_TRUE(BoxShown("flags=4096 caption=エラー text=", "ウィンドウが生成できませんでした。"));
  // A window that cannot be made stops start-up before the object tree is built, so g_taskRoot
  // stays null.
  EXPECT_EQ(g_taskRoot, nullptr) << "ends before the object tree";
}

TEST_F(StartUpTest, ProjectThatFailsToLoadAsksToQuit) {
  tools::ProjectDescription project = test::LoadableProject();
  project.labels.clear();
  Prepare(project);
  // A project that fails to load makes StartUp return 1 rather than -1: the failure is reported
  // and a quit is requested.
  EXPECT_EQ(StartUp(), 1);
  EXPECT_EQ(g_quitRequested.load(), 1);
  EXPECT_FALSE(ErrorReports().empty());
}

TEST_F(StartUpTest, WorkerAndSoundFailuresEndStartUp) {
  // An event or a worker thread that cannot be made: each its own box.
  plat::ScriptEventCreationFailure(2);
  EXPECT_EQ(StartUp(), -1);
  EXPECT_TRUE(BoxShown("flags=4096 caption= text=", "[エラー]\n\nイベントが作成できませんでした。"));
  EXPECT_EQ(RunningWorkerCount(), 0);
  Prepare(test::LoadableProject());
  plat::ScriptThreadStartFailure(1);
  EXPECT_EQ(StartUp(), -1);
  EXPECT_TRUE(BoxShown("flags=4096 caption= text=", "[エラー]\n\nスレッドが起動できませんでした。"));
  EXPECT_EQ(RunningWorkerCount(), 0);
  Prepare(test::LoadableProject());
  // A sound thread that cannot start: its message, then the watchdog's.
  g_failSoundThreadStart = true;
  EXPECT_EQ(StartUp(), -1);
  EXPECT_TRUE(BoxShown("flags=4096 caption= text=", "Soundスレッドが作成できませんでした。"));
  EXPECT_TRUE(BoxShown("flags=4096 caption= text=", "DirectSoundの初期化でフリーズを検出しました。"));
}

TEST_F(StartUpTest, Direct3DFailures) {
  // A GPU drawing method from the settings file makes start-up try Direct3D.
  const auto prepareGpu = [&] {
    Prepare(test::LoadableProject());
    // Every index is set to 1 except index 8. There, 0 selects the GPU bicubic drawing method,
    // filter 3 in ScaleModesAndDrawingMethods.
    std::vector<int32_t> values(32, 1);
    values[8] = 0;  // DRAW_GPU_BICUBIC
    test::WriteSettingsValues(folder_.path() + "/vtcfg.dat", values);
  };
  prepareGpu();
  // When Direct3D cannot be created, start-up still succeeds: two boxes are shown and drawing
  // falls back to the CPU.
  plat::ScriptGpuFailure("Direct3DCreate9", 1);
  EXPECT_EQ(StartUp(), 0);
  EXPECT_TRUE(BoxShown("flags=4096 caption= text=", "[DX]オブジェクトを生成できませんでした。"));
  EXPECT_TRUE(BoxShown("flags=4096 caption= text=", "GPU描画が出来ませんでした。CPU描画に移行します。"));
  EXPECT_EQ(g_gpuPresent, 0);
  EXPECT_EQ(g_presentFilter, 0);
  EXPECT_EQ(g_bilinearScaling, 1);

  // A capture texture that cannot be made ends the start-up after its box.
  prepareGpu();
  // The texture failure does end start-up: the program asks to quit and GPU presentation is off.
  plat::ScriptGpuFailure("CreateTexture", 2);
  EXPECT_EQ(StartUp(), -1);
  EXPECT_TRUE(BoxShown("flags=4096 caption= text=", "GetSS テクスチャを生成できませんでした。"));
  EXPECT_EQ(g_quitRequested.load(), 1);
  EXPECT_EQ(g_gpuPresent, 0);

  // The device on the machine's driver (llvmpipe in the tests).
  prepareGpu();
  EXPECT_EQ(StartUp(), 0);
  EXPECT_EQ(g_gpuPresent, 1);
  EXPECT_TRUE(g_gpuDevice.device);
}

TEST_F(StartUpTest, AMotionPluginInTheGameFolderTurnsGpuCompositionOn) {
  // The plug-in's test double in the game folder, and the file whose
  // presence makes start-up look for it.
  namespace fs = std::filesystem;
  // Both libraries are copied in, and the "d3dx9_43.dll" file is written because its presence is
  // what makes start-up look for the plug-in.
  for (const char* library : {EMOTE_DRIVER_LIBRARY, EMOTE_WRAPPER_LIBRARY})
    fs::copy_file(fs::path(VANTIR_MOTION_DOUBLE_ROOT) / "full" / library, fs::path(folder_.path()) / library,
                  fs::copy_options::overwrite_existing);
  std::ofstream(fs::path(folder_.path()) / "d3dx9_43.dll") << "probe";
  Prepare(test::LoadableProject());
  EXPECT_EQ(StartUp(), 0);
  EXPECT_EQ(g_emoteAvailable, 1);
  EXPECT_EQ(g_gpuCompose, 1);
  EXPECT_TRUE(g_gpuDevice.device) << "the device on the machine's driver (llvmpipe in the tests)";
  // Without a GPU device nobody would draw the players: the plug-in lets go.
  Prepare(test::LoadableProject());
  // With Direct3D failing, both GPU composition and the plug-in end up off.
  plat::ScriptGpuFailure("Direct3DCreate9", 1);
  EXPECT_EQ(StartUp(), 0);
  EXPECT_EQ(g_gpuCompose, 0);
  EXPECT_EQ(g_emoteAvailable, 0);
}

TEST_F(StartUpTest, ReadOnlyWorkingFolderIsNoticed) {
  // "z:\proc\1\" is the drive form of /proc/1/, a folder this process cannot write to.
  std::strcpy(g_workingFolder, "z:\\proc\\1\\");
  ProbeFolderWritable();
  EXPECT_EQ(g_readOnlyFolder, 1);
  // The flag is cleared so that the second probe's result can be seen on its own.
  g_readOnlyFolder = 0;
  std::strcpy(g_workingFolder, g_programFolder);
  ProbeFolderWritable();
  EXPECT_EQ(g_readOnlyFolder, 0);
}

TEST_F(StartUpTest, EngineInitialisesOnce) {
  InitEngineOnce();
  EXPECT_EQ(ProductTable256[256][511], 256);
  EXPECT_EQ(ProductTable[255][0], -255);
  for (int i = 0; i < OPTION_FLAG_COUNT; ++i) ASSERT_EQ(g_commandOptionFlags[i], 1) << i;
  // A second call changes nothing: the generator keeps its state.
  NextRandom();
  const RandomState before = g_random;
  g_commandOptionFlags[5] = 0;
  InitEngineOnce();
  EXPECT_EQ(std::memcmp(&before, &g_random, sizeof before), 0);
  EXPECT_EQ(g_commandOptionFlags[5], 0);
}

TEST(RandomTest, PublishedInitialisationAndOutputs) {
  // The reference outputs of the published generator.
  SeedRandom(5489u);
  EXPECT_EQ(g_random.index, 624);
  EXPECT_EQ(g_random.words[1], 1301868182u);
  EXPECT_EQ(NextRandom(), 3499211612u);
  EXPECT_EQ(NextRandom(), 581869302u);
  // Two outputs were taken already and the loop takes 9,997 more, so the next call is the
  // 10,000th.
  for (int i = 2; i < 9999; ++i) NextRandom();
  EXPECT_EQ(NextRandom(), 4123659995u);  // the 10000th output
}

class CommandLineTest : public test::ShellTest {};

TEST_F(CommandLineTest, SlotsAndCount) {
  struct Case {
    int given;
    int32_t count;
  };
  // Counts of 0, 1, 8 and 12 arguments. The count stops at 8, so arguments beyond the eighth are
  // dropped and their slots stay empty; slot 0 always holds the program name.
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{8, 8}, Case{12, 8}}) {
    g_processArguments = {"game"};
    for (int i = 1; i <= c.given; ++i) g_processArguments.push_back("a" + std::to_string(i));
    CopyCommandLine();
    EXPECT_EQ(g_argumentCount, c.count);
    EXPECT_STREQ(g_commandLine[0], "game");
    for (int i = 1; i < COMMAND_LINE_SLOTS; ++i)
      EXPECT_EQ(std::string(g_commandLine[i]), i <= c.count ? "a" + std::to_string(i) : "") << c.given << " " << i;
  }
}

class ProgramPathsTest : public test::ShellTest {};

TEST_F(ProgramPathsTest, NamesFromTheProgramFile) {
  // Two-byte characters whose trail bytes are '\' (0x5C) and 'A'..'Z' stay
  // as they are; only ASCII letters are lower-cased.
  std::string host;
  ASSERT_TRUE(plat::Utf8ToCp932Exact("表", &host));            // 95 5C
  // The drive form lower-cases only ASCII letters. The instance names turn each '\' separator into
  // ':', yet the 0x5C trail bytes of 表 and ソ are kept as they are. g_programFile keeps the
  // original case.
  plat::ScriptExecutableHostPath("/Games/表Dir/ソNovel.Bin");  // ソ is 83 5C
  plat::ScriptSpecialFolder(plat::SpecialFolder::APP_DATA, "Z:\\home\\u\\.local\\share");
  plat::ScriptSpecialFolder(plat::SpecialFolder::DOCUMENTS, "Z:\\home\\u\\Documents");
  ASSERT_EQ(ComputeProgramPaths(), PATHS_OK);
  EXPECT_EQ(plat::Cp932ToUtf8(g_programPath), "z:\\games\\表dir\\ソnovel.bin");
  EXPECT_EQ(plat::Cp932ToUtf8(g_programFolder), "z:\\games\\表dir\\");
  EXPECT_EQ(plat::Cp932ToUtf8(g_instanceName), "z::games:表dir:ソnovel.bin");
  EXPECT_EQ(plat::Cp932ToUtf8(g_folderInstanceName), "z::games:表dir:");
  EXPECT_EQ(plat::Cp932ToUtf8(g_programFile), "Z:\\Games\\表Dir\\ソNovel.Bin");
  EXPECT_STREQ(g_appDataFolder, "Z:\\home\\u\\.local\\share");
  EXPECT_STREQ(g_documentsFolder, "Z:\\home\\u\\Documents");
}

TEST_F(ProgramPathsTest, GameOptionNamesTheFolder) {
  test::ProjectFolder folder;
  plat::ScriptExecutableHostPath("/usr/bin/Vantir");
  // The "/./" step is removed. The program folder is the lower-cased drive form of the game
  // folder, and the program path is that folder plus the lower-cased program name.
  g_gameFolderOption = folder.path() + "/./";
  ASSERT_EQ(ComputeProgramPaths(), PATHS_OK);
  std::string expected = test::DriveFolder(folder.path());
  LowerCaseAscii(expected.data());
  EXPECT_EQ(std::string(g_programFolder), expected);
  EXPECT_EQ(std::string(g_programPath), expected + "vantir");
  EXPECT_EQ(g_programFile, "Z:\\usr\\bin\\Vantir");
}

TEST_F(ProgramPathsTest, RefusedPathsFillNothing) {
  std::string problem;
  // A too-long path is refused with its message, and both path globals are left empty.
  plat::ScriptExecutableHostPath("/" + std::string(300, 'a') + "/vantir");
  EXPECT_EQ(ComputeProgramPaths(&problem), PATHS_TOO_LONG);
  EXPECT_NE(problem.find(plat::Utf8ToCp932("プログラムのフォルダのパスが長すぎます")), std::string::npos);
  EXPECT_STREQ(g_programPath, "");
  EXPECT_STREQ(g_programFolder, "");

  // 260 bytes fit: "Z:\" + 251 + "\" + "vantir" is 2 + 1 + 251 + 1 + 6 = 261.
  plat::ScriptExecutableHostPath("/" + std::string(250, 'b') + "/vantir");
  // 250 letters give 2 + 1 + 250 + 1 + 6 = 260 bytes, which is accepted; 251 letters give 261,
  // which is refused.
  EXPECT_EQ(ComputeProgramPaths(&problem), PATHS_OK);
  EXPECT_EQ(std::strlen(g_programPath), 260u);
  plat::ScriptExecutableHostPath("/" + std::string(251, 'b') + "/vantir");
  EXPECT_EQ(ComputeProgramPaths(&problem), PATHS_TOO_LONG);

  // A name that Shift-JIS cannot hold could not be found again.
  plat::ScriptExecutableHostPath("/games/\xF0\x9F\x8E\xAE/vantir");
  EXPECT_EQ(ComputeProgramPaths(&problem), PATHS_NOT_CP932);
  // A game folder option naming a folder that does not exist is refused as PATHS_NO_FOLDER.
  g_gameFolderOption = "/no/such/folder";
  plat::ScriptExecutableHostPath("/usr/bin/vantir");
  EXPECT_EQ(ComputeProgramPaths(&problem), PATHS_NO_FOLDER);
}

TEST(DriveFormTest, HostPathsAndBack) {
  // An absolute host path maps to "Z:" followed by '\' separators; a doubled slash collapses to
  // one and a trailing slash is kept. A relative path is refused and the output is left empty.
  std::string drive;
  EXPECT_TRUE(plat::DriveFormOfHostPath("/home/user/game/", &drive));
  EXPECT_EQ(drive, "Z:\\home\\user\\game\\");
  EXPECT_TRUE(plat::DriveFormOfHostPath("/home//user/a.txt", &drive));
  EXPECT_EQ(drive, "Z:\\home\\user\\a.txt");
  EXPECT_TRUE(plat::DriveFormOfHostPath("/", &drive));
  EXPECT_EQ(drive, "Z:\\");
  EXPECT_FALSE(plat::DriveFormOfHostPath("relative/path", &drive));
  EXPECT_EQ(drive, "");
}

}  // namespace
}  // namespace vt
