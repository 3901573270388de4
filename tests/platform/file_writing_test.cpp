// Writing files: folders made level by level, and files replaced whole
// through a temporary file, with every scripted fault leaving the old file
// as it was and no temporary file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Reads the host file directly, not through plat, so it checks what is really on disk.
std::string HostBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The names in a folder, "." files included.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Always passes two pieces; by default the second is empty, so a single-piece write still sends a
// zero-length piece.
int Replace(std::string_view gamePath, const std::string& a, const std::string& b = "") {
  const plat::FilePiece pieces[] = {{a.data(), a.size()}, {b.data(), b.size()}};
  return plat::ReplaceFile(gamePath, pieces, 2);
}

class FileWritingTest : public testing::Test {
 protected:
  void SetUp() override { plat::ResetHeadless(); }
  void TearDown() override { plat::ResetHeadless(); }
  fs::path Host(const std::string& relative) const { return fs::path(folder_.path()) / relative; }
  vt::test::ProjectFolder folder_;
};

TEST_F(FileWritingTest, MakeFolderMakesEveryMissingLevelAndKeepsExistingNames) {
  folder_.WriteHostFile("Save/keep.txt", "k");
  // "Save" already exists and is reused rather than a new "save" being made. The three missing
  // levels below it are created, and the trailing backslash is accepted.
  EXPECT_EQ(plat::MakeFolder("save\\MySoftware_SaveData\\MyGame\\save\\"), 0);
  EXPECT_TRUE(fs::is_directory(Host("Save/MySoftware_SaveData/MyGame/save")));
  EXPECT_FALSE(fs::exists(Host("save")));
  EXPECT_EQ(plat::MakeFolder("save\\mysoftware_savedata"), 0);  // exists: nothing to do
  // A "Z:" prefix before a host absolute path is taken as that path. Here it points inside the
  // project folder.
  const std::string absolute = "Z:" + folder_.path() + "/abs/one/two";
  EXPECT_EQ(plat::MakeFolder(absolute), 0);
  EXPECT_TRUE(fs::is_directory(Host("abs/one/two")));
  // A file where a folder should be.
  EXPECT_EQ(plat::MakeFolder("save\\keep.txt\\below"), ENOTDIR);
  EXPECT_EQ(plat::MakeFolder("d:\\elsewhere"), ENOENT);
  // All five calls are counted, the failing ones included.
  EXPECT_EQ(plat::CountRecorded("MakeFolder"), 5u);
}

TEST_F(FileWritingTest, ReplaceWritesANewFileOrReplacesTheOldOneUnderItsOwnName) {
  EXPECT_EQ(Replace("new.sd", "abc", "def"), 0);
  EXPECT_EQ(HostBytes(Host("new.sd")), "abcdef");

  folder_.WriteHostFile("Save/Game.SD", "old contents");
  // The old file is given mode 0640 before the replace, to show that the new file keeps those
  // permissions.
  fs::permissions(Host("Save/Game.SD"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Replace("save\\game.sd", "new"), 0);
  EXPECT_EQ(HostBytes(Host("Save/Game.SD")), "new");
  // Only the original name remains, so the temporary file was renamed onto it rather than left
  // behind.
  EXPECT_EQ(Names(Host("Save")), std::vector<std::string>{"Game.SD"});
  EXPECT_EQ(fs::status(Host("Save/Game.SD")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  EXPECT_EQ(Replace("save\\game.sd", ""), 0);  // an empty file
  EXPECT_EQ(HostBytes(Host("Save/Game.SD")), "");
  const std::vector<plat::RecordedCall> calls = plat::RecordedCalls();
  // Each Replace records one call. The second shows the game path as given, its three bytes, and
  // "done".
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1].detail, "path=save\\game.sd bytes=3 done");
}

TEST_F(FileWritingTest, EveryFailureLeavesTheOldFileAndNoTemporaryFile) {
  using P = plat::ReplaceFaultPoint;
  // The second field of a fault, when nonzero, is the errno reported. With 0, each point gives its
  // own error: EACCES for open, ENOSPC for write and EIO for flush. For writes, the third field
  // counts bytes before the failure, and 9 is the last byte of the ten-byte payload.
  struct Case {
    const char* what;
    plat::ReplaceFault fault;
    int error;
  };
  const Case cases[] = {
      {"open refused", {P::OPEN, 0, 0}, EACCES},
      {"open refused with EROFS", {P::OPEN, EROFS, 0}, EROFS},
      {"disk full at once", {P::WRITE, 0, 0}, ENOSPC},
      {"disk full after 5 bytes", {P::WRITE, 0, 5}, ENOSPC},
      {"disk full at the last byte", {P::WRITE, 0, 9}, ENOSPC},
      {"flush fails", {P::FLUSH, 0, 0}, EIO},
      {"rename fails", {P::RENAME, EXDEV, 0}, EXDEV},
  };
  for (const bool existing : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (existing ? ", old file" : ", new file"));
      // Each case starts from a fresh, empty folder.
      fs::remove_all(Host("dir"));
      fs::create_directory(Host("dir"));
      if (existing) folder_.WriteHostFile("dir/f.sd", "the old bytes");
      plat::ScriptReplaceFault(c.fault);
      EXPECT_EQ(Replace("dir\\f.sd", "0123456789"), c.error);
      // When there was no old file, a failure leaves neither the file nor a temporary one.
      EXPECT_EQ(HostBytes(Host("dir/f.sd")), existing ? "the old bytes" : "<missing>");
      EXPECT_EQ(Names(Host("dir")), existing ? std::vector<std::string>{"f.sd"} : std::vector<std::string>{});
      // The fault was for one replacement only.
      EXPECT_EQ(Replace("dir\\f.sd", "0123456789"), 0);
      EXPECT_EQ(HostBytes(Host("dir/f.sd")), "0123456789");
    }
  }
}

TEST_F(FileWritingTest, RealFailuresGiveTheirErrno) {
  folder_.WriteHostFile("file", "x");
  // These are unscripted errors. A path through a file gives ENOTDIR, a missing folder gives
  // ENOENT, and a folder as the target gives EISDIR and is kept.
  EXPECT_EQ(Replace("file\\f.sd", "a"), ENOTDIR);
  EXPECT_EQ(Replace("missing\\f.sd", "a"), ENOENT);
  fs::create_directories(Host("folder/sub"));
  EXPECT_EQ(Replace("folder\\sub", "a"), EISDIR);
  EXPECT_TRUE(fs::is_directory(Host("folder/sub")));
}

TEST_F(FileWritingTest, AFifoWhereTheFileGoesIsReplacedWithoutBeingOpened) {
  fs::create_directories(Host("dir"));
  // The FIFO sits where the file should go.
  ASSERT_EQ(::mkfifo(Host("dir/f.sd").c_str(), 0600), 0);
  // A reader at the other end, so that an open of the FIFO for writing
  // would not wait: the test fails instead of hanging if it is opened.
  const int reader = ::open(Host("dir/f.sd").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(Replace("dir\\f.sd", "new ", "file"), 0);
  char byte = 0;
  // A read of 0 means end of file with no data, so nothing was written through the FIFO.
  EXPECT_EQ(::read(reader, &byte, 1), 0) << "nothing was written into the FIFO";
  ::close(reader);
  EXPECT_TRUE(fs::is_regular_file(Host("dir/f.sd")));
  // The new regular file holds both pieces in order.
  EXPECT_EQ(HostBytes(Host("dir/f.sd")), "new file");
  EXPECT_EQ(Names(Host("dir")), std::vector<std::string>{"f.sd"});
}

}  // namespace
