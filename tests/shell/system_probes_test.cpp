/*
 * Tests the system probes against a scripted platform back end. Each test scripts what the host
 * reports through the plat::Script calls, runs a probe, and then checks either the engine globals
 * such as g_osCode and g_workerCount or the platform calls logged through CountRecorded and
 * RecordedCalls. The fixture resets the engine around every test.
 */
#include "shell/system_probes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/engine_settings.h"
#include "desktop/screen_modes.h"
#include "platform/core/backend.h"
#include "platform/core/record.h"
#include "platform/desktop/display.h"
#include "platform/system/host_system.h"
#include "shell/engine_reset.h"
#include "tests/support/project_folder.h"

namespace vt {
namespace {

// Calls ResetEngine both before and after each test, so every test starts from, and leaves behind,
// the state that call sets up.
class SystemProbesTest : public testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  static void ResetAll() { ResetEngine(); }
};

TEST_F(SystemProbesTest, OsCodesFollowTheBuildNumber) {
  // Unlisted builds give 255, even right next to a listed one, as with 7601. The build is masked
  // to 16 bits first: 0x10000 + 2600 reduces to 2600 and gives 50, while 0x8000 + 950 is 33718,
  // which is unlisted.
  const struct {
    int32_t build;
    int32_t code;
  } cases[] = {
      {950, 1},
      {1381, 13},
      {1998, 20},
      {2195, 40},
      {2257, 45},
      {2600, 50},
      {3790, 60},
      {5743, 65},
      {6002, 70},
      {7600, 80},
      {7601, 255},  // Windows 7 SP1 is not listed
      {9200, 90},
      {9600, 91},
      {19043, 100},
      {22000, 255},  // nor is Windows 11
      {0, 255},
      {-1, 255},
      {0x10000 + 2600, 50},  // only the low 16 bits count
      {0x8000 + 950, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.build);
    // Each build is checked three ways: the pure mapping, GetOsCode reading the scripted build,
    // and ProbeSystem storing the result in g_osCode.
    EXPECT_EQ(OsCodeForBuild(c.build), c.code);
    plat::ScriptOsBuild(c.build);
    EXPECT_EQ(GetOsCode(), c.code);
    ProbeSystem();
    EXPECT_EQ(g_osCode, c.code);
  }
}

TEST_F(SystemProbesTest, WithoutAWindowsVersionTheCodeIsUnknown) {
  // The Linux back end has no build number: the code counts as a system
  // newer than the table.
  plat::ScriptOsBuild(std::nullopt);
  EXPECT_EQ(GetOsCode(), OS_CODE_UNKNOWN);
  ProbeSystem();
  EXPECT_EQ(g_osCode, OS_CODE_UNKNOWN);
}

// The workers: the processors, at most the cap, and no more than the
// processors the program may run on (the processor count scripts read
// stays the system's).
TEST_F(SystemProbesTest, WorkerCountFollowsProcessorsAndCap) {
  // processorCount is the system count clamped to a byte, so 300 becomes 255. workers is the
  // smallest of processors, cap and usable; for example, {16, 3, 4} gives min(16, 4, 3) = 3.
  const struct {
    int32_t processors;
    int32_t usable;
    uint8_t cap;
    uint8_t processorCount;
    uint8_t workers;
  } cases[] = {
      {1, 64, 4, 1, 1},   {2, 64, 4, 2, 2},     {4, 64, 4, 4, 4},  {16, 64, 4, 16, 4},
      {16, 64, 1, 16, 1}, {300, 64, 4, 255, 4}, {16, 1, 4, 16, 1}, {16, 3, 4, 16, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.processors << " " << c.usable);
    plat::ScriptProcessorCount(c.processors);
    plat::ScriptUsableProcessors(c.usable);
    // g_workerCap is set directly before the probe because ProbeSystem reads it when it computes
    // g_workerCount.
    g_workerCap = c.cap;
    EXPECT_EQ(ProbeSystem(), 0);
    EXPECT_EQ(g_processorCount, c.processorCount);
    EXPECT_EQ(g_workerCount, c.workers);
  }
}

TEST_F(SystemProbesTest, DesktopModeAndRefresh) {
  // The initial headless mode reports 60 Hz, whereas the empty mode at the end keeps the same
  // 1920x1080x32 size but stores a refresh of -1.
  ProbeSystem();  // the headless default
  EXPECT_EQ(g_desktopWidth, 1920);
  EXPECT_EQ(g_desktopHeight, 1080);
  EXPECT_EQ(g_desktopDepth, 32);
  EXPECT_EQ(g_desktopRefresh, 60);

  const struct {
    plat::DisplayMode mode;
    int32_t refresh;
  } cases[] = {
      {{2560, 1440, 32, 144}, 144},
      {{1366, 768, 16, 59}, -1},  // below 60 Hz
      {{800, 600, 24, 0}, -1},    // the display does not say
  };
  for (const auto& c : cases) {
    plat::ScriptDesktopMode(c.mode);
    ProbeSystem();
    EXPECT_EQ(g_desktopWidth, c.mode.width);
    EXPECT_EQ(g_desktopHeight, c.mode.height);
    EXPECT_EQ(g_desktopDepth, c.mode.bitsPerPixel);
    // A refresh below 60 Hz, including 0 for a display that does not report one, is stored as -1
    // rather than as the reported value.
    EXPECT_EQ(g_desktopRefresh, c.refresh);
  }

  plat::ScriptDesktopMode({});  // no display at all
  ProbeSystem();
  EXPECT_EQ(g_desktopWidth, 1920);
  EXPECT_EQ(g_desktopHeight, 1080);
  EXPECT_EQ(g_desktopDepth, 32);
  EXPECT_EQ(g_desktopRefresh, -1);
}

TEST_F(SystemProbesTest, DirectXVersionFromSystemFiles) {
  struct File {
    const char* name;
    uint64_t version;
  };
  struct Case {
    const char* what;
    std::vector<File> files;
    int32_t major;
    int32_t minor;
    char letter;
  };
  const auto v = MakeVersionQuad;
  const Case cases[] = {
      {"nothing", {}, 0, 0, ' '},
      {"too old", {{"ddraw.dll", v(4, 2, 0, 94)}}, 0, 0, ' '},
      {"1.0", {{"ddraw.dll", v(4, 2, 0, 95)}}, 1, 0, ' '},
      {"between rows", {{"ddraw.dll", v(4, 6, 0, 317)}}, 5, 0, ' '},
      {"7.0", {{"ddraw.dll", v(4, 7, 0, 700)}}, 7, 0, ' '},
      {"6.1a", {{"ddraw.dll", v(4, 6, 0, 436)}, {"dplayx.dll", v(4, 6, 3, 518)}}, 6, 1, 'a'},
      {"8.0 on major 5", {{"ddraw.dll", v(5, 1, 2258, 400)}}, 8, 0, ' '},
      {"8.0 needs its major-5 value", {{"ddraw.dll", v(5, 1, 2258, 399)}}, 7, 0, ' '},
      {"8.1a", {{"ddraw.dll", v(5, 1, 2258, 400)}, {"D3D8.DLL", v(5, 1, 2600, 901)}}, 8, 1, 'a'},
      {"8.1b", {{"ddraw.dll", v(4, 8, 0, 400)}, {"mpg2splt.ax", v(6, 3, 1, 885)}}, 8, 1, 'b'},
      {"8.2", {{"ddraw.dll", v(4, 8, 0, 400)}, {"dpnet.dll", v(4, 9, 0, 134)}}, 8, 2, ' '},
      {"a later row overrides", {{"dinput.dll", v(4, 7, 0, 716)}, {"dpnet.dll", v(4, 9, 0, 134)}}, 8, 2, ' '},
      {"major 6 meets no two-value row", {{"ddraw.dll", v(6, 0, 0, 0)}, {"d3d8.dll", v(6, 0, 0, 0)}}, 7, 0, ' '},
      {"d3d9.dll alone", {{"d3d9.dll", v(0, 0, 0, 0)}}, 9, 0, ' '},
      {"d3d9.dll wins", {{"dinput.dll", v(4, 7, 0, 716)}, {"d3d9.dll", v(5, 3, 0, 0)}}, 9, 0, ' '},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case resets the scripted host and scripts the system folder again before adding that
    // case's files.
    plat::ResetHostSystem();
    plat::ScriptSystemFolder("C:\\WINDOWS\\system32");
    for (const File& f : c.files) plat::ScriptFileVersion(std::string("C:\\WINDOWS\\system32\\") + f.name, f.version);
    // The sentinels show that the outputs are written even when nothing is found.
    int32_t major = -1, minor = -1;
    char letter = '?';
    EXPECT_EQ(DetectDirectXVersion(&major, &minor, &letter), 0);
    EXPECT_EQ(major, c.major);
    EXPECT_EQ(minor, c.minor);
    EXPECT_EQ(letter, c.letter);
  }
}

TEST_F(SystemProbesTest, WithoutASystemFolderNoDirectXIsFound) {
  int32_t major = -1, minor = -1;
  char letter = '?';
  EXPECT_EQ(DetectDirectXVersion(&major, &minor, &letter), 0);
  EXPECT_EQ(major, 0);
  EXPECT_EQ(minor, 0);
  EXPECT_EQ(letter, ' ');
  // With no system folder scripted, detection gives 0.0 with a blank letter and records no
  // FileVersion query at all.
  EXPECT_EQ(plat::CountRecorded("FileVersion"), 0u);
}

TEST_F(SystemProbesTest, VersionQuads) {
  // Each part takes 16 bits, most significant first; 881 is 0x371, which fills the lowest slot.
  EXPECT_EQ(MakeVersionQuad(4, 8, 1, 881), 0x0004000800010371u);
  EXPECT_LT(CompareVersionQuads(MakeVersionQuad(4, 8, 1, 881), MakeVersionQuad(4, 8, 1, 901)), 0);
  EXPECT_GT(CompareVersionQuads(MakeVersionQuad(5, 0, 0, 0), MakeVersionQuad(4, 0xFFFF, 0xFFFF, 0xFFFF)), 0);
  EXPECT_EQ(CompareVersionQuads(MakeVersionQuad(0xFFFF, 1, 2, 3), MakeVersionQuad(0xFFFF, 1, 2, 3)), 0);
  uint64_t quad = 7;
  // A file that cannot be read returns -1 and leaves the output untouched.
  EXPECT_EQ(GetFileVersionQuad("C:\\nothing.dll", &quad), -1);
  EXPECT_EQ(quad, 7u);
}

TEST_F(SystemProbesTest, DpiAwarenessOnlyForFlagOne) {
  // Only flag 1 turns on per-monitor DPI awareness; 0, 2 and -1 record nothing.
  for (const int32_t flag : {0, 2, -1}) EnableDpiAwareness(flag);
  EXPECT_EQ(plat::CountRecorded("SetPerMonitorDpiAware"), 0u);
  EnableDpiAwareness(1);
  EXPECT_EQ(plat::CountRecorded("SetPerMonitorDpiAware"), 1u);
}

TEST_F(SystemProbesTest, DesktopCompositionIsSwitchedOffOnlyWhenOn) {
  // (false, false) returns -1; (true, false) returns 0 with no EnableComposition call; (true,
  // true) returns 0, and the last recorded call switches composition off.
  plat::ScriptComposition(false, false);
  EXPECT_EQ(DisableDesktopComposition(), -1);
  plat::ScriptComposition(true, false);
  EXPECT_EQ(DisableDesktopComposition(), 0);
  EXPECT_EQ(plat::CountRecorded("EnableComposition"), 0u);
  plat::ScriptComposition(true, true);
  EXPECT_EQ(DisableDesktopComposition(), 0);
  const auto calls = plat::RecordedCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().what, "EnableComposition");
  EXPECT_EQ(calls.back().detail, "off");
}

TEST_F(SystemProbesTest, SystemInfoLogDeletesTheOldReport) {
  test::ProjectFolder folder;
  folder.WriteHostFile("Info.TXT", "old report");
  folder.WriteHostFile("info.txt.bak", "kept");
  folder.WriteHostFile("sub/info.txt", "kept");
  WriteSystemInfoLog();
  namespace fs = std::filesystem;
  EXPECT_FALSE(fs::exists(fs::path(folder.path()) / "Info.TXT"));
  EXPECT_TRUE(fs::exists(fs::path(folder.path()) / "info.txt.bak"));
  EXPECT_TRUE(fs::exists(fs::path(folder.path()) / "sub/info.txt"));
  WriteSystemInfoLog();  // nothing left to delete: silent
  std::vector<std::string> removals;
  for (const auto& call : plat::RecordedCalls())
    if (call.what == "RemoveFile") removals.push_back(call.detail);
  // Both runs try to remove .\info.txt; the second finds nothing and logs "failed" without any
  // other effect the test can see.
  EXPECT_EQ(removals, (std::vector<std::string>{"path=.\\info.txt done", "path=.\\info.txt failed"}));
}

}  // namespace
}  // namespace vt
