// The vantir program as a child process: a packed game folder starts up to
// the loaded project; the switches, the refused paths and the instance locks
// end it as they should, with their texts on standard error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "common/program_paths.h"
#include "platform/core/backend.h"
#include "platform/core/record.h"
#include "platform/desktop/windows.h"
#include "platform/files/instance_lock.h"
#include "platform/system/process.h"
#include "tests/shell/shell_fixture.h"
#include "tools/expression_builder.h"
#include "tools/flow_writer.h"
#include "tools/layer_set_writer.h"
#include "tools/platform_command_writer.h"
#include "tools/script_writer.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

class EntryProcessTest : public test::ShellTest {
 protected:
  void SetUp() override {
    test::ShellTest::SetUp();
    test::WritePackedProject(folder_.path(), test::LoadableProject());
  }

  // The lock names a vantir child computes for this game folder.
  void ComputeChildNames() {
    plat::ScriptExecutableHostPath(fs::absolute(test::VantirPath()).lexically_normal().string());
    g_gameFolderOption = folder_.path();
    ASSERT_EQ(ComputeProgramPaths(), PATHS_OK);
  }

  // Waits until the activation request has been recorded (the listener
  // thread records it).
  static bool WaitForRaise() {
    for (int i = 0; i < 200; ++i) {
      if (plat::CountRecorded("RaiseWindow") > 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  test::ProjectFolder folder_;
};

// Whether this build has the real back end.
bool RealBackendBuilt() {
  plat::SelectBackend(plat::Backend::REAL);
  const bool real = plat::CurrentBackend() == plat::Backend::REAL;
  plat::SelectBackend(plat::Backend::HEADLESS);
  return real;
}

// Sets an environment variable for the life of the object, then puts the
// old value back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

TEST_F(EntryProcessTest, PackedGameStartsUpToItsLoadedProjectAndEnds) {
  const test::ProgramRun run = test::RunVantir({"--game", folder_.path()});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

TEST_F(EntryProcessTest, GamePackedByTheVtpackProgramStartsUp) {
  // The project's loose files packed by our packer program into a fresh
  // game folder.
  const std::string source = folder_.path() + "/source";
  const std::string game = folder_.path() + "/game";
  fs::create_directories(source);
  fs::create_directories(game);
  ASSERT_TRUE(tools::WriteProjectFiles(tools::BuildProjectFiles(test::LoadableProject()), source));
  const char* build = std::getenv("VANTIR_BUILD_DIR");
  const std::string vtpack = std::string(build != nullptr ? build : ".") + "/tools/vtpack";
  const std::string command = vtpack + " '" + source + "' '" + game + "/data.vpf' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const test::ProgramRun run = test::RunVantir({"--game", game});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

TEST_F(EntryProcessTest, GameArgumentsFollowTheGameOption) {
  // Arguments after the folder are the game's; "/info" there is a switch of
  // the game's first argument.
  const test::ProgramRun run = test::RunVantir({"--game", folder_.path(), "/INFO"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.err.find("[error dialog] License Information"), std::string::npos) << run.err;
  // Only the first argument counts.
  const test::ProgramRun second = test::RunVantir({"--game", folder_.path(), "x", "/info"});
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(second.err, "");
}

TEST_F(EntryProcessTest, ProjectThatFailsToLoadEndsWithTheLoadersReport) {
  tools::ProjectDescription project = test::LoadableProject();
  project.labels.clear();  // no "SYSTEM_START"
  test::WritePackedProject(folder_.path(), project);
  const test::ProgramRun run = test::RunVantir({"--game", folder_.path()});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.err.find("[error dialog]"), std::string::npos) << run.err;
}

// Damaged games whose report asks to quit while start-up goes on: each
// ends with its report and exit status 0, headless and with a window (the
// real back end, on a screen that shows nothing), instead of waiting for ever.
TEST_F(EntryProcessTest, ReportDuringStartUpThatAsksToQuitEndsTheGame) {
  // A constant operand that the evaluator cannot run (an unknown opcode).
  const tools::ExpressionBuilder broken = tools::ExpressionBuilder().Raw('?', {});
  struct Case {
    const char* what;
    std::function<void(const std::string& folder)> damage;
    std::string report;
  };
  const std::vector<Case> cases = {
      {"update pack that fails registration",
       [](const std::string& folder) {
         test::WritePackedProject(folder, test::LoadableProject());
         test::WriteBytes(folder + "/update1.vpf", std::string("VPF\0\1\0\0\0\0\0\0\0\0\0\0\0", 16));
       },
       "パックファイル仕様が現在の仕様と一致しません。\n\n[.\\update1.vpf]"},
      {"string initial value whose bytecode fails",
       [&](const std::string& folder) {
         tools::ProjectDescription project = test::LoadableProject();
         tools::VariableDefinitionEntry text;
         text.type = 3;
         text.stringExpression = broken.bytes();
         project.variables.push_back(text);
         project.errorTexts = {{900030, "broken expression"}};
         test::WritePackedProject(folder, project);
       },
       "broken expression"},
      {"jump label of script file 0 whose constant operand fails",
       [&](const std::string& folder) {
         tools::ProjectDescription project = test::LoadableProject();
         tools::ScriptWriter start;
         start.Add(9);
         start.Add(14);
         start.Add(43, {tools::Argument(0, broken, 3)});
         project.scriptFiles[0] = start.Build();
         project.errorTexts = {{900030, "broken expression"}};
         test::WritePackedProject(folder, project);
       },
       "broken expression"},
  };
  const bool real = RealBackendBuilt();
  for (const Case& c : cases) {
    test::ProjectFolder game;
    c.damage(game.path());
    for (const bool headless : {true, false}) {
      if (!headless && !real) continue;  // built without the real back end
      const test::ProgramRun run = test::RunVantir({"--game", game.path()}, headless);
      const std::string how = std::string(c.what) + (headless ? ", headless" : ", with a window");
      EXPECT_FALSE(run.timedOut) << how;
      EXPECT_EQ(run.exitCode, 0) << how;
      EXPECT_NE(run.err.find("[error dialog]"), std::string::npos) << how << "\n" << run.err;
      EXPECT_NE(run.err.find(c.report), std::string::npos) << how << "\n" << run.err;
    }
  }
}

TEST_F(EntryProcessTest, FifosWhereFilesAreLookedForAreNotThere) {
  // A pack's name, an update pack's, a settings file's and a loose compiled
  // file's (which would win over the packed one): none is ever opened, and
  // the game starts from its pack as if they were not there.
  fs::create_directories(folder_.path() + "/vtbin");
  for (const char* name : {"music.vpf", "update2.vpf", "vtcfg.dat", "vtbin/vtc.vbn"})
    ASSERT_EQ(::mkfifo((folder_.path() + "/" + name).c_str(), 0600), 0) << name;
  const test::ProgramRun run = test::RunVantir({"--game", folder_.path()});
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
}

TEST_F(EntryProcessTest, BadOptionsAndFoldersAreRefusedClearly) {
  const test::ProgramRun noFolder = test::RunVantir({"--game"});
  EXPECT_EQ(noFolder.exitCode, 2);
  EXPECT_NE(noFolder.err.find("--game needs the game folder"), std::string::npos) << noFolder.err;

  const test::ProgramRun missing = test::RunVantir({"--game", folder_.path() + "/absent"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("ゲームフォルダが見つかりません。"), std::string::npos) << missing.err;
  EXPECT_NE(missing.err.find(folder_.path() + "/absent"), std::string::npos) << missing.err;
}

TEST_F(EntryProcessTest, HelpAndVersionPrintOnStandardOutputWithoutAWindow) {
  // Neither needs a game, a display nor the window library: a file that is
  // no library stands where the loader looks first for it.
  const std::string libraries = folder_.path() + "/libraries";
  std::filesystem::create_directories(libraries);
  test::WriteBytes(libraries + "/libSDL2-2.0.so.0", "not a library");
  const char* before = std::getenv("LD_LIBRARY_PATH");
  const std::string kept = before != nullptr ? before : "";
  ::setenv("LD_LIBRARY_PATH", (libraries + (before != nullptr ? ":" + kept : "")).c_str(), 1);
  for (const test::Screen screen : {test::Screen::HEADLESS, test::Screen::NONE}) {
    const test::ProgramRun help = test::RunVantir({"--help"}, screen, 10);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("usage: vantir [--game DIR] [game arguments]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("VANTIR_HEADLESS=1"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
    const test::ProgramRun version = test::RunVantir({"--version"}, screen, 10);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "vantir " VANTIR_VERSION "\n");
    EXPECT_EQ(version.err, "");
  }
  if (before != nullptr)
    ::setenv("LD_LIBRARY_PATH", kept.c_str(), 1);
  else
    ::unsetenv("LD_LIBRARY_PATH");
}

TEST_F(EntryProcessTest, WithoutADisplayTheGameEndsAtOnceWithOneLine) {
  if (!RealBackendBuilt()) GTEST_SKIP() << "built without the real back end";
  // Neither DISPLAY, WAYLAND_DISPLAY, a video driver nor VANTIR_HEADLESS.
  const test::ProgramRun run = test::RunVantir({"--game", folder_.path()}, test::Screen::NONE, 10);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "vantir: no display was found; VANTIR_HEADLESS=1 runs the game without one\n");
}

TEST_F(EntryProcessTest, SdlThatCannotBeOpenedEndsTheRealBackEndAtOnceAndNotTheHeadlessOne) {
  if (!RealBackendBuilt()) GTEST_SKIP() << "built without the real back end";
  // An empty file in SDL's place: the real back end opens SDL at the start
  // and ends as the dynamic loader would have, with nothing shown before;
  // the headless back end never opens it.
  const std::string libraries = folder_.path() + "/lib";
  fs::create_directories(libraries);
  test::WriteBytes(libraries + "/libSDL2-2.0.so.0", "");
  test::ProgramRun real;
  test::ProgramRun headless;
  {
    const ScopedVariable path("LD_LIBRARY_PATH", libraries);
    real = test::RunVantir({"--game", folder_.path()}, test::Screen::OFFSCREEN, 30);
    headless = test::RunVantir({"--game", folder_.path()});
  }
  EXPECT_EQ(real.exitCode, 127);
  EXPECT_EQ(real.out, "");
  EXPECT_EQ(real.err.rfind("vantir: libSDL2-2.0.so.0 cannot be opened: ", 0), 0u) << real.err;
  EXPECT_EQ(std::count(real.err.begin(), real.err.end(), '\n'), 1) << real.err;
  EXPECT_EQ(headless.exitCode, 0) << headless.err;
  EXPECT_EQ(headless.err, "");
}

TEST_F(EntryProcessTest, GameFolderThatHoldsNoGameIsNamedOnStandardError) {
  // The line comes first, then the box the start-up shows (headless: on
  // standard error too).
  const std::string absent = folder_.path() + "/absent";
  const std::string file = folder_.path() + "/a file";
  test::WriteBytes(file, "not a folder");
  const std::string empty = folder_.path() + "/empty";
  fs::create_directories(empty);
  struct Case {
    std::string folder;
    int exitCode;
    std::string line;
    std::string box;
  };
  const Case cases[] = {
      {absent, 1, "vantir: the game folder " + absent + " does not exist\n",
       "ゲームフォルダが見つかりません。\n" + absent},
      {file, 1, "vantir: " + file + " is not a folder; --game names the game's folder\n",
       "ゲームフォルダが見つかりません。\n" + file},
      {empty, 0, "vantir: no game in " + empty + " (no pack there holds vtbin\\vtcfg.vbn)\n",
       "[error dialog] License Information"},
  };
  for (const Case& c : cases) {
    const test::ProgramRun run = test::RunVantir({"--game", c.folder});
    EXPECT_EQ(run.exitCode, c.exitCode) << c.folder;
    EXPECT_EQ(run.err.rfind(c.line, 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.box), std::string::npos) << run.err;
  }
}

TEST_F(EntryProcessTest, RelativeDumpAndRecordingPathsAreTakenFromTheStartFolder) {
  // vantir makes the game folder its current folder; the frames and the
  // sound named relative still land in the folder it was started from.
  // A game that presents a frame and ends.
  tools::FlowWriter w;
  w.Label("SYSTEM_START");
  tools::WriteLayerSet(w, tools::LayerSetCall(tools::ExpressionBuilder().Text("bg"))
                              .Set(LAYER_ARG_ORDER, 1)
                              .Text(LAYER_ARG_IMAGE, tools::ExpressionBuilder().Text("cg\\none")));
  w.WaitFrames(tools::ExpressionBuilder().Int(2));
  tools::WriteEndProgram(w);
  w.End();
  tools::ProjectDescription project = tools::MinimalProject();
  tools::AddScript(project, 0, "script\\main.txt", w.script());
  test::WritePackedProject(folder_.path(), project);
  const std::string start = folder_.path() + "/start";
  fs::create_directories(start);
  const fs::path before = fs::current_path();
  fs::current_path(start);
  test::ProgramRun run;
  {
    const ScopedVariable frames("VANTIR_FRAME_DUMP", "frames");
    const ScopedVariable record("VANTIR_AUDIO_RECORD", "mix.wav");
    run = test::RunVantir({"--game", folder_.path()});
  }
  fs::current_path(before);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(fs::exists(start + "/frames/frames.txt"));
  EXPECT_TRUE(fs::exists(start + "/mix.wav"));
  EXPECT_FALSE(fs::exists(folder_.path() + "/frames"));
  EXPECT_FALSE(fs::exists(folder_.path() + "/mix.wav"));
}

TEST_F(EntryProcessTest, WithoutASoundDeviceOnlyTheSoundBoxIsSeen) {
  if (!RealBackendBuilt()) GTEST_SKIP() << "built without the real back end";
  // ALSA with an empty configuration knows no device; its own complaints
  // ("ALSA lib ... Unknown PCM default") stay off the terminal.
  const std::string config = folder_.path() + "/alsa.conf";
  test::WriteBytes(config, "");
  test::ProgramRun run;
  {
    const ScopedVariable driver("SDL_AUDIODRIVER", "alsa");
    const ScopedVariable alsa("ALSA_CONFIG_PATH", config);
    run = test::RunVantir({"--game", folder_.path()}, test::Screen::OFFSCREEN, 30);
  }
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("[message box] サウンド初期化エラー"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("ALSA"), std::string::npos) << run.err;
}

TEST_F(EntryProcessTest, PathsLongerThanTheirBuffersAreRefusedNotCut) {
  // The drive form of a host path as the message shows it.
  const auto shown = [](std::string host) {
    for (char& c : host)
      if (c == '/') c = '\\';
    return "Z:" + host;
  };
  // Nested folders of two-byte names until the folder passes 260 bytes.
  std::string deep = folder_.path();
  while (test::DriveFolder(deep).size() <= 260) deep += "/フォルダ名前";  // 12 CP932 bytes
  fs::create_directories(deep);
  const test::ProgramRun longFolder = test::RunVantir({"--game", deep});
  EXPECT_EQ(longFolder.exitCode, 1);
  EXPECT_NE(longFolder.err.find("プログラムのフォルダのパスが長すぎます（260バイトまで）。\n" + shown(deep) + "\\"),
            std::string::npos)
      << longFolder.err;

  // A folder that fits, with a program path (folder and "vantir") that does not.
  std::string nearly = folder_.path() + "/";
  nearly += std::string(260 - test::DriveFolder(folder_.path()).size() - 3, 'a');
  fs::create_directories(nearly);
  ASSERT_EQ(test::DriveFolder(nearly).size(), 258u);
  const test::ProgramRun longPath = test::RunVantir({"--game", nearly});
  EXPECT_EQ(longPath.exitCode, 1);
  EXPECT_NE(longPath.err.find("プログラムのパスが長すぎます（260バイトまで）。\n" + shown(nearly) + "\\vantir"),
            std::string::npos)
      << longPath.err;
}

TEST_F(EntryProcessTest, SecondStartBringsTheFirstWindowToTheFrontAndEndsSilently) {
  ComputeChildNames();
  // This process plays the running instance: it holds the program lock and
  // its main window answers to the program's class name.
  plat::LockHandle programLock = 0;
  ASSERT_EQ(plat::CreateInstanceLock(g_instanceName, &programLock), plat::LockResult::CREATED);
  plat::WindowCreateParams params;
  params.className = g_instanceName;
  const plat::WindowHandle window = plat::CreateWindow(params);
  ASSERT_NE(window, 0u);

  const test::ProgramRun run = test::RunVantir({"--game", folder_.path()});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(WaitForRaise());
  plat::ReleaseInstanceLock(programLock);
}

TEST_F(EntryProcessTest, SecondStartAfterTheFirstReleasedItsProgramLockMeetsTheFolderLock) {
  // After start-up the first instance holds only the folder lock; the
  // second start ends at it and still reaches the first window.
  ComputeChildNames();
  plat::LockHandle folderLock = 0;
  ASSERT_EQ(plat::CreateInstanceLock(g_folderInstanceName, &folderLock), plat::LockResult::CREATED);
  plat::WindowCreateParams params;
  params.className = g_instanceName;
  ASSERT_NE(plat::CreateWindow(params), 0u);

  const test::ProgramRun run = test::RunVantir({"--game", folder_.path()});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(WaitForRaise());
  plat::ReleaseInstanceLock(folderLock);
}

TEST_F(EntryProcessTest, CopyUnderAnotherNameEndsAtTheFolderLockAndRaisesNothing) {
  // The first instance runs from a program file of another name: its window
  // has another class, so nothing comes to the front.
  ComputeChildNames();
  plat::LockHandle folderLock = 0;
  ASSERT_EQ(plat::CreateInstanceLock(g_folderInstanceName, &folderLock), plat::LockResult::CREATED);
  plat::WindowCreateParams params;
  params.className = std::string(g_programFolder) + "othername";
  for (char& c : params.className)
    if (c == '\\') c = ':';
  ASSERT_NE(plat::CreateWindow(params), 0u);

  const test::ProgramRun run = test::RunVantir({"--game", folder_.path()});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(plat::CountRecorded("RaiseWindow"), 0u);
  plat::ReleaseInstanceLock(folderLock);
}

TEST_F(EntryProcessTest, StartGuardHeldEndsTheSecondStartSilently) {
  plat::LockHandle guard = 0;
  ASSERT_EQ(plat::CreateInstanceLock("vantir1", &guard), plat::LockResult::CREATED);
  // A project that would otherwise report an error: the guard ends the start
  // before anything is read.
  tools::ProjectDescription project = test::LoadableProject();
  project.labels.clear();
  test::WritePackedProject(folder_.path(), project);
  const test::ProgramRun run = test::RunVantir({"--game", folder_.path()});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  plat::ReleaseInstanceLock(guard);
}

TEST_F(EntryProcessTest, LocksOfAnEndedInstanceAreFree) {
  ASSERT_EQ(test::RunVantir({"--game", folder_.path()}).exitCode, 0);
  ComputeChildNames();
  plat::LockHandle lock = 0;
  EXPECT_EQ(plat::CreateInstanceLock(g_instanceName, &lock), plat::LockResult::CREATED);
  plat::ReleaseInstanceLock(lock);
  EXPECT_EQ(plat::CreateInstanceLock(g_folderInstanceName, &lock), plat::LockResult::CREATED);
  plat::ReleaseInstanceLock(lock);
}

TEST_F(EntryProcessTest, SettingsSwitchStartsTheSettingsToolOfTheGameFolder) {
  // Needs the real back end, which starts programs; the headless one only
  // records the start.
  if (!RealBackendBuilt()) GTEST_SKIP() << "built without the real back end";
  const std::string marker = folder_.path() + "/marker.txt";
  test::WriteBytes(folder_.path() + "/vtconfig", "#!/bin/sh\necho \"$@\" > '" + marker + "'\n");
  fs::permissions(folder_.path() + "/vtconfig", fs::perms::owner_all);
  const test::ProgramRun run = test::RunVantir({"--game", folder_.path(), "/VtCfg"}, false);
  EXPECT_EQ(run.exitCode, 0);
  std::string written;
  for (int i = 0; i < 300 && written.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    FILE* f = std::fopen(marker.c_str(), "r");
    if (f == nullptr) continue;
    char buffer[64] = {};
    written = std::fgets(buffer, sizeof buffer, f) ? buffer : "";
    std::fclose(f);
  }
  EXPECT_EQ(written, "/vtcfg\n");
}

}  // namespace
}  // namespace vt
