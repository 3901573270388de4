// Copies made whole through a temporary file beside the target, whatever
// fails on the way, and folders removed only when empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/record.h"
#include "platform/files/files.h"
#include "tests/support/project_folder.h"

namespace {

namespace fs = std::filesystem;

// The headless platform is reset before and after each test, so scripted faults and recorded calls
// stay within one test. The helpers map, read and list host paths inside the project folder.
class FileCopyTest : public testing::Test {
 protected:
  void SetUp() override { plat::ResetHeadless(); }
  void TearDown() override { plat::ResetHeadless(); }
  fs::path Host(const std::string& relative) const { return fs::path(folder_.path()) / relative; }
  std::string Bytes(const std::string& relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    // The "<missing>" marker keeps an absent file apart from an empty one.
    if (!in) return "<missing>";
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  std::vector<std::string> Names(const std::string& relative = "") const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Host(relative))) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  vt::test::ProjectFolder folder_;
};

TEST_F(FileCopyTest, CopiesWholeOverAnOldFileUnderItsOwnName) {
  // Larger than one read of the copy.
  std::string big(200 * 1024 + 7, '\0');
  // The buffer is 200 KiB plus 7 bytes, filled with a pattern that changes with position, so a
  // chunk copied twice or out of order would not compare equal.
  for (size_t k = 0; k < big.size(); ++k) big[k] = static_cast<char>(k * 31 + k / 977);
  folder_.WriteHostFile("Data/Src.bin", big);
  folder_.WriteHostFile("Out/DST.bin", "old");
  // The game paths use backslashes and another case. The old "DST.bin" keeps its name on disk, and
  // no temporary file is left beside it.
  EXPECT_EQ(plat::CopyFile("data\\src.bin", "out\\dst.bin"), 0);
  EXPECT_EQ(Bytes("Out/DST.bin"), big);
  EXPECT_EQ(Names("Out"), std::vector<std::string>{"DST.bin"});
  // A new file, and a file copied onto itself.
  EXPECT_EQ(plat::CopyFile("data/src.bin", "out/new.bin"), 0);
  EXPECT_EQ(Bytes("Out/new.bin"), big);
  // Copying a file onto itself through a differently cased name leaves its contents whole.
  EXPECT_EQ(plat::CopyFile("out\\new.bin", "OUT\\NEW.BIN"), 0);
  EXPECT_EQ(Bytes("Out/new.bin"), big);
  EXPECT_EQ(plat::CountRecorded("CopyFile"), 3u);
}

TEST_F(FileCopyTest, FailuresLeaveTheTargetAsItWas) {
  folder_.WriteHostFile("src.txt", "a new text");
  folder_.WriteHostFile("dst.txt", "old");
  fs::create_directory(Host("folder"));
  const std::vector<std::string> before = Names();
  EXPECT_EQ(plat::CopyFile("none.txt", "dst.txt"), ENOENT);
  EXPECT_EQ(plat::CopyFile("folder", "dst.txt"), EISDIR);
  EXPECT_EQ(plat::CopyFile("src.txt", "folder"), EISDIR);
  EXPECT_EQ(plat::CopyFile("src.txt", "D:\\dst.txt"), ENOENT);
  EXPECT_EQ(plat::CopyFile("src.txt", "nofolder\\dst.txt"), ENOENT);
  // Each replace step is faulted in turn, and every copy fails.
  for (const plat::ReplaceFaultPoint point : {plat::ReplaceFaultPoint::OPEN, plat::ReplaceFaultPoint::WRITE,
                                              plat::ReplaceFaultPoint::FLUSH, plat::ReplaceFaultPoint::RENAME}) {
    plat::ScriptReplaceFault({point, 0, 3});
    EXPECT_NE(plat::CopyFile("src.txt", "dst.txt"), 0);
  }
  // After all the failures, the target's bytes and the folder's names are as they were before.
  EXPECT_EQ(Bytes("dst.txt"), "old");
  EXPECT_EQ(Names(), before);
  // The fault was taken once: the next copy works.
  EXPECT_EQ(plat::CopyFile("src.txt", "dst.txt"), 0);
  EXPECT_EQ(Bytes("dst.txt"), "a new text");
}

TEST_F(FileCopyTest, RemoveFolderRemovesOnlyEmptyFolders) {
  fs::create_directories(Host("Empty"));
  folder_.WriteHostFile("full/f.txt", "f");
  // The trailing backslash is accepted, and "empty" finds "Empty".
  EXPECT_EQ(plat::RemoveFolder("empty\\"), 0);
  EXPECT_FALSE(fs::exists(Host("Empty")));
  EXPECT_EQ(plat::RemoveFolder("full"), ENOTEMPTY);
  EXPECT_EQ(plat::RemoveFolder("full\\f.txt"), ENOTDIR);
  EXPECT_EQ(plat::RemoveFolder("none"), ENOENT);
  EXPECT_EQ(plat::RemoveFolder("C:\\full"), ENOENT);
  EXPECT_TRUE(fs::exists(Host("full/f.txt")));
  // All five calls are counted, the failed ones included.
  EXPECT_EQ(plat::CountRecorded("RemoveFolder"), 5u);
}

}  // namespace
