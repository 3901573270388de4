// The two settings files: defaults without them, short files read as zeros,
// values outside an index's accepted set ignored one by one, and the save
// folder of "vtsfs.dat".
#include "shell/settings_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "common/engine_settings.h"
#include "common/program_paths.h"
#include "common/sjis.h"
#include "platform/core/backend.h"
#include "platform/files/files.h"
#include "platform/system/process.h"
#include "tests/shell/shell_fixture.h"

namespace vt {
namespace {

// SettingsFilesTest gives each test the engine reset of ShellTest and its own ProjectFolder, and
// points g_programFolder at that folder, so the settings readers look for "vtcfg.dat" and
// "vtsfs.dat" there.
class SettingsFilesTest : public test::ShellTest {
 protected:
  // The base SetUp runs first because the engine's reset empties the program folder again;
  // ZeroFileAndShortFilesReadAsZeros has to set it once more after its own ResetEngine for the
  // same reason.
  void SetUp() override {
    test::ShellTest::SetUp();
    // The program folder with its trailing '\': the file names add a second.
    std::snprintf(g_programFolder, sizeof g_programFolder, "%s", test::DriveFolder(folder_.path()).c_str());
  }
  // Each value becomes four bytes, low byte first, so a vector of fewer than 32 values gives a
  // short file.
  void WriteEngineSettings(const std::vector<int32_t>& values) {
    test::WriteSettingsValues(folder_.path() + "/vtcfg.dat", values);
  }
  // Builds the 32 values of a full file, all zero but the listed pairs; Values({{7, 2}}) is 31
  // zeros and a 2 at index 7. An index of 32 or more would fall outside the vector.
  static std::vector<int32_t> Values(std::initializer_list<std::pair<int, int32_t>> set) {
    std::vector<int32_t> v(32, 0);
    for (const auto& [index, value] : set) v[static_cast<size_t>(index)] = value;
    return v;
  }
  test::ProjectFolder folder_;
};

// With no file, ReadEngineSettings returns 0 and every setting keeps the value the engine's reset
// gave it.
TEST_F(SettingsFilesTest, MissingFileKeepsEveryDefault) {
  EXPECT_EQ(ReadEngineSettings(), 0);
  EXPECT_EQ(g_movieBackend, MOVIE_DIRECTSHOW);
  EXPECT_EQ(g_workerCap, 4);
  EXPECT_EQ(g_displayModeChange, 0);
  EXPECT_EQ(g_scaleMode, SCALE_FIT);
  EXPECT_EQ(g_presentFilter, 0);
  EXPECT_EQ(g_bilinearScaling, 1);
  EXPECT_EQ(g_gpuPresent, 0);
  EXPECT_EQ(g_engineSettings.sseKernels, 1);
  EXPECT_EQ(g_engineSettings.sse2Kernels, 1);
  EXPECT_EQ(g_textureDithering, 1);
  EXPECT_EQ(g_textureFormat, 0u);
  // The tile limits are set only when the file was read.
  EXPECT_EQ(g_textureTileSettings.sizeLimit, 0);
  EXPECT_EQ(g_textureTileSettings.smallSizeLimit, 0);
}

// An all-zero file is not the same as no file: a 0 is an accepted value for these indexes, so
// index 0 gives MOVIE_MCI and index 4 gives one worker. Missing bytes are read as zeros, so the
// short files must match the 128-byte one.
TEST_F(SettingsFilesTest, ZeroFileAndShortFilesReadAsZeros) {
  // 128 zero bytes, a file of 10 bytes (two and a half values) and an empty
  // file all give the zero settings.
  for (const size_t length : {size_t{128}, size_t{10}, size_t{0}}) {
    SCOPED_TRACE(length);
    // Resetting between lengths checks each length from the defaults; the reset also empties
    // g_programFolder, which is why it is set again on the next line.
    ResetEngine();
    std::snprintf(g_programFolder, sizeof g_programFolder, "%s", test::DriveFolder(folder_.path()).c_str());
    test::WriteBytes(folder_.path() + "/vtcfg.dat", std::string(length, '\0'));
    ReadEngineSettings();
    EXPECT_EQ(g_movieBackend, MOVIE_MCI);
    EXPECT_EQ(g_workerCap, 1);
    EXPECT_EQ(g_displayModeChange, 1);
    EXPECT_EQ(g_scaleMode, SCALE_FIT);
    EXPECT_EQ(g_presentFilter, 3);  // DRAW_GPU_BICUBIC
    EXPECT_EQ(g_gpuPresent, 1);
    EXPECT_EQ(g_engineSettings.sseKernels, 0);
    EXPECT_EQ(g_engineSettings.sse2Kernels, 0);
    EXPECT_EQ(g_textureDithering, 0);
    EXPECT_EQ(g_textureFormat, TEXTURE_FORMAT_A8R8G8B8);
    EXPECT_EQ(g_textureTileSettings.sizeLimit, 512);
    EXPECT_EQ(g_textureTileSettings.smallSizeLimit, 256);
    EXPECT_EQ(g_textureTileSettings.magFilter, TEXTURE_FILTER_LINEAR);
    EXPECT_EQ(g_textureTileSettings.minFilter, TEXTURE_FILTER_LINEAR);
    EXPECT_EQ(g_textureTileSettings.mipFilter, TEXTURE_FILTER_POINT);
  }
}

// Ten bytes: index 0 = 1, index 1 = 7, and index 2 has only its low two bytes, 01 00, which with
// zeros beyond the end read as 1.
TEST_F(SettingsFilesTest, HalfAValueAtTheEndReadsAsItsLowBytes) {
  // Index 2 gets the bytes 01 00 and zeros beyond the end: 1.
  test::WriteBytes(folder_.path() + "/vtcfg.dat", std::string("\x01\0\0\0\x07\0\0\0\x01\0", 10));
  ReadEngineSettings();
  EXPECT_EQ(g_movieBackend, MOVIE_DIRECTSHOW);  // index 0 = 1
  EXPECT_EQ(g_engineSettings.sseKernels, 1);    // index 2 = 1
  EXPECT_EQ(g_engineSettings.sse2Kernels, 0);   // index 3 beyond the end
}

// Every index is given a value just outside its accepted set (for example 2 where only 0 and 1 are
// taken, or -1). The reader drops each one on its own, so all the listed settings still hold their
// reset defaults.
TEST_F(SettingsFilesTest, EachIndexTakesOnlyItsAcceptedValues) {
  // Every value outside an index's set leaves the setting at its default.
  WriteEngineSettings(Values({{0, 2},
                              {2, -1},
                              {3, 7},
                              {4, 2},
                              {6, 2},
                              {7, 4},
                              {8, 4},
                              {9, 2},
                              {10, -1},
                              {12, 3},
                              {13, 2},
                              {14, 5},
                              {22, 2},
                              {23, 9}}));
  ReadEngineSettings();
  EXPECT_EQ(g_movieBackend, MOVIE_DIRECTSHOW);
  EXPECT_EQ(g_engineSettings.sseKernels, 1);
  EXPECT_EQ(g_engineSettings.sse2Kernels, 1);
  EXPECT_EQ(g_workerCap, 4);
  EXPECT_EQ(g_displayModeChange, 0);
  EXPECT_EQ(g_scaleMode, SCALE_FIT);
  EXPECT_EQ(g_presentFilter, 0);
  EXPECT_EQ(g_bilinearScaling, 1);
  EXPECT_EQ(g_gpuPresent, 0);
  EXPECT_EQ(g_captionDoubleClickReport, 0);
  EXPECT_EQ(g_userOption, 0);
  EXPECT_EQ(g_noHardwareVertexProcessing, 0);
  EXPECT_EQ(g_texture16Bit, 0);
  EXPECT_EQ(g_textureFormat, 0u);
  EXPECT_EQ(g_textureDithering, 1);
  EXPECT_EQ(g_disableDesktopComposition, 0);
  EXPECT_EQ(g_perMonitorDpiAwareness, 0);
}

// Values inside each set that differ from what the defaults or a zero give: index 3 = 0 turns only
// the SSE2 kernels off while index 2 = 1 keeps SSE on, and index 4 = 1 keeps four workers where 0
// gave one.
TEST_F(SettingsFilesTest, AcceptedValues) {
  WriteEngineSettings(
      Values({{0, 1}, {2, 1}, {3, 0}, {4, 1}, {6, 1}, {9, 1}, {10, 1}, {12, 1}, {13, 1}, {14, 1}, {22, 1}, {23, 1}}));
  ReadEngineSettings();
  EXPECT_EQ(g_movieBackend, MOVIE_DIRECTSHOW);
  EXPECT_EQ(g_engineSettings.sseKernels, 1);
  EXPECT_EQ(g_engineSettings.sse2Kernels, 0);
  EXPECT_EQ(g_workerCap, 4);  // any value but 0 leaves four workers
  EXPECT_EQ(g_displayModeChange, 0);
  EXPECT_EQ(g_captionDoubleClickReport, 1);
  EXPECT_EQ(g_userOption, 1);
  EXPECT_EQ(g_noHardwareVertexProcessing, 1);
  EXPECT_EQ(g_texture16Bit, 1);
  EXPECT_EQ(g_textureFormat, TEXTURE_FORMAT_A4R4G4B4);
  EXPECT_EQ(g_textureDithering, 1);
  EXPECT_EQ(g_disableDesktopComposition, 1);
  EXPECT_EQ(g_perMonitorDpiAwareness, 1);
}

// Index 7 maps 0 to 3 onto the four scale modes in order. Index 8 picks the drawing method: 0 and
// 1 present on the GPU with filters 3 and 2, while 2 and 3 draw on the CPU with filter 1 and
// bilinear scaling, or filter 0 without it.
TEST_F(SettingsFilesTest, ScaleModesAndDrawingMethods) {
  struct Case {
    int32_t scaleValue;
    int32_t scaleMode;
  };
  for (const Case c : {Case{0, SCALE_FIT}, Case{1, SCALE_COVER}, Case{2, SCALE_STRETCH}, Case{3, SCALE_ORIGINAL}}) {
    // Each case starts from the settings files' own reset, so a value from the previous case
    // cannot pass for this one.
    ResetSettingsFiles();
    WriteEngineSettings(Values({{7, c.scaleValue}}));
    ReadEngineSettings();
    EXPECT_EQ(g_scaleMode, c.scaleMode) << c.scaleValue;
  }
  struct Draw {
    int32_t method;
    int32_t filter, bilinear;
    uint8_t gpuPresent, gpuCompose;
  };
  for (const Draw d : {Draw{0, 3, 1, 1, 1}, Draw{1, 2, 1, 1, 1}, Draw{2, 1, 1, 0, 0}, Draw{3, 0, 0, 0, 0}}) {
    ResetSettingsFiles();
    g_gpuCompose = 1;  // the GPU methods leave it, the CPU methods clear it
    WriteEngineSettings(Values({{8, d.method}}));
    ReadEngineSettings();
    EXPECT_EQ(g_presentFilter, d.filter) << d.method;
    EXPECT_EQ(g_bilinearScaling, d.bilinear) << d.method;
    EXPECT_EQ(g_gpuPresent, d.gpuPresent) << d.method;
    EXPECT_EQ(g_gpuCompose, d.gpuCompose) << d.method;
  }
}

// Index 21 of "vtsfs.dat" selects where saves go. Value 0 and the out-of-range values 4 and -1
// give the relative "save\". Values 1, 2 and 3 put the same three-level tail under the app-data
// folder, the documents folder, or "My Games" in the documents folder.
TEST_F(SettingsFilesTest, SaveFolderOfEachLocation) {
  std::strcpy(g_appDataFolder, "Z:\\home\\u\\.local\\share");
  std::strcpy(g_documentsFolder, "Z:\\home\\u\\Documents");
  struct Case {
    int32_t value;
    const char* folder;
  };
  const Case cases[] = {
      {0, "save\\"},
      {1, "Z:\\home\\u\\.local\\share\\MySoftware_SaveData\\MyGame\\save\\"},
      {2, "Z:\\home\\u\\Documents\\MySoftware_SaveData\\MyGame\\save\\"},
      {3, "Z:\\home\\u\\Documents\\My Games\\MySoftware_SaveData\\MyGame\\save\\"},
      {4, "save\\"},
      {-1, "save\\"},
  };
  for (const Case& c : cases) {
    g_saveLocation = 0;
    std::vector<int32_t> values(32, 0);
    values[21] = c.value;
    test::WriteSettingsValues(folder_.path() + "/vtsfs.dat", values);
    EXPECT_EQ(ReadSaveLocation(), 0);
    EXPECT_STREQ(g_saveFolder, c.folder) << c.value;
  }
  // No file: location 0, the folder still built.
  std::remove((folder_.path() + "/vtsfs.dat").c_str());
  plat::ForgetFolderCache();
  g_saveLocation = 0;
  g_saveFolder[0] = '\0';
  ReadSaveLocation();
  EXPECT_STREQ(g_saveFolder, "save\\");
  // A file that ends before index 21 reads it as 0.
  test::WriteSettingsValues(folder_.path() + "/vtsfs.dat", {3, 3, 3});
  g_saveLocation = 2;
  ReadSaveLocation();
  EXPECT_EQ(g_saveLocation, 0);
}

// When the special folders are empty, locations 1 to 3 are still stored in g_saveLocation, but the
// folder falls back to the relative "save\".
TEST_F(SettingsFilesTest, SaveFolderWithoutItsSpecialFolderStaysUnderTheWorkingFolder) {
  g_appDataFolder[0] = '\0';
  g_documentsFolder[0] = '\0';
  for (const int32_t value : {1, 2, 3}) {
    std::vector<int32_t> values(32, 0);
    values[21] = value;
    test::WriteSettingsValues(folder_.path() + "/vtsfs.dat", values);
    ReadSaveLocation();
    EXPECT_EQ(g_saveLocation, value);
    EXPECT_STREQ(g_saveFolder, "save\\") << value;
  }
}

// The upper-case name on disk is still found. Index 4 = 0 gives one worker instead of the default
// four, which shows that the file was really read.
TEST_F(SettingsFilesTest, FilesAreFoundWhateverTheirCaseOnDisk) {
  test::WriteSettingsValues(folder_.path() + "/VTCFG.DAT", Values({{4, 0}}));
  ReadEngineSettings();
  EXPECT_EQ(g_workerCap, 1);
}

}  // namespace
}  // namespace vt
