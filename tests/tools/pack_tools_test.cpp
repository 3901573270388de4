// The pack programs run as child processes: vtpack packs a folder, vtpackls
// lists the pack, and the runtime reads the entries back.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/errors.h"
#include "data/packs.h"
#include "data/resources.h"
#include "platform/core/backend.h"
#include "platform/text/cp932.h"
#include "shell/engine_reset.h"
#include "tests/support/project_folder.h"
#include "tools/pack_writer.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// status keeps -1 when popen fails or the child ends by a signal; otherwise it is the exit code,
// and output holds standard output and standard error together.
struct CommandResult {
  int status = -1;
  std::string output;
};

// Tool path under VANTIR_BUILD_DIR/tools, or ./tools relative to the working directory when the
// variable is unset. The commands below name game and data.vpf relative to the working directory,
// so they rely on it being the folder that Put writes into.
std::string Program(const char* name) {
  const char* build = std::getenv("VANTIR_BUILD_DIR");
  return std::string(build != nullptr ? build : ".") + "/tools/" + name;
}

// Runs a command line, capturing standard output and standard error.
CommandResult RunCommand(const std::string& command) {
  CommandResult run;
  // The shell runs the line, so 2>&1 folds error text into the same pipe, and a path with spaces
  // needs Quote to stay one word.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = pclose(pipe);
  // pclose gives a wait status: a child that called exit(2) yields 2 here, while one killed by a
  // signal yields -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Linear congruential steps from seed 12345, keeping the top byte of each, so two calls with the
// same size give equal bytes to compare; the test expects such bytes to be listed as plain.
std::vector<uint8_t> Noise(size_t size) {
  std::vector<uint8_t> out(size);
  uint32_t x = 12345;
  for (auto& b : out) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 24);
  }
  return out;
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

class PackToolsTest : public testing::Test {
 protected:
  // Engine state is reset before and after each test, so an index built here does not carry into
  // another test.
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() { ResetEngine(); }
  void Put(const std::string& relative, const std::vector<uint8_t>& bytes) {
    // An ASSERT in a helper ends only this helper; the test goes on, but gtest marks it failed.
    ASSERT_TRUE(tools::WriteFileBytes(folder_.path() + "/game/" + relative, bytes));
  }
  // Reads an entry through the runtime's index.
  static std::vector<uint8_t> ReadEntry(const std::string& name, uint8_t* type = nullptr) {
    ResourceLocation location;
    // '?' means the name is not in the index and '!' that the entry could not be read; both single
    // bytes differ from every expected content, so the comparison fails visibly.
    if (FindInPackIndex(&location, name.c_str()) != SOURCE_PACK) return {'?'};
    if (type != nullptr) *type = location.type;
    if (ReadPackEntry(&location, name.c_str()) != 0) return {'!'};
    std::vector<uint8_t> bytes(location.data, location.data + location.size);
    // The caller owns the entry's buffer and must free it after copying.
    std::free(location.data);
    return bytes;
  }

  test::ProjectFolder folder_;
};

