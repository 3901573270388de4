#include "platform/files/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/libraries.h"
#include "platform/core/record.h"
#include "platform/system/process.h"
#include "platform/text/cp932.h"
#include "tests/support/project_folder.h"

namespace {

namespace fs = std::filesystem;

// CP932 bytes of the names used below.
const std::string GAZOU = "\x89\xE6\x91\x9C";    // 画像
const std::string HAIKEI = "\x94\x77\x8C\x69";   // 背景
const std::string HYOUJI = "\x95\x5C\x8E\xA6";   // 表示: 表 has the trail byte 0x5C
const std::string SOUSHIN = "\x91\x97\x90\x4D";  // 送信

std::string ReadAll(std::string_view gamePath) {
  const int handle = plat::OpenFileRead(gamePath);
  if (handle == 0) return "<missing>";
  std::string bytes(static_cast<size_t>(plat::FileSizeOf(handle)), '\0');
  const int64_t n = plat::ReadFile(handle, bytes.data(), static_cast<int64_t>(bytes.size()));
  plat::CloseFile(handle);
  return n == static_cast<int64_t>(bytes.size()) ? bytes : "<short>";
}

// Sets a folder's time stamps an hour back, so that its listing counts as
// settled and is not read again at every use.
void Settle(const fs::path& folder) {
  fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

class FilesTest : public testing::Test {
 protected:
  vt::test::ProjectFolder folder_;
};

TEST_F(FilesTest, ComponentsMatchWithoutAsciiCaseAndInCp932) {
  folder_.WriteHostFile("Image/BG01.PNG", "png");
  folder_.WriteHostFile("画像/背景.png", "utf8");
  folder_.WriteHostFile("表示/Ab.txt", "trail");
  folder_.WriteHostFile(SOUSHIN + ".DAT", "raw");  // not UTF-8: raw CP932 bytes on disk
  folder_.WriteHostFile("x/〜.txt", "wave");       // U+301C, CP932 0x8160
  const struct {
    std::string gamePath;
    std::string content;
  } cases[] = {
      {"image\\bg01.png", "png"},
      {"IMAGE/Bg01.Png", "png"},
      {"image\\\\bg01.png\\", "png"},  // doubled and trailing separators
      {GAZOU + "\\" + HAIKEI + ".PNG", "utf8"},
      {HYOUJI + "\\ab.TXT", "trail"},
      {SOUSHIN + ".dat", "raw"},
      {"X\\\x81\x60.txt", "wave"},
      {"a\\..\\.\\image\\bg01.png", "png"},
      {"image.\\bg01.png. ", "png"},  // trailing dots and blanks are dropped
      {"image\\bg01.pngx", "<missing>"},
      {"image", "<missing>"},  // a folder is not a file
      {"c:\\image\\bg01.png", "<missing>"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadAll(c.gamePath), c.content) << c.gamePath;

  const plat::PathInfo file = plat::StatPath("IMAGE\\bg01.png");
  EXPECT_TRUE(file.exists);
  EXPECT_FALSE(file.isFolder);
  EXPECT_EQ(file.size, 3u);
  const plat::PathInfo dir = plat::StatPath(GAZOU);
  EXPECT_TRUE(dir.exists);
  EXPECT_TRUE(dir.isFolder);
  EXPECT_FALSE(plat::StatPath("image\\none.png").exists);
  EXPECT_FALSE(plat::StatPath("none\\none.png").exists);
}

TEST_F(FilesTest, ResolvedPathsKeepTheNamesOnDiskAndConvertTheRest) {
  folder_.WriteHostFile("Save/a.txt", "");
  EXPECT_EQ(plat::ResolveGamePath("save\\new\\" + HYOUJI + ".dat"), "Save/new/表示.dat");
  EXPECT_EQ(plat::ResolveGamePath(""), ".");
  EXPECT_EQ(plat::ResolveGamePath("..\\x"), "../x");
  EXPECT_EQ(plat::ResolveGamePath("d:\\x"), "");
  const std::string absolute = folder_.path() + "/save/A.TXT";
  EXPECT_EQ(plat::ResolveGamePath(absolute), folder_.path() + "/Save/a.txt");
  EXPECT_EQ(plat::ResolveGamePath("Z:" + absolute), folder_.path() + "/Save/a.txt");
}

TEST_F(FilesTest, NamesThatFoldAlikePreferTheExactOneThenTheSmallest) {
  folder_.WriteHostFile("a.txt", "lower");
  folder_.WriteHostFile("A.TXT", "upper");
  EXPECT_EQ(ReadAll("a.txt"), "lower");
  EXPECT_EQ(ReadAll("A.TXT"), "upper");
  EXPECT_EQ(ReadAll("A.txt"), "upper");  // "A.TXT" < "a.txt" byte-wise
}

TEST_F(FilesTest, ChangesOnDiskAreSeenWithoutForgettingTheCache) {
  EXPECT_FALSE(plat::StatPath("data\\new.txt").exists);
  folder_.WriteHostFile("Data/New.txt", "1");
  EXPECT_EQ(ReadAll("data\\new.txt"), "1");
  fs::rename(fs::path(folder_.path()) / "Data/New.txt", fs::path(folder_.path()) / "Data/other.txt");
  EXPECT_FALSE(plat::StatPath("data\\new.txt").exists);
  EXPECT_TRUE(plat::StatPath("DATA\\OTHER.TXT").exists);
  fs::rename(fs::path(folder_.path()) / "Data", fs::path(folder_.path()) / "Moved");
  EXPECT_FALSE(plat::StatPath("data\\other.txt").exists);
  EXPECT_EQ(ReadAll("moved\\other.txt"), "1");
}

TEST_F(FilesTest, SettledFoldersCostOneStatPerMissAndNoListing) {
  folder_.WriteHostFile("Image/Sub/BG01.PNG", "png");
  Settle(fs::path(folder_.path()) / "Image/Sub");
  Settle(fs::path(folder_.path()) / "Image");
  Settle(folder_.path());
  ASSERT_TRUE(plat::StatPath("image\\sub\\bg01.png").exists);  // fills the cache
  const struct {
    const char* gamePath;
    bool exists;
    uint64_t stats;
  } cases[] = {
      {"image\\sub\\bg02.png", false, 1},  // the holding folder is checked
      {"nofolder\\bg01.png", false, 1},    // the current folder is checked on a miss
      {"image\\none\\bg01.png", false, 1},
      {"image\\sub\\bg01.png", true, 2},  // plus the stat of the file itself
  };
  for (const auto& c : cases) {
    const plat::ResolverCounters before = plat::GetResolverCounters();
    EXPECT_EQ(plat::StatPath(c.gamePath).exists, c.exists) << c.gamePath;
    const plat::ResolverCounters after = plat::GetResolverCounters();
    EXPECT_EQ(after.stats - before.stats, c.stats) << c.gamePath;
    EXPECT_EQ(after.listings, before.listings) << c.gamePath;
  }
  // A folder renamed behind the cache: the trusted listing of the current
  // folder is stale, and the walk notices when the folder it led to is gone.
  fs::rename(fs::path(folder_.path()) / "Image", fs::path(folder_.path()) / "Picture");
  EXPECT_FALSE(plat::StatPath("image\\sub\\bg01.png").exists);
  EXPECT_TRUE(plat::StatPath("picture\\sub\\bg01.png").exists);
  folder_.WriteHostFile("Picture/Sub/bg02.png", "");
  EXPECT_TRUE(plat::StatPath("picture\\sub\\BG02.png").exists);
}

TEST_F(FilesTest, RacyFoldersOnTheWayAreNotListedAgain) {
  // Every folder just changed: its time stamp cannot be trusted yet.
  folder_.WriteHostFile("Image/Sub/BG01.PNG", "png");
  ASSERT_TRUE(plat::StatPath("image\\sub\\bg01.png").exists);  // fills the cache
  const plat::ResolverCounters before = plat::GetResolverCounters();
  EXPECT_TRUE(plat::StatPath("image\\sub\\bg01.png").exists);
  const plat::ResolverCounters after = plat::GetResolverCounters();
  EXPECT_EQ(after.listings - before.listings, 1u);  // the holding folder only
}

TEST_F(FilesTest, NamesAsWrittenAreFoundWithoutListingUntrustedFolders) {
  // Fresh folders are racy: a name that exists as written is found by its
  // stat alone; one that differs in case still reads the folder.
  folder_.WriteHostFile("Image/Sub/BG01.PNG", "png");
  plat::ForgetFolderCache();
  const struct {
    const char* gamePath;
    uint64_t listings;
  } cases[] = {
      {"Image\\Sub\\BG01.PNG", 0},
      {"Image\\Sub\\bg01.png", 1},
      {"image\\Sub\\BG01.PNG", 1},
  };
  for (const auto& c : cases) {
    const plat::ResolverCounters before = plat::GetResolverCounters();
    EXPECT_TRUE(plat::StatPath(c.gamePath).exists) << c.gamePath;
    EXPECT_EQ(plat::GetResolverCounters().listings - before.listings, c.listings) << c.gamePath;
  }
  EXPECT_EQ(plat::ResolveGamePath(folder_.path() + "/Image/Sub/BG01.PNG"), folder_.path() + "/Image/Sub/BG01.PNG");
}

TEST_F(FilesTest, TheWritableProbeLeavesTheFolderAsItWas) {
  const int unnamed = ::open(folder_.path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (unnamed < 0) GTEST_SKIP() << "this file system makes no files without names: the probe names one";
  ::close(unnamed);
  // An installed game's folder, last changed long ago: after the probe its
  // listing is still one that can be trusted.
  const timespec old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, folder_.path().c_str(), old, 0), 0);
  EXPECT_TRUE(plat::ProbeFolderWritable(folder_.path(), "ini"));
  struct stat after {};
  ASSERT_EQ(::stat(folder_.path().c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, old[1].tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, 0);
  EXPECT_TRUE(fs::is_empty(folder_.path()));
}

TEST_F(FilesTest, OnlyRegularFilesAndFoldersAreThere) {
  // A FIFO without a writer would hold an open for reading for ever, and
  // /dev/zero never ends: both read as missing, at once.
  ASSERT_EQ(::mkfifo((folder_.path() + "/pipe.dat").c_str(), 0600), 0);
  folder_.WriteHostFile("file.dat", "data");
  plat::ForgetFolderCache();
  for (const char* path : {"pipe.dat", "Z:\\dev\\zero", "z:\\DEV\\NULL"}) {
    EXPECT_FALSE(plat::StatPath(path).exists) << path;
    EXPECT_EQ(ReadAll(path), "<missing>") << path;
  }
  EXPECT_EQ(ReadAll("FILE.DAT"), "data");
  EXPECT_TRUE(plat::StatPath(".").isFolder);
}

// A writer that waits to open a FIFO and closes it at once: an open of the
// read side lets it through and then reads the end, so a reader that opened
// the FIFO fails the test instead of waiting for ever. When nothing opened
// it, the destructor lets the writer through itself.
class WaitingWriter {
 public:
  explicit WaitingWriter(std::string path)
      : path_(std::move(path)), thread_([this] {
          const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
          if (fd >= 0) ::close(fd);
        }) {}
  ~WaitingWriter() {
    const int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    thread_.join();
    if (reader >= 0) ::close(reader);
  }

 private:
  std::string path_;
  std::thread thread_;
};

TEST_F(FilesTest, HostPathsOpenOnlyRegularFiles) {
  folder_.WriteHostFile("file.txt", "data");
  fs::create_directory(fs::path(folder_.path()) / "folder");
  const std::string pipe = folder_.path() + "/pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const struct {
    std::string path;
    bool read;
  } cases[] = {
      {"file.txt", true},   {"none.txt", false},  {"folder", false}, {pipe, false},  // a FIFO would wait for a writer
      {"/dev/null", false}, {"/dev/zero", false},                                    // would never end
  };
  for (const auto& c : cases) {
    const WaitingWriter writer(pipe);
    std::string bytes = "old";
    EXPECT_EQ(plat::ReadHostFile(c.path, &bytes), c.read) << c.path;
    EXPECT_EQ(bytes, c.read ? "data" : "") << c.path;
    EXPECT_EQ(plat::IsRegularHostFile(c.path), c.read) << c.path;
  }
  {
    // The loader of shared libraries is not even asked.
    const WaitingWriter writer(pipe);
    plat::ClearRecorded();
    EXPECT_EQ(plat::OpenLibrary(pipe), nullptr);
    const std::vector<plat::RecordedCall> calls = plat::RecordedCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().detail, pipe + " missing");
  }
  // A kernel file says its size is 0 and is read to its end.
  std::string status;
  ASSERT_TRUE(plat::ReadHostFile("/proc/self/status", &status));
  EXPECT_NE(status.find("Name:"), std::string::npos);

  // Streams: made, appended to and read back; nothing but a regular file
  // opens, a FIFO not even with a reader at its other end.
  std::FILE* out = plat::OpenHostStream("new.txt", "wb");
  ASSERT_NE(out, nullptr);
  std::fputs("one ", out);
  ASSERT_EQ(std::fclose(out), 0);
  out = plat::OpenHostStream("new.txt", "a");
  ASSERT_NE(out, nullptr);
  std::fputs("two", out);
  ASSERT_EQ(std::fclose(out), 0);
  std::FILE* in = plat::OpenHostStream("new.txt", "r");
  ASSERT_NE(in, nullptr);
  char line[16] = {};
  ASSERT_NE(std::fgets(line, sizeof line, in), nullptr);
  std::fclose(in);
  EXPECT_STREQ(line, "one two");
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const struct {
    std::string path;
    const char* mode;
    int error;
  } refused[] = {
      {"folder", "w", EISDIR},   {pipe, "w", EINVAL},        {pipe, "a", EINVAL},
      {pipe, "r", EINVAL},       {"/dev/null", "w", EINVAL}, {"nofolder/new.txt", "w", ENOENT},
      {"none.txt", "r", ENOENT}, {"file.txt", "x", EINVAL},
  };
  for (const auto& c : refused) {
    errno = 0;
    std::FILE* stream = plat::OpenHostStream(c.path, c.mode);
    EXPECT_EQ(stream, nullptr) << c.path << " " << c.mode;
    if (stream != nullptr) std::fclose(stream);
    EXPECT_EQ(errno, c.error) << c.path << " " << c.mode;
  }
  ::close(reader);
}

TEST_F(FilesTest, ListFolderGivesCp932NamesSortedWithoutCase) {
  folder_.WriteHostFile("list/b.txt", "");
  folder_.WriteHostFile("list/A.txt", "");
  folder_.WriteHostFile("list/表示/x", "");
  folder_.WriteHostFile("list/" + SOUSHIN, "");
  std::vector<plat::FolderItem> items;
  ASSERT_TRUE(plat::ListFolder("LIST", &items));
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].name, "A.txt");
  EXPECT_EQ(items[1].name, "b.txt");
  EXPECT_EQ(items[2].name, SOUSHIN);
  EXPECT_EQ(items[3].name, HYOUJI);
  EXPECT_TRUE(items[3].isFolder);
  EXPECT_FALSE(items[0].isFolder);
  EXPECT_FALSE(plat::ListFolder("list\\b.txt", &items));
  EXPECT_FALSE(plat::ListFolder("nothing", &items));
}

