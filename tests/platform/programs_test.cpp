/*
 * Tests the program-launch layer in both back ends. SplitCommandLine splits a line into arguments
 * by Windows rules, and HostPathFromWindows maps a drive-form path onto existing host files
 * without regard to case. The headless tests check what FindExecutable, StartProgram and
 * OpenWithShell record and answer once a program is scripted. The real-back-end tests build a
 * temporary tree: an xdg-mime script put first on PATH, desktop entries under XDG_DATA_HOME, and
 * shell programs that write their arguments one per line in brackets. They compare that log with
 * the expected arguments, then restore PATH, XDG_DATA_HOME and the headless back end before
 * removing the tree.
 */
#include "platform/system/programs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/record.h"
#include "platform/files/files.h"

namespace plat {
namespace {

// Each case pairs a line with the exact argument vector. A tab separates like a space, blanks at
// the ends add no arguments, an empty pair of quotes still gives one empty argument, an
// unterminated quote runs to the end of the line, and an empty line gives no arguments at all.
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
  // The line is streamed into the message so that a failing case names its own input.
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

TEST(HostPath, DriveFormPathsMatchComponentsWithoutCase) {
  // The process id keeps the directory apart from other test runs that share the temp folder.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("vantir_hostpath_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "Game" / "Script");
  std::ofstream(root / "Game" / "Script" / "A.txt") << "x";
  // The host path becomes drive form by putting "Z:" in front and turning each '/' into '\\', e.g.
  // /tmp/vantir_hostpath_42 becomes Z:\tmp\vantir_hostpath_42.
  std::string windows = "Z:" + root.string();
  for (char& c : windows)
    if (c == '/') c = '\\';
  // Both the all-lowercase and the exact spelling resolve to the on-disk names Game/Script/A.txt.
  EXPECT_EQ(HostPathFromWindows(windows + "\\game\\script\\a.txt"), (root / "Game" / "Script" / "A.txt").string());
  EXPECT_EQ(HostPathFromWindows(windows + "\\Game\\Script\\A.txt"), (root / "Game" / "Script" / "A.txt").string());
  // A missing component ends the matching; the rest is kept as written.
  EXPECT_EQ(HostPathFromWindows(windows + "\\game\\none\\a.txt"), (root / "Game" / "none" / "a.txt").string());
  std::filesystem::remove_all(root);
}

// Headless FindExecutable answers "" until a program is scripted, and again after ResetHeadless.
// StartProgram returns true and records owner, program and parameters exactly as given, including
// the leading space.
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

// The real back end against a stand-in desktop: an xdg-mime script on the
// PATH and a desktop entry whose program records its arguments.
TEST(Programs, RealBackEndAsksTheDesktopAndStartsWithoutAShell) {
  // If IsHeadless still holds after REAL is selected, there is no real back end in this build and
  // the test is skipped.
  SelectBackend(Backend::REAL);
  if (IsHeadless()) GTEST_SKIP() << "built without the real back end";
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("vantir_desktop_" + std::to_string(::getpid()));
  fs::create_directories(root / "bin");
  fs::create_directories(root / "data" / "applications");
  fs::create_directories(root / "Game");
  std::ofstream(root / "Game" / "a b.txt") << "x";
  const fs::path editor = root / "bin" / "editor";
  const fs::path log = root / "args.txt";
  // The script prints text/plain when its second argument is filetype, and prints ed.desktop only
  // for a default query on text/plain.
  std::ofstream(root / "bin" / "xdg-mime") << "#!/bin/sh\n"
                                              "[ \"$2\" = filetype ] && echo text/plain && exit 0\n"
                                              "[ \"$2\" = default ] && [ \"$3\" = text/plain ] && echo ed.desktop\n";
  // The program writes to a .tmp file and then renames it, so the log appears only when complete
  // and the polling loop below never reads half of it.
  std::ofstream(editor) << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > " << log.string() << ".tmp\nmv "
                        << log.string() << ".tmp " << log.string() << "\n";
  std::ofstream(root / "data" / "applications" / "ed.desktop")
      << "[Desktop Entry]\nName=Ed\nExec=\"" << editor.string() << "\" %F\n[Desktop Action x]\nExec=other\n";
  // Both scripts need the owner execute bit, or they cannot be run from PATH.
  for (const char* f : {"xdg-mime", "editor"})
    fs::permissions(root / "bin" / f, fs::perms::owner_all, fs::perm_options::add);
  // getenv can return null, so the old PATH is kept as "" in that case and set back at the end.
  const std::string oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  ::setenv("PATH", ((root / "bin").string() + ":" + oldPath).c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root / "data").string().c_str(), 1);

