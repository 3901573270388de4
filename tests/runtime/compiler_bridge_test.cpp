// The compiler bridge with our stand-in compiler: a real second process and
// real shared memory. The stand-in lies where the runtime looks for the
// compiler (a symbolic link to the built program) and hands over the files
// of a source folder; its environment chooses how it behaves.
#include "data/compiler_bridge.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/program_paths.h"
#include "common/screen_state.h"
#include "data/loader_tables.h"
#include "data/project_config.h"
#include "data/resources.h"
#include "platform/core/backend.h"
#include "platform/core/record.h"
#include "platform/files/files.h"
#include "platform/files/shared_memory.h"
#include "script/command_table.h"
#include "script/compiled_project.h"
#include "script/object_tree.h"
#include "shell/tree_roots.h"
#include "tests/support/harness.h"
#include "tests/support/project_folder.h"
#include "tools/project_writer.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// Box texts compared byte for byte with what BoxTexts pulls from the recorded calls.
// COMMUNICATION_FAILED goes with failures of the mappings, the hand-over or the working folder.
// NOT_STARTED goes with a compiler path that holds something that cannot be run.
const char COMMUNICATION_FAILED[] = "VANTIRコンパイラとデータ通信が出来ませんでした。";
const char NOT_STARTED[] = "VANTIRコンパイラを起動できませんでした。";

std::string StandInProgram() {
  const char* build = std::getenv("VANTIR_BUILD_DIR");
  return std::string(build != nullptr ? build : ".") + "/tools/vtcompiler_standin";
}

// Counts calls of the init callback handed to RunCompilerBridge. It is 1 after a successful
// hand-over and 0 when the compiler is missing. ResetAll sets it back to 0.
int g_initCalls = 0;
void CountInit() { ++g_initCalls; }

// The texts of the message boxes shown, as UTF-8.
std::vector<std::string> BoxTexts() {
  std::vector<std::string> texts;
  for (const auto& call : plat::RecordedCalls()) {
    if (call.what != "MessageBox") continue;
    // A recorded MessageBox detail holds the text between " text=" and " answer=". The 6 skips "
    // text=" itself, so "... text=abc answer=1" yields "abc".
    const size_t at = call.detail.find(" text=");
    const size_t end = call.detail.find(" answer=");
    texts.push_back(call.detail.substr(at + 6, end - at - 6));
  }
  return texts;
}

class CompilerBridgeTest : public testing::Test {
 protected:
  void SetUp() override {
    // Our own mapping names, so that test programs running at the same time
    // do not meet.
    ::setenv("VANTIR_SHM_NAMESPACE", ("bridge-test-" + std::to_string(::getpid())).c_str(), 1);
    source_ = folder_.path() + "/source";
    work_ = folder_.path() + "/work";
    fs::create_directories(source_);
    fs::create_directories(work_);
    ::setenv("VANTIR_STANDIN_FOLDER", source_.c_str(), 1);
    ::setenv("VANTIR_STANDIN_WORKDIR", work_.c_str(), 1);
    // "ok" is the default behaviour; a test that wants another mode calls SetMode before
    // RunCompilerBridge.
    SetMode("ok");
    ResetAll();
  }
  void TearDown() override {
    // Engine state is reset before the environment is cleared, so no table, report or recorded
    // call carries into the next test.
    ResetAll();
    ::unsetenv("VANTIR_STANDIN_MODE");
    ::unsetenv("VANTIR_STANDIN_FOLDER");
    ::unsetenv("VANTIR_STANDIN_WORKDIR");
    ::unsetenv("VANTIR_SHM_NAMESPACE");
  }
  // The failure-case loop calls this once per case, so each case starts with an empty hand-over
  // table, no reports and no recorded calls.
  static void ResetAll() {
    ResetEngine();
    g_initCalls = 0;
  }
  static void SetMode(const char* mode) { ::setenv("VANTIR_STANDIN_MODE", mode, 1); }

  // The compiler at the place the runtime starts it from; the letter case
  // on disk need not match the runtime's name.
  void PlaceCompiler(const std::string& hostPath = "system/DURez/DURez.exe") {
    const fs::path link = fs::path(folder_.path()) / hostPath;
    fs::create_directories(link.parent_path());
    fs::create_symlink(StandInProgram(), link);
    // Every test here calls this after changing entries under the project folder and before the
    // bridge runs.
    plat::ForgetFolderCache();
  }

