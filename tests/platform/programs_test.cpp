#include "platform/programs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/record.h"

namespace plat {
namespace {

TEST(SplitCommandLine, FollowsTheWindowsRules) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {" \"z:\\game\\a b.txt\" -Y=12", {"z:\\game\\a b.txt", "-Y=12"}},
      {"  a\tb  ", {"a", "b"}},
      {"a\\\\b \\\\\\\"c", {"a\\\\b", "\\\"c"}},  // backslashes are literal except before a quote
      {"\"a\\\\\" b", {"a\\", "b"}},              // 2n backslashes + quote: n backslashes, the quote groups
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},     // a doubled quote inside quotes
      {"\"\" x", {"", "x"}},
      {"\"\x83\x5C\" next", {"\x83\x5C", "next"}},  // a trail byte 0x5C does not escape the quote
      {"\"unterminated arg", {"unterminated arg"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

TEST(HostPath, DriveFormPathsMatchComponentsWithoutCase) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("vantir_hostpath_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "Game" / "Script");
  std::ofstream(root / "Game" / "Script" / "A.txt") << "x";
  std::string windows = "Z:" + root.string();
  for (char& c : windows)
    if (c == '/') c = '\\';
  EXPECT_EQ(HostPathFromWindows(windows + "\\game\\script\\a.txt"), (root / "Game" / "Script" / "A.txt").string());
  EXPECT_EQ(HostPathFromWindows(windows + "\\Game\\Script\\A.txt"), (root / "Game" / "Script" / "A.txt").string());
  // A missing component ends the matching; the rest is kept as written.
  EXPECT_EQ(HostPathFromWindows(windows + "\\game\\none\\a.txt"), (root / "Game" / "none" / "a.txt").string());
  std::filesystem::remove_all(root);
}

TEST(Programs, HeadlessAnswersTheScriptedProgramAndRecordsStarts) {
  ResetHeadless();
  EXPECT_EQ(FindExecutable("z:\\a.txt"), "");
  ScriptAssociatedProgram("/usr/bin/editor");
  EXPECT_EQ(FindExecutable("z:\\a.txt"), "/usr/bin/editor");
  EXPECT_TRUE(StartProgram(3, "/usr/bin/editor", " z:\\a.txt"));
  ASSERT_EQ(CountRecorded("StartProgram"), 1u);
  EXPECT_EQ(RecordedCalls().back().detail, "owner=3 program=/usr/bin/editor parameters= z:\\a.txt");
  ResetHeadless();
  EXPECT_EQ(FindExecutable("z:\\a.txt"), "");
}

}  // namespace
}  // namespace plat