  // The directory on disk is "Game", so this path also tests the case-blind lookup on the way to
  // the desktop's program.
  std::string game = "Z:" + (root / "game").string();  // other letter case than on disk
  for (char& c : game)
    if (c == '/') c = '\\';
  const std::string program = FindExecutable(game + "\\a b.txt");
  EXPECT_EQ(program, editor.string());
  // The xdg-mime script answers for any file, so the empty result for a missing file comes from
  // FindExecutable itself.
  EXPECT_EQ(FindExecutable(game + "\\missing.txt"), "");
  // The expected log shows three arguments: the quoted Windows path, turned into the on-disk host
  // path, then -Y=12, then $(true);x passed through literally with no shell to expand it.
  ASSERT_TRUE(StartProgram(0, program, " \"" + game + "\\a b.txt\" -Y=12 $(true);x"));
  // A program path that does not exist makes StartProgram return false.
  EXPECT_FALSE(StartProgram(0, (root / "bin" / "none").string(), ""));

  std::string args;
  // StartProgram does not wait, so the log is polled up to 500 times, 20 ms apart, for about 10 s
  // at most.
  for (int k = 0; k < 500 && args.empty(); ++k) {  // the program runs on its own
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    args = text.str();
    if (args.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(args, "[" + (root / "Game" / "a b.txt").string() + "]\n[-Y=12]\n[$(true);x]\n");

  ::setenv("PATH", oldPath.c_str(), 1);
  ::unsetenv("XDG_DATA_HOME");
  SelectBackend(Backend::HEADLESS);
  fs::remove_all(root);
}

// Headless OpenWithShell returns true without starting anything, and records the wait flag as 0 or
// 1. An empty parameter string leaves "parameters=" followed only by the separating space.
TEST(Programs, HeadlessRecordsOpensAndStartsNothing) {
  ResetHeadless();
  EXPECT_TRUE(OpenWithShell("doc.txt", "-a", false));
  EXPECT_TRUE(OpenWithShell("tool", "", true));
  ASSERT_EQ(CountRecorded("OpenWithShell"), 2u);
  EXPECT_EQ(RecordedCalls().back().detail, "path=tool parameters= wait=1");
  ResetHeadless();
}

// The real back end: an executable file starts with the parameters split,
// a document starts the desktop's program with the document; both waited
// for, so their output is there when the call returns.
TEST(Programs, RealBackEndOpensExecutablesAndDocuments) {
  SelectBackend(Backend::REAL);
  if (IsHeadless()) GTEST_SKIP() << "built without the real back end";
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("vantir_open_" + std::to_string(::getpid()));
  fs::create_directories(root / "bin");
  fs::create_directories(root / "data" / "applications");
  fs::create_directories(root / "Game");
  const auto readAll = [](const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  // Each program writes its arguments, one per line in brackets.
  const auto writeProgram = [](const fs::path& path, const fs::path& log) {
    // Unlike the test above, there is no rename here: OpenWithShell is called with waiting on, so
    // the log is complete when the call returns.
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > " << log.string() << "\n";
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
  };
  writeProgram(root / "Game" / "Tool.sh", root / "tool.txt");
  writeProgram(root / "bin" / "viewer", root / "viewer.txt");
  std::ofstream(root / "Game" / "doc.txt") << "x";
  std::ofstream(root / "bin" / "xdg-mime") << "#!/bin/sh\n"
                                              "[ \"$2\" = filetype ] && echo text/plain && exit 0\n"
                                              "[ \"$2\" = default ] && echo viewer.desktop\n";
  fs::permissions(root / "bin" / "xdg-mime", fs::perms::owner_all, fs::perm_options::add);
  std::ofstream(root / "data" / "applications" / "viewer.desktop")
      << "[Desktop Entry]\nExec=" << (root / "bin" / "viewer").string() << " %f\n";
  const std::string oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  ::setenv("PATH", ((root / "bin").string() + ":" + oldPath).c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root / "data").string().c_str(), 1);
  const fs::path previous = fs::current_path();
  // Working from root makes the relative "game\\tool.sh" and "GAME\\DOC.TXT" resolve inside the
  // tree; ForgetFolderCache is called after each change of working directory.
  fs::current_path(root);
  ForgetFolderCache();

  // An executable gets its parameters split as in SplitCommandLine: "a b" stays one argument and
  // $(true) reaches the script unexpanded.
  EXPECT_TRUE(OpenWithShell("game\\tool.sh", "-x \"a b\" $(true)", true));
  EXPECT_EQ(readAll(root / "tool.txt"), "[-x]\n[a b]\n[$(true)]\n");
  // A document starts the viewer with only its resolved on-disk path; the log shows the "ignored"
  // parameters are not passed on.
  EXPECT_TRUE(OpenWithShell("GAME\\DOC.TXT", "ignored", true));
  EXPECT_EQ(readAll(root / "viewer.txt"), "[" + (root / "Game" / "doc.txt").string() + "]\n");
  // A missing document makes OpenWithShell return false.
  EXPECT_FALSE(OpenWithShell("game\\missing.txt", "", true));

  fs::current_path(previous);
  ForgetFolderCache();
  ::setenv("PATH", oldPath.c_str(), 1);
  ::unsetenv("XDG_DATA_HOME");
  SelectBackend(Backend::HEADLESS);
  fs::remove_all(root);
}

}  // namespace
}  // namespace plat