TEST_F(PackToolsTest, PacksAFolderThatTheRuntimeReads) {
  std::string text;
  // 500 lines cycling through seven numbers give repetitive text, which the listing must show as
  // zlib.
  for (int i = 0; i < 500; ++i) text += "line " + std::to_string(i % 7) + " of the script\n";
  Put("Image/BG01.PNG", Noise(3000));
  Put("script/Main.txt", Bytes(text));
  Put("empty.txt", {});
  Put("a/b/c.ogg", Bytes("ogg"));
  Put("画像/背景.png", Bytes("utf-8 name"));

  const CommandResult pack = RunCommand(Program("vtpack") + " game data.vpf");
  ASSERT_EQ(pack.status, 0) << pack.output;
  // Five files, the empty one included, give five entries.
  EXPECT_NE(pack.output.find("5 entries"), std::string::npos);

  ASSERT_EQ(BuildPackIndex(), 0);
  EXPECT_TRUE(ErrorReports().empty());
  uint8_t type = 0;
  // Lookups use lower-case names with backslashes: Image/BG01.PNG is found as image\bg01.png, and
  // its type follows the extension.
  EXPECT_EQ(ReadEntry("image\\bg01.png", &type), Noise(3000));
  EXPECT_EQ(type, FILE_TYPE_PNG);
  EXPECT_EQ(ReadEntry("script\\main.txt", &type), Bytes(text));
  EXPECT_EQ(type, FILE_TYPE_OTHER);
  EXPECT_EQ(ReadEntry("empty.txt"), std::vector<uint8_t>{});
  EXPECT_EQ(ReadEntry("a\\b\\c.ogg", &type), Bytes("ogg"));
  EXPECT_EQ(type, FILE_TYPE_OGG);
  // The UTF-8 folder and file names are looked up in their CP932 form.
  EXPECT_EQ(ReadEntry(plat::Utf8ToCp932("画像\\背景.png")), Bytes("utf-8 name"));

  // The listing: noise is stored as it is, text is compressed.
  const CommandResult list = RunCommand(Program("vtpackls") + " data.vpf");
  ASSERT_EQ(list.status, 0) << list.output;
  EXPECT_NE(list.output.find("version 494, 5 entries"), std::string::npos);
  // Returns the listing line that starts with the name and a space, up to its newline, or an empty
  // string when the name is absent, so the checks that follow fail.
  auto line = [&](const std::string& name) {
    const size_t at = list.output.find(name + " ");
    return at == std::string::npos ? std::string() : list.output.substr(at, list.output.find('\n', at) - at);
  };
  EXPECT_NE(line("image\\bg01.png").find(" plain "), std::string::npos) << list.output;
  EXPECT_NE(line("script\\main.txt").find(" zlib "), std::string::npos) << list.output;
  // The compressed entry's listed size is the text's full length, as a field of its own.
  EXPECT_NE(line("script\\main.txt").find(" " + std::to_string(text.size()) + " "), std::string::npos);
  EXPECT_NE(line("画像\\背景.png").find(" 2 plain "), std::string::npos) << list.output;
}

TEST_F(PackToolsTest, StoresEverythingWhenAsked) {
  Put("a.txt", Bytes(std::string(5000, 'a')));
  // -0 asks for every entry to be stored as it is, so even 5000 equal bytes must not appear as
  // zlib.
  ASSERT_EQ(RunCommand(Program("vtpack") + " -0 game data.vpf").status, 0);
  const CommandResult list = RunCommand(Program("vtpackls") + " data.vpf");
  EXPECT_EQ(list.output.find("zlib"), std::string::npos) << list.output;
  ASSERT_EQ(BuildPackIndex(), 0);
  EXPECT_EQ(ReadEntry("a.txt").size(), 5000u);
}

TEST_F(PackToolsTest, RefusesBadInput) {
  struct Case {
    const char* what;
    std::string command;
    int status;
    const char* says;
  };
  Put("x.txt", Bytes("x"));
  ASSERT_TRUE(tools::WriteFileBytes(folder_.path() + "/notes.vpf", Bytes("not a pack at all, just text")));
  tools::PackDescription cut;
  cut.entries.resize(2);
  cut.entries[0].name = "a";
  cut.entries[1].name = "b";
  // The damage flag makes the second record (record 1, counted from 0) run past the end of the
  // index, which vtpackls must report.
  cut.damage.lastRecordPastIndex = true;
  ASSERT_TRUE(tools::WritePack(cut, folder_.path() + "/cut.vpf"));
  // Usage errors end with status 2; unreadable or wrong input ends with 1.
  const Case CASES[] = {
      {"no arguments", Program("vtpack"), 2, "usage"},
      {"not a folder", Program("vtpack") + " missing out.vpf", 1, "not a folder"},
      {"list without a file", Program("vtpackls"), 2, "usage"},
      {"list a missing file", Program("vtpackls") + " missing.vpf", 1, "cannot read"},
      {"list a text file", Program("vtpackls") + " notes.vpf", 1, "not a pack file"},
      {"list a cut index", Program("vtpackls") + " cut.vpf", 1, "record 1 runs past the end of the index"},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.what);
    const CommandResult run = RunCommand(c.command);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
  }
  // Two files whose names are equal once lower-cased.
  Put("X.TXT", Bytes("X"));
  // X.TXT and x.txt both become x.txt once lower-cased, so vtpack refuses the folder; the output
  // path is absolute and quoted.
  const CommandResult twice = RunCommand(Program("vtpack") + " game " + Quote(folder_.path() + "/twice.vpf"));
  EXPECT_EQ(twice.status, 1);
  EXPECT_NE(twice.output.find("once lower-cased"), std::string::npos) << twice.output;
}

}  // namespace
}  // namespace vt