  void WriteSource(const std::string& hostPath, const std::string& bytes) {
    const fs::path path = fs::path(source_) / hostPath;
    // The file is written in binary mode with an explicit size, so embedded NUL bytes such as
    // those in "index\0bytes" are kept. ASSERT_NE only returns from this helper, so a failed open
    // skips the write but the test goes on.
    fs::create_directories(path.parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  // What the locator reads for a name, or "<none>".
  static std::string Located(const char* name, int8_t* source) {
    ResourceLocation location;
    *source = static_cast<int8_t>(LocateExact(&location, name, 1));
    if (*source <= 0) return "<none>";
    if (ReadLocatedFile(&location, name) != 0) return "<failed>";
    std::string bytes(reinterpret_cast<char*>(location.data), location.size);
    std::free(location.data);
    return bytes;
  }

  static void ExpectNoMappingsLeft() {
    // Checked after successful and failed runs alike: neither named mapping may outlive the
    // bridge.
    EXPECT_FALSE(plat::SharedMemoryExists(BRIDGE_CONTROL_NAME));
    EXPECT_FALSE(plat::SharedMemoryExists(BRIDGE_FILE_BLOCK_NAME));
  }

  test::ProjectFolder folder_;
  std::string source_;
  std::string work_;
};

TEST_F(CompilerBridgeTest, HandsOverTheFilesOfAFolder) {
  // The compiler is placed under a path whose letter case differs from the default one.
  PlaceCompiler("SYSTEM/durez/durez.EXE");
  // The content is 11 bytes with a NUL inside, so the hand-over must carry sizes rather than stop
  // at a NUL.
  WriteSource("vtbin/vtt.vbn", std::string("index\0bytes", 11));
  WriteSource("Image/bg01.png", "picture");
  // An empty file still becomes a handed-over entry.
  WriteSource("empty.dat", "");
  // A loose file in the working folder hides the hand-over file.
  WriteSource("readme.txt", "handed over");
  {
    FILE* f = std::fopen((work_ + "/readme.txt").c_str(), "wb");
    std::fputs("loose", f);
    std::fclose(f);
  }

  EXPECT_EQ(RunCompilerBridge(&CountInit), 0);
  EXPECT_EQ(g_initCalls, 1);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_TRUE(ErrorReports().empty());
  // Four files were written to source_, readme.txt among them, so all four are counted even though
  // the loose copy shadows one when located.
  EXPECT_EQ(g_handoverCount, 4);
  EXPECT_STREQ(g_workingFolder, work_.c_str());
  // After the hand-over the bridge enters the working folder the compiler reported.
  EXPECT_EQ(fs::current_path(), fs::path(work_));
  ExpectNoMappingsLeft();

  int8_t source = 0;
  // The lookups use backslashes and a letter case other than the files on disk, yet they still
  // find the handed-over entries.
  EXPECT_EQ(Located("VTBIN\\vtt.vbn", &source), std::string("index\0bytes", 11));
  EXPECT_EQ(source, SOURCE_HANDOVER);
  EXPECT_EQ(Located("image\\BG01.png", &source), "picture");
  EXPECT_EQ(source, SOURCE_HANDOVER);
  EXPECT_EQ(Located("empty.dat", &source), "");
  EXPECT_EQ(source, SOURCE_HANDOVER);
  EXPECT_EQ(Located("readme.txt", &source), "loose");
  EXPECT_EQ(source, SOURCE_LOOSE);
  EXPECT_EQ(plat::CountRecorded("StartProcess"), 1u);
}

TEST_F(CompilerBridgeTest, TheCompiledProjectLoadsFromTheHandOver) {
  PlaceCompiler();
  tools::ProjectDescription project = tools::MinimalProject();
  project.settings.caption = "handed over";
  // The project files go into source_, so they reach the runtime only through the hand-over.
  ASSERT_TRUE(tools::WriteProjectFiles(tools::BuildProjectFiles(project), source_));

  ASSERT_EQ(RunCompilerBridge(), 0);
  EXPECT_GT(g_handoverCount, 0);
  // Order matters here: configuration first, then the tree roots, then the compiled project.
  ASSERT_EQ(LoadProjectConfig(), 0);
  CreateTreeRoots();  // the start task goes under the task root
  ASSERT_EQ(LoadCompiledProject(), 0);
  EXPECT_STREQ(g_projectCaption, "handed over");
  EXPECT_TRUE(ErrorReports().empty());
}

TEST_F(CompilerBridgeTest, TheCompilerSeesTheProgramFolderAndEngineVersion) {
  PlaceCompiler();
  SetMode("echo");  // keeps the folder text; fails unless the version is 494
  // The program folder gets a trailing slash. In echo mode that text comes back as the working
  // folder, so g_workingFolder must equal it, while the current folder still ends up as work_.
  std::snprintf(g_programFolder, sizeof g_programFolder, "%s/", work_.c_str());
  EXPECT_EQ(RunCompilerBridge(), 0);
  EXPECT_STREQ(g_workingFolder, g_programFolder);
  EXPECT_EQ(fs::current_path(), fs::path(work_));
}

TEST_F(CompilerBridgeTest, NoFilesLeaveAnEmptyTable) {
  PlaceCompiler();
  // The file exists, yet in "empty" mode nothing is handed over. The bridge still returns 0 and
  // still enters the working folder.
  WriteSource("vtbin/vtt.vbn", "not handed over in this mode");
  SetMode("empty");
  EXPECT_EQ(RunCompilerBridge(), 0);
  EXPECT_EQ(g_handoverCount, 0);
  EXPECT_TRUE(g_handoverFileTable.entries.empty());
  EXPECT_EQ(fs::current_path(), fs::path(work_));
}

TEST_F(CompilerBridgeTest, AMissingCompilerShowsTheLicenceNotice) {
  // Nothing lies at the compiler path. Report 100000 is made with quit flag 1 before any process
  // start, any mapping or any init call.
  EXPECT_EQ(RunCompilerBridge(&CountInit), -1);
  ASSERT_EQ(ErrorReports().size(), 1u);
  EXPECT_EQ(ErrorReports()[0].code, 100000);
  EXPECT_EQ(ErrorReports()[0].quitFlag, 1);
  EXPECT_STREQ(g_errorDialogTitle, LICENSE_DIALOG_TITLE);
  EXPECT_EQ(plat::CountRecorded("StartProcess"), 0u);
  EXPECT_EQ(plat::CountRecorded("CreateSharedMemory"), 0u);
  EXPECT_EQ(g_initCalls, 0);
}

TEST_F(CompilerBridgeTest, AFolderInThePlaceOfTheCompilerCountsAsMissing) {
  // A directory at the exact compiler path does not count as the compiler, so the same report
  // 100000 follows.
  fs::create_directories(fs::path(folder_.path()) / "system/DURez/DURez.exe");
  plat::ForgetFolderCache();
  EXPECT_EQ(RunCompilerBridge(), -1);
  ASSERT_EQ(ErrorReports().size(), 1u);
  EXPECT_EQ(ErrorReports()[0].code, 100000);
}

// Every way the hand-over can fail ends the start-up; the table stays empty,
// the current folder stays, and no mapping is left behind.
TEST_F(CompilerBridgeTest, FailuresEndTheStartUp) {
  // scriptedMappingFailures is how many shared memory creations are made to fail. result is the
  // expected return: -1 for the communication failures and 1 for a compiler that does not start or
  // does not finish.
  struct Case {
    const char* what;
    const char* mode;
    int scriptedMappingFailures;
    bool placeProgram;  // else a plain file that cannot run
    int32_t result;
    const char* box;  // null: no box
  };
  const Case cases[] = {
      {"control block not made", "ok", 1, true, -1, COMMUNICATION_FAILED},
      {"compiler cannot start", "ok", 0, false, 1, NOT_STARTED},
      {"compiler ends before ready", "crash", 0, true, 1, nullptr},
      {"failed compilation", "error", 0, true, 1, nullptr},
      {"file block too large", "hugeblock", 0, true, -1, COMMUNICATION_FAILED},
      {"more files than records", "overcount", 0, true, -1, COMMUNICATION_FAILED},
      {"a record runs past the block", "overrecord", 0, true, -1, COMMUNICATION_FAILED},
      {"folder text without end", "longfolder", 0, true, -1, COMMUNICATION_FAILED},
  };
  // Two source files exist, so any accepted hand-over would fill the table; every case must leave
  // it empty.
  WriteSource("vtbin/vtt.vbn", "index");
  WriteSource("vtbin/vtcfg.vbn", "configuration");
  const fs::path before = fs::current_path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetAll();
    // The system folder is removed each round, so no link or plain file from the previous case
    // remains.
    fs::remove_all(fs::path(folder_.path()) / "system");
    if (c.placeProgram) {
      PlaceCompiler();
    } else {
      // A plain text file at the compiler path passes the presence check but cannot be started.
      // That gives NOT_STARTED and result 1.
      fs::create_directories(fs::path(folder_.path()) / "system/DURez");
      FILE* f = std::fopen((folder_.path() + "/system/DURez/DURez.exe").c_str(), "wb");
      std::fputs("not a program", f);
      std::fclose(f);
      plat::ForgetFolderCache();
    }
    SetMode(c.mode);
    // Only the first case makes one mapping creation fail; the others pass 0.
    plat::ScriptSharedMemoryFailures(c.scriptedMappingFailures);

    EXPECT_EQ(RunCompilerBridge(), c.result);
    const std::vector<std::string> boxes = BoxTexts();
    if (c.box == nullptr) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0], c.box);
    }
    EXPECT_EQ(g_handoverCount, 0);
    EXPECT_TRUE(g_handoverFileTable.entries.empty());
    EXPECT_EQ(fs::current_path(), before);
    // None of these failures goes through the error reporter; at most the one box is shown.
    EXPECT_TRUE(ErrorReports().empty());
    ExpectNoMappingsLeft();
  }
}

