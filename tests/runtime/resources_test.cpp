/*
 * Tests the resource locator: exact lookup over loose files in a project folder and the handover
 * table, extension probing with name rewriting in LocateResource, name length limits, the loose
 * and handover readers, the memory cache and extension-to-type mapping. Files are placed on disk
 * through the ProjectFolder fixture or in the handover table through AddHandover, then the locator
 * is called and the location fields, output buffers and reported error codes are checked. Global
 * state (probe orders in g_projectConfig, the handover table, the memory cache, error reports) is
 * shared, so every test runs between two ResetEngine calls.
 */
#include "data/resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/errors.h"
#include "data/project_config.h"
#include "tests/support/harness.h"
#include "tests/support/project_folder.h"

namespace vt {
namespace {

using test::ReportedCodes;

// CP932 bytes of the names used below.
const std::string GAZOU = "\x89\xE6\x91\x9C";   // 画像
const std::string HAIKEI = "\x94\x77\x8C\x69";  // 背景
const std::string HYOUJI = "\x95\x5C\x8E\xA6";  // 表示: 表 has the trail byte 0x5C

void AddHandover(const std::string& name, const std::string& bytes) {
  // The size comes from the string, not a terminator, so content may hold any bytes; the cast
  // limits it to 32 bits.
  AddHandoverFile(name.c_str(), reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
}

// A caller's name in a heap buffer of exactly its size, so that a write
// past it is caught under AddressSanitizer.
std::vector<char> NameBuffer(const std::string& name) {
  // The terminator is pushed after construction so the buffer holds exactly the name plus one
  // byte; LocateResource rewrites the name in place, so it needs a writable buffer.
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  return buffer;
}

class ResourcesTest : public testing::Test {
 protected:
  // Resetting in both SetUp and TearDown keeps state left by a failed test from reaching the next
  // one.
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  static void ResetAll() { ResetEngine(); }
  static void SetImageOrder(std::initializer_list<int32_t> order) {
    // Zero-filling first means a shorter list copied on top leaves the later slots at 0, which the
    // probing skips, instead of keeping the previous case's values.
    std::fill(std::begin(g_projectConfig.imageProbeOrder), std::end(g_projectConfig.imageProbeOrder), 0);
    std::copy(order.begin(), order.end(), g_projectConfig.imageProbeOrder);
  }

  // Reads what LocateExact found, as a string.
  static std::string Read(ResourceLocation* location, const std::string& name) {
    // On success ReadLocatedFile leaves a malloc'd buffer in location->data; it is freed and
    // cleared here so the location can be reused without a double free.
    if (ReadLocatedFile(location, name.c_str()) != 0) return "<failed>";
    std::string bytes(reinterpret_cast<char*>(location->data), location->size);
    std::free(location->data);
    location->data = nullptr;
    return bytes;
  }

  test::ProjectFolder folder_;
};

TEST_F(ResourcesTest, SourcesAreTriedLooseThenHandover) {
  folder_.WriteHostFile("Image/BG01.PNG", "loose");
  folder_.WriteHostFile("both.ogg", "loose both");
  // A directory named like the file must not count as a loose file, so this name falls through to
  // its handover entry.
  std::filesystem::create_directories(folder_.path() + "/folder.png");
  AddHandover("both.ogg", "handover both");
  AddHandover("VTBIN\\Only.vbn", "handover");
  AddHandover("folder.png", "handover folder");
  const struct {
    std::string name;
    int setType;
    int result;
    uint8_t type;
    std::string content;
  } cases[] = {
      {"image\\bg01.png", 1, SOURCE_LOOSE, FILE_TYPE_PNG, "loose"},  // case on disk differs
      {"image\\bg01.png", 0, SOURCE_LOOSE, FILE_TYPE_OTHER, "loose"},
      {"both.ogg", 1, SOURCE_LOOSE, FILE_TYPE_OGG, "loose both"},
      {"vtbin\\only.vbn", 1, SOURCE_HANDOVER, FILE_TYPE_OTHER, "handover"},
      {"folder.png", 1, SOURCE_HANDOVER, FILE_TYPE_OTHER, "handover folder"},  // a folder is not a loose file
      {"image\\bg02.png", 1, 0, FILE_TYPE_OTHER, ""},
  };
  for (const auto& c : cases) {
    ResourceLocation location;
    // Set to an impossible value so the checks prove LocateExact writes type in every case,
    // including setType 0 and not found, where it comes back as FILE_TYPE_OTHER.
    location.type = 99;
    EXPECT_EQ(LocateExact(&location, c.name.c_str(), c.setType), c.result) << c.name;
    EXPECT_EQ(location.source, c.result) << c.name;
    EXPECT_EQ(location.type, c.type) << c.name;
    if (c.result != 0) {
      EXPECT_EQ(Read(&location, c.name), c.content) << c.name;
    }
  }
  EXPECT_TRUE(ErrorReports().empty());
}

TEST_F(ResourcesTest, HandoverNamesIgnoreAsciiCaseOnly) {
  AddHandover("SE\\\x83\x41.wav", "a");  // ア: lead 0x83, trail 0x41 ('A')
  AddHandover("se\\x.wav", "first");
  AddHandover("SE\\X.WAV", "second");
  ResourceLocation location;
  EXPECT_EQ(FindInHandoverTable(&location, "se\\\x83\x41.WAV"), SOURCE_HANDOVER);
  EXPECT_EQ(location.handoverIndex, 0);
  EXPECT_EQ(FindInHandoverTable(&location, "se\\\x83\x61.wav"), 0);  // a trail byte is not a letter
  EXPECT_EQ(FindInHandoverTable(&location, "Se\\X.wav"), SOURCE_HANDOVER);
  EXPECT_EQ(location.handoverIndex, 1);  // the first match wins
  // A prefix of a stored name does not match; the whole name must agree.
  EXPECT_EQ(FindInHandoverTable(&location, "se\\x.wa"), 0);
}

TEST_F(ResourcesTest, LocateResourceNormalisesAndProbes) {
  folder_.WriteHostFile("Image/BG01.bmp", "");
  folder_.WriteHostFile("Image/both.png", "");
  folder_.WriteHostFile("Image/both.bmp", "");
  folder_.WriteHostFile("A/C.Png", "");
  folder_.WriteHostFile("x.wav.png", "");
  folder_.WriteHostFile("画像/背景.PNG", "");
  folder_.WriteHostFile("表示/Ab.png", "");
  folder_.WriteHostFile("x.mp3.wav", "");
  folder_.WriteHostFile("bgm/Theme.OGG", "");
  AddHandover("se\\click.bmp", "");
  // Kept for every case; only the mode 1 cases probe sound extensions, and x.mp3 gets .wav
  // appended because .mp3 is not taken as a sound extension.
  g_projectConfig.soundProbeOrder[0] = 1;
  g_projectConfig.soundProbeOrder[1] = 2;
  const struct {
    std::string name;
    int mode;
    std::vector<int32_t> imageOrder;
    int result;
    std::string found;
    std::string nameAfter;
    int8_t source;
    uint8_t type;
  } cases[] = {
      {"Image\\BG01", 0, {1, 2, 0, 0, 0}, 0, "image\\bg01.bmp", "Image/BG01", SOURCE_LOOSE, FILE_TYPE_BMP},
      {"Image\\none", 0, {1, 2, 0, 0, 0}, 1, "image\\none.bmp", "Image/none", 0, 0},  // the last probed
      {"Image\\both", 0, {2, 1, 0, 0, 0}, 0, "image\\both.bmp", "Image/both", SOURCE_LOOSE, FILE_TYPE_BMP},
      {"Image\\both", 0, {0, 7, 1, 2, 0}, 0, "image\\both.png", "Image/both", SOURCE_LOOSE, FILE_TYPE_PNG},
      {"Image\\BG01", 0, {0, 6, -1, 0, 0}, 1, "image\\bg01", "Image/BG01", 0, 0},  // no valid entry
      {"a/./b/../c.PNG", 0, {0, 0, 0, 0, 0}, 0, "a\\c.png", "a/./b/../c.PNG", SOURCE_LOOSE, FILE_TYPE_PNG},
      {"x.wav", 0, {1, 0, 0, 0, 0}, 0, "x.wav.png", "x.wav", SOURCE_LOOSE, FILE_TYPE_PNG},  // not an image extension
      {GAZOU + "\\" + HAIKEI,
       0,
       {1},
       0,
       GAZOU + "\\" + HAIKEI + ".png",
       GAZOU + "/" + HAIKEI,
       SOURCE_LOOSE,
       FILE_TYPE_PNG},
      {HYOUJI + "\\AB", 0, {1}, 0, HYOUJI + "\\ab.png", HYOUJI + "/AB", SOURCE_LOOSE, FILE_TYPE_PNG},
      {"SE\\Click", 0, {1, 2}, 0, "se\\click.bmp", "SE/Click", SOURCE_HANDOVER, 0},
      {"x.mp3", 1, {}, 0, "x.mp3.wav", "x.mp3", SOURCE_LOOSE, FILE_TYPE_WAV},
      {"BGM\\theme.ogg", 1, {}, 0, "bgm\\theme.ogg", "BGM/theme.ogg", SOURCE_LOOSE, FILE_TYPE_OGG},
      {"bgm\\theme.ogg", 0, {0}, 1, "bgm\\theme.ogg", "bgm/theme.ogg", 0, 0},  // sound extension in mode 0
      {"Image\\BG01", 2, {1, 2}, 1, "image\\bg01", "Image/BG01", 0, 0},        // no such mode
  };
  for (const auto& c : cases) {
    SetImageOrder({});
    // From the cases, image code 1 probes .png and 2 probes .bmp: order {2, 1} finds both.bmp, {0,
    // 7, 1, 2, 0} skips 0 and 7 and finds both.png.
    std::copy(c.imageOrder.begin(), c.imageOrder.end(), g_projectConfig.imageProbeOrder);
    std::vector<char> name = NameBuffer(c.name);
    // Filled with 'x' so the string check proves a terminated name is written even when nothing is
    // found, where found holds the last probed name or the unprobed one.
    std::vector<char> found(LOCATOR_NAME_SIZE, 'x');
    ResourceLocation location;
    EXPECT_EQ(LocateResource(&location, found.data(), name.data(), c.mode), c.result) << c.name;
    EXPECT_STREQ(found.data(), c.found.c_str()) << c.name;
    // The caller's name keeps its case and dot segments and only gets its separators turned to
    // '/', while found is lowered, uses '\\' and has dot segments resolved; the 0x5C trail byte of
    // HYOUJI stays as it is.
    EXPECT_STREQ(name.data(), c.nameAfter.c_str()) << c.name;
    EXPECT_EQ(location.source, c.source) << c.name;
    EXPECT_EQ(location.type, c.type) << c.name;
  }
  EXPECT_TRUE(ErrorReports().empty());
}

TEST_F(ResourcesTest, NamesLongerThanTheBuffersAreNotFound) {
  SetImageOrder({1});
  // 255 bytes resolve and take the extension (259 bytes with it).
  const std::string folder(120, 'd');
  const std::string longest = folder + "/" + std::string(134, 'f');
  folder_.WriteHostFile(longest + ".png", "");
  std::vector<char> found(LOCATOR_NAME_SIZE);
  ResourceLocation location;
  std::vector<char> name = NameBuffer(longest);
  EXPECT_EQ(LocateResource(&location, found.data(), name.data(), 0), 0);
  EXPECT_EQ(std::strlen(found.data()), 259u);

  // Each of these lengths exceeds 255 and fails with result 1 and no source.
  for (const size_t length : {256u, 263u, 264u, 1000u}) {
    name = NameBuffer(std::string(length, 'n'));
    EXPECT_EQ(LocateResource(&location, found.data(), name.data(), 0), 1) << length;
    EXPECT_EQ(location.source, 0);
  }
  // Dot segments do not let a long name through.
  name = NameBuffer("a/../" + std::string(300, 'n'));
  EXPECT_EQ(LocateResource(&location, found.data(), name.data(), 0), 1);
  EXPECT_TRUE(ErrorReports().empty());
}

TEST_F(ResourcesTest, LooseReaderEdges) {
  folder_.WriteHostFile("empty.dat", "");
  std::filesystem::create_directories(folder_.path() + "/dir.dat");
  ResourceLocation location;
  // Found although the case differs from empty.dat on disk.
  ASSERT_EQ(ReadLooseFile(&location, "EMPTY.DAT"), 0);
  EXPECT_NE(location.data, nullptr);  // an empty file is not out of memory
  EXPECT_EQ(location.size, 0u);
  std::free(location.data);

  location = ResourceLocation{};
  EXPECT_EQ(ReadLooseFile(&location, "missing.dat"), -3);
  // A directory is refused like a missing file; each of these two failures adds one 104010 to the
  // expected codes.
  EXPECT_EQ(ReadLooseFile(&location, "dir.dat"), -3);
  // A file of 4 GiB does not fit the 32-bit size: refused, not wrapped.
  folder_.WriteHostFile("huge.dat", "");
  std::error_code error;
  std::filesystem::resize_file(folder_.path() + "/huge.dat", 0x100000000ull, error);
  // Some file systems cannot make a file this large; the case and its 104030 code are then left
  // out of the check.
  if (!error) {
    EXPECT_EQ(ReadLooseFile(&location, "huge.dat"), -3);
  }
  // No failed read leaves a buffer behind.
  EXPECT_EQ(location.data, nullptr);
  std::vector<int32_t> expected{104010, 104010};
  if (!error) expected.push_back(104030);
  EXPECT_EQ(ReportedCodes(), expected);
}

TEST_F(ResourcesTest, HandoverReaderCopiesAndChecksItsIndex) {
  AddHandover("a.vbn", "abc");
  ResourceLocation location;
  ASSERT_EQ(LocateExact(&location, "A.VBN", 0), SOURCE_HANDOVER);
  ASSERT_EQ(ReadFromHandover(&location, "A.VBN"), 0);
  // Writing to the returned buffer leaves the table's bytes unchanged, so the reader hands back a
  // separate heap copy to be freed by the caller.
  location.data[0] = 'X';  // the table keeps its own copy
  EXPECT_EQ(g_handoverFileTable.entries[0].data[0], 'a');
  EXPECT_EQ(location.size, 3u);
  std::free(location.data);

  location = ResourceLocation{};
  location.source = SOURCE_HANDOVER;
  // Index 1 is past the single entry, so the read fails; so does a location with no source, each
  // reporting 104010.
  location.handoverIndex = 1;
  EXPECT_EQ(ReadLocatedFile(&location, "b.vbn"), -3);
  location.source = SOURCE_NONE;
  EXPECT_EQ(ReadLocatedFile(&location, "b.vbn"), -3);
  EXPECT_EQ(location.data, nullptr);
  EXPECT_EQ(ReportedCodes(), (std::vector<int32_t>{104010, 104010}));
}

TEST_F(ResourcesTest, MemoryCacheFillsThenDropsTheOldest) {
  SetImageOrder({1});
  uint64_t sum = 0;
  for (int i = 0; i <= MEMORY_CACHE_MAX_ENTRIES; ++i) {
    AddHandover("f" + std::to_string(i) + ".png", std::string(static_cast<size_t>(i % 7 + 1), 'x'));
    if (i > 0) sum += static_cast<uint64_t>(i % 7 + 1);
  }
  MemoryCacheList& list = g_memoryFileCache.lists[2];
  for (int i = 0; i < MEMORY_CACHE_MAX_ENTRIES; ++i) {
    // Upper-case names without extension are found as f<i>.png by probing order {1} and a
    // case-insensitive match, and stored under the found lower-case name.
    std::vector<char> name = NameBuffer("F" + std::to_string(i));
    // Passing list.count as the position appends at the end.
    ASSERT_EQ(AddToMemoryCache(2, list.count, name.data(), 0, false), 0) << i;
  }
  EXPECT_EQ(list.count, MEMORY_CACHE_MAX_ENTRIES);
  std::vector<char> name = NameBuffer("f512");
  // The last argument drops the oldest entry first, so the count stays at the limit, f0 leaves and
  // f1.png becomes entry 0.
  ASSERT_EQ(AddToMemoryCache(2, list.count, name.data(), 0, true), 0);
  EXPECT_EQ(list.count, MEMORY_CACHE_MAX_ENTRIES);
  EXPECT_EQ(list.sizeSum, sum);
  EXPECT_STREQ(list.entries[0].name, "f1.png");
  EXPECT_STREQ(list.entries[511].name, "f512.png");
  // 512 = 7 * 73 + 1, so the stored size is 2.
  EXPECT_EQ(list.entries[511].size, 512u % 7 + 1);
  EXPECT_EQ(g_memoryFileCache.lists[0].count, 0);

  // Nothing found adds nothing; lists and positions outside the lists are
  // refused.
  name = NameBuffer("none");
  // A name that is not found returns 0 but adds no entry.
  EXPECT_EQ(AddToMemoryCache(0, 0, name.data(), 0, false), 0);
  EXPECT_EQ(g_memoryFileCache.lists[0].count, 0);
  name = NameBuffer("f0");
  // Only lists 0 to 3 are accepted; 4 and -1 return -1.
  EXPECT_EQ(AddToMemoryCache(4, 0, name.data(), 0, false), -1);
  EXPECT_EQ(AddToMemoryCache(-1, 0, name.data(), 0, false), -1);
  // Position 3 is past the empty list's end.
  EXPECT_EQ(AddToMemoryCache(0, 3, name.data(), 0, false), -1);
  EXPECT_EQ(AddToMemoryCache(0, 0, name.data(), 0, true), -1);  // nothing to drop
  EXPECT_EQ(g_memoryFileCache.lists[0].count, 0);
}

TEST_F(ResourcesTest, TypeCodesFromExtensions) {
  const struct {
    const char* name;
    uint8_t type;
  } cases[] = {{"a.BMP", FILE_TYPE_BMP},    {"a.png", FILE_TYPE_PNG}, {"a.jpg", FILE_TYPE_JPG},
               {"a.gif", FILE_TYPE_GIF},    {"a.wav", FILE_TYPE_WAV}, {"a.Ogg", FILE_TYPE_OGG},
               {"a.psd", FILE_TYPE_PSD},    {"a.vcg", FILE_TYPE_VCG}, {"a.psb", FILE_TYPE_PSB},
               {"a.jpeg", FILE_TYPE_OTHER}, {"png", FILE_TYPE_OTHER}};
  // Extensions match without regard to case; .jpeg and a name without a dot both give
  // FILE_TYPE_OTHER.
  for (const auto& c : cases) EXPECT_EQ(FileTypeFromExtension(c.name), c.type) << c.name;
}

}  // namespace
}  // namespace vt