TEST_F(FilesTest, Cp932VariantCharactersConvertFromBothUnicodeForms) {
  // glibc's CP932 takes the Microsoft and the JIS forms; a libc change that
  // drops one would make such names on disk unreachable.
  const struct {
    const char* utf8;
    const char* cp932;
  } cases[] = {{"〜", "\x81\x60"}, {"～", "\x81\x60"}, {"‖", "\x81\x61"}, {"∥", "\x81\x61"}, {"−", "\x81\x7C"},
               {"－", "\x81\x7C"}, {"¢", "\x81\x91"},  {"£", "\x81\x92"}, {"¬", "\x81\xCA"}};
  for (const auto& c : cases) {
    std::string out;
    EXPECT_TRUE(plat::Utf8ToCp932Exact(c.utf8, &out)) << c.utf8;
    EXPECT_EQ(out, c.cp932) << c.utf8;
  }
  std::string out = "x";
  EXPECT_FALSE(plat::Utf8ToCp932Exact("\x91\x97", &out));          // not UTF-8
  EXPECT_FALSE(plat::Utf8ToCp932Exact("\xF0\x9F\x98\x80", &out));  // not in CP932
  EXPECT_TRUE(out.empty());
}

TEST_F(FilesTest, ConcurrentLookupsWhileTheCacheIsDropped) {
  for (int i = 0; i < 20; ++i) folder_.WriteHostFile("Dir" + std::to_string(i) + "/F.bin", "x");
  std::atomic<int> found{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        if (t == 0 && i % 50 == 0) plat::ForgetFolderCache();
        if (plat::StatPath("dir" + std::to_string(i % 20) + "\\f.bin").exists) ++found;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(found.load(), 2000);
}

}  // namespace
