// Whole runs of the vantir program (headless, as a child process) where the
// files the platform reads by their host paths are no regular files, and
// where a save meets the file-size limit. A folder or a FIFO as the input
// script, the registry file or the desktop's user-dirs file reads as
// missing: the program never waits at the FIFO (the child's time limit
// turns a wait into a failure, not a hang) and never aborts. A save beyond
// the file-size limit is reported like a full disk and leaves no file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/error_codes.h"
#include "layers/commands/layer_set_command.h"
#include "platform/text/cp932.h"
#include "tests/shell/shell_fixture.h"
#include "tools/flow_writer.h"
#include "tools/image_writer.h"
#include "tools/layer_set_writer.h"
#include "tools/platform_command_writer.h"
#include "tools/save_command_writer.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using tools::ExpressionBuilder;
using tools::FlowWriter;

ExpressionBuilder X() { return ExpressionBuilder(); }
ExpressionBuilder I(int64_t v) { return ExpressionBuilder().Int(v); }
ExpressionBuilder T(const char* utf8) { return ExpressionBuilder().Text(plat::Utf8ToCp932(utf8)); }

constexpr uint16_t VALUE = 1000;  // text: the registry's value

// The game: the box shows the registry's value between brackets, then the
// program ends.
tools::ProjectDescription RegistryGame() {
  FlowWriter w;
  w.Label("SYSTEM_START");
  w.DeclareString(X().Var(VALUE));
  tools::WriteReadRegistry(w, T("HKEY_CURRENT_USER\\Software\\Maker\\Game"), T("Value"),
                           X().Var(VALUE, tools::SIGIL_BYTE_BACKQUOTE));
  tools::MessageBoxCall box;
  box.caption = T("値");
  box.text = T("[").Var(VALUE).Op('+').Text("]").Op('+');
  tools::WriteMessageBox(w, box);
  tools::WriteEndProgram(w);
  tools::ProjectDescription project = test::LoadableProject();
  project.variableCount = 1100;
  tools::AddScript(project, 0, "script\\main.txt", w.script());
  return project;
}

// The game: saves the layer "noise" (about a megabyte that does not
// compress much) into "save/big.sd", then ends.
tools::ProjectDescription BigSaveGame() {
  FlowWriter w;
  w.Label("SYSTEM_START");
  tools::WriteLayerSet(w,
                       tools::LayerSetCall(T("noise")).Set(LAYER_ARG_ORDER, 1).Text(LAYER_ARG_IMAGE, T("cg\\noise")));
  tools::WriteSaveData(w, {.name = T("big"), .dno = I(1), .layer = T("noise")});
  tools::WriteEndProgram(w);
  tools::ProjectDescription project = test::LoadableProject();
  project.errorTexts = {{ERROR_SAVE_FILE_NOT_WRITTEN, "%s: %s is not written (%d %s)"}};
  tools::AddScript(project, 0, "script\\main.txt", w.script());
  return project;
}

class UnreadableFilesProcessTest : public test::ShellTest {
 protected:
  void TearDown() override {
    for (const char* name : {"VANTIR_INPUT_SCRIPT", "VANTIR_REGISTRY_FILE", "XDG_CONFIG_HOME"}) unsetenv(name);
    test::ShellTest::TearDown();
  }

  test::ProjectFolder folder_;
};

TEST_F(UnreadableFilesProcessTest, AFolderOrAFifoReadsAsMissingWithoutWaiting) {
  test::WritePackedProject(folder_.path(), RegistryGame());
  const std::string registryOk = "[message box] 値\n[]\n";
  enum class Kind { FOLDER, FIFO };
  struct Place {
    const char* what;
    const char* variable;  // set to the path, or to its folder
    const char* name;      // the file inside that folder; null: the path itself
  };
  const Place places[] = {
      {"input script", "VANTIR_INPUT_SCRIPT", nullptr},
      {"registry file", "VANTIR_REGISTRY_FILE", nullptr},
      {"user-dirs file", "XDG_CONFIG_HOME", "user-dirs.dirs"},
  };
  int n = 0;
  for (const Place& place : places) {
    for (const Kind kind : {Kind::FOLDER, Kind::FIFO}) {
      const std::string what = std::string(place.what) + (kind == Kind::FOLDER ? " as a folder" : " as a FIFO");
      SCOPED_TRACE(what);
      const std::string home = folder_.path() + "/case" + std::to_string(n++);
      fs::create_directories(home);
      const std::string path = home + "/" + (place.name != nullptr ? place.name : "file");
      if (kind == Kind::FOLDER)
        fs::create_directory(path);
      else
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
      setenv(place.variable, place.name != nullptr ? home.c_str() : path.c_str(), 1);
      const test::ProgramRun run = test::RunVantir({"--game", folder_.path()});
      unsetenv(place.variable);
      EXPECT_FALSE(run.timedOut);
      if (place.variable == std::string("VANTIR_INPUT_SCRIPT")) {
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "vantir: the input script " + path + " cannot be read\n");
      } else {
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, registryOk);
      }
    }
  }
}

TEST_F(UnreadableFilesProcessTest, ASaveBeyondTheFileSizeLimitIsReportedAndLeavesNothing) {
  test::WritePackedProject(folder_.path(), BigSaveGame());
  const std::vector<uint8_t> png = tools::WritePngFromBgra(800, 600, tools::TestPatternBgra(800, 600, false), false);
  folder_.WriteHostFile("cg/noise.png", std::string(png.begin(), png.end()));
  // 256 blocks are 128 or 256 KiB depending on the shell, far below the
  // save and far above every other file of the run.
  const std::string vantir = fs::absolute(test::VantirPath()).string();
  const test::ProgramRun run =
      test::RunProgram("/bin/sh", {"-c", "ulimit -f 256 && exec \"$0\" --game \"$1\"", vantir, folder_.path()});
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("big is not written (27 File too large)"), std::string::npos) << run.err;
  std::vector<std::string> left;
  std::error_code error;
  for (const auto& e : fs::directory_iterator(folder_.path() + "/save", error))
    left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{});
}

}  // namespace
}  // namespace vt