TEST_F(CompilerBridgeTest, AWorkingFolderThatCannotBeEnteredEndsTheStartUp) {
  PlaceCompiler();
  ::setenv("VANTIR_STANDIN_WORKDIR", (folder_.path() + "/no such folder").c_str(), 1);
  const fs::path before = fs::current_path();
  EXPECT_EQ(RunCompilerBridge(), -1);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{COMMUNICATION_FAILED});
  EXPECT_EQ(fs::current_path(), before);
}

// The walk of the file block on its own: every record must lie whole in the
// block, its name terminated within its length.
TEST(HandoverTableTest, RecordsMustFitTheBlock) {
  // A record is a 4-byte little-endian name length, the name bytes, a 4-byte little-endian data
  // size, then the data. The lengths are given apart from the strings, so a case can claim more
  // than it holds. For example, record(nameA, 6, "xyz", 3) is 4+6+4+3 = 17 bytes.
  auto record = [](const std::string& name, uint32_t nameLength, const std::string& data, uint32_t dataSize) {
    std::vector<uint8_t> out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(nameLength >> (8 * i)));
    out.insert(out.end(), name.begin(), name.end());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(dataSize >> (8 * i)));
    out.insert(out.end(), data.begin(), data.end());
    return out;
  };
  // Six bytes: "a.txt" and its terminator, which must lie within the stated name length.
  const std::string nameA("a.txt\0", 6);
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
    int32_t count;
    bool accepted;
  };
  const Case cases[] = {
      {"one record", record(nameA, 6, "xyz", 3), 1, true},
      {"room left over",
       [&] {
         auto b = record(nameA, 6, "xyz", 3);
         // The record fills 17 of 40 bytes. With a count of 1 the 23 zero bytes after it are never
         // read.
         b.resize(40);
         return b;
       }(),
       1, true},
      {"no records", std::vector<uint8_t>(16), 0, true},
      {"negative count", record(nameA, 6, "xyz", 3), -1, false},
      {"count past the block", record(nameA, 6, "xyz", 3), 2, false},
      {"empty names after the records",
       [&] {
         auto b = record(nameA, 6, "xyz", 3);
         // At byte 17 the zeros read as a name length of 0, which leaves no room for a terminator,
         // so the whole table is refused.
         b.resize(64);
         return b;
       }(),
       3, false},
      {"name length past the block", record(nameA, 600, "", 0), 1, false},
      {"data size past the block", record(nameA, 6, "xyz", 4), 1, false},
      {"data size of 2^32 - 1", record(nameA, 6, "xyz", 0xFFFFFFFFu), 1, false},
      {"name without terminator", record("a.txt", 5, "xyz", 3), 1, false},
      {"cut in a length",
       [&] {
         auto b = record(nameA, 6, "xyz", 3);
         // 12 bytes hold the name length, the six name bytes and only 2 of the 4 data-size bytes.
         b.resize(12);
         return b;
       }(),
       1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the table left by the previous case, so each count is checked on its own.
    ResetResourceLocator();
    // An exact-size heap block, so that a read past it is caught.
    auto block = std::make_unique<uint8_t[]>(c.block.size());
    std::copy(c.block.begin(), c.block.end(), block.get());
    // The block's ownership moves into BuildHandoverTable; the test keeps only c.block for its
    // size.
    EXPECT_EQ(BuildHandoverTable(std::move(block), c.block.size(), c.count), c.accepted);
    if (c.accepted && c.count > 0) {
      ASSERT_EQ(g_handoverCount, c.count);
      EXPECT_STREQ(g_handoverFileTable.entries[0].name, "a.txt");
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_handoverFileTable.entries[0].data),
                            g_handoverFileTable.entries[0].size),
                "xyz");
    } else {
      // A refused block must leave no entries, even those that were read before the bad record.
      EXPECT_EQ(g_handoverCount, 0);
    }
  }
  // Leaves no table behind for later tests.
  ResetResourceLocator();
}

}  // namespace
}  // namespace vt
