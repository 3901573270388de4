#include "shell/system_probes.h"

#include <algorithm>
#include <string>

#include "common/engine_settings.h"
#include "platform/desktop/display.h"
#include "platform/files/files.h"
#include "platform/system/host_system.h"

namespace vt {

namespace {

struct BuildRow {
  int16_t build;
  uint8_t code;
};
constexpr BuildRow OS_BUILDS[] = {
    {950, 1},     {1111, 2},    {1212, 3},    {1214, 4},    {1057, 12},   {1381, 13},   {1998, 20},   {2222, 21},
    {3000, 30},   {2195, 40},   {2211, 45},   {2223, 45},   {2239, 45},   {2247, 45},   {2250, 45},   {2257, 45},
    {2600, 50},   {3790, 60},   {5219, 65},   {5260, 65},   {5270, 65},   {5381, 65},   {5384, 65},   {5536, 65},
    {5568, 65},   {5600, 65},   {5743, 65},   {6000, 70},   {6001, 70},   {6002, 70},   {6801, 80},   {7000, 80},
    {7100, 80},   {7600, 80},   {8158, 90},   {8250, 90},   {8375, 90},   {9200, 90},   {9374, 91},   {9600, 91},
    {10240, 100}, {10586, 100}, {14393, 100}, {15063, 100}, {16299, 100}, {17134, 100}, {17763, 100}, {18362, 100},
    {18363, 100}, {19041, 100}, {19042, 100}, {19043, 100},
};

// One row of the DirectX table: the file, the least version for its major
// version 4 and (for the rows that know one) for major version 5, and the
// result.
struct DirectXRow {
  const char* file;
  uint64_t least;
  uint64_t leastMajor5;  // 0: the row compares any major version with least
  int32_t major;
  int32_t minor;
  char letter;
};
constexpr uint64_t Quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
  return (uint64_t{a} << 48) | (uint64_t{b} << 32) | (uint64_t{c} << 16) | uint64_t{d};
}
constexpr DirectXRow DIRECTX_FILES[] = {
    {"ddraw.dll", Quad(4, 2, 0, 95), 0, 1, 0, ' '},
    {"ddraw.dll", Quad(4, 3, 0, 1096), 0, 2, 0, ' '},
    {"ddraw.dll", Quad(4, 4, 0, 68), 0, 3, 0, ' '},
    {"d3drg8x.dll", Quad(4, 4, 0, 70), 0, 3, 0, 'a'},
    {"ddraw.dll", Quad(4, 5, 0, 155), 0, 5, 0, ' '},
    {"ddraw.dll", Quad(4, 6, 0, 318), 0, 6, 0, ' '},
    {"ddraw.dll", Quad(4, 6, 0, 436), 0, 6, 1, ' '},
    {"dplayx.dll", Quad(4, 6, 3, 518), 0, 6, 1, 'a'},
    {"ddraw.dll", Quad(4, 7, 0, 700), 0, 7, 0, ' '},
    {"dinput.dll", Quad(4, 7, 0, 716), 0, 7, 0, 'a'},
    {"ddraw.dll", Quad(4, 8, 0, 400), Quad(5, 1, 2258, 400), 8, 0, ' '},
    {"d3d8.dll", Quad(4, 8, 1, 881), Quad(5, 1, 2600, 881), 8, 1, ' '},
    {"d3d8.dll", Quad(4, 8, 1, 901), Quad(5, 1, 2600, 901), 8, 1, 'a'},
    {"mpg2splt.ax", Quad(6, 3, 1, 885), 0, 8, 1, 'b'},
    {"dpnet.dll", Quad(4, 9, 0, 134), Quad(5, 2, 3677, 134), 8, 2, ' '},
};

// A row's threshold is met. Rows with a major-5 value compare a file of
// major version 4 with the first value and one of major 5 with the second;
// other major versions meet neither.
bool MeetsRow(const DirectXRow& row, uint64_t version) {
  if (row.leastMajor5 == 0) return CompareVersionQuads(version, row.least) >= 0;
  const uint64_t major = version >> 48;
  if (major == 4) return CompareVersionQuads(version, row.least) >= 0;
  if (major == 5) return CompareVersionQuads(version, row.leastMajor5) >= 0;
  return false;
}

}  // namespace

int32_t OsCodeForBuild(int32_t build) {
  const auto low = static_cast<int16_t>(static_cast<uint32_t>(build) & 0xFFFFu);
  for (const BuildRow& row : OS_BUILDS)
    if (row.build == low) return row.code;
  return OS_CODE_UNKNOWN;
}

int32_t GetOsCode() {
  // A system without a Windows build number (Linux) counts as a build the
  // table does not know: newer than every listed one.
  const std::optional<int32_t> build = plat::OsBuildNumber();
  return build ? OsCodeForBuild(*build) : OS_CODE_UNKNOWN;
}

int32_t ProbeSystem() {
  g_osCode = static_cast<uint8_t>(GetOsCode());
  g_processorCount = static_cast<uint8_t>(std::clamp(plat::ProcessorCount(), 0, 255));
  // No more workers than processors the program may run on: bound to
  // fewer (taskset, a cpuset), the others would only wait for their turn.
  const int32_t usable = std::clamp(plat::UsableProcessors(), 1, 255);
  g_workerCount =
      std::min<uint8_t>({g_workerCap, std::max<uint8_t>(g_processorCount, 1), static_cast<uint8_t>(usable)});
  plat::DisplayMode mode;
  if (!plat::DesktopMode(&mode)) mode = {1920, 1080, 32, 0};
  g_desktopWidth = mode.width;
  g_desktopHeight = mode.height;
  g_desktopDepth = mode.bitsPerPixel;
  g_desktopRefresh = mode.refreshHz < 60 ? -1 : mode.refreshHz;
  return 0;
}

uint64_t MakeVersionQuad(uint16_t major, uint16_t minor, uint16_t build, uint16_t revision) {
  return Quad(major, minor, build, revision);
}

int CompareVersionQuads(uint64_t a, uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

int32_t GetFileVersionQuad(const char* path, uint64_t* quad) {
  if (path == nullptr) return -1;
  const std::optional<uint64_t> version = plat::FileVersion(path);
  if (!version) return -1;
  *quad = *version;
  return 0;
}

int32_t DetectDirectXVersion(int32_t* major, int32_t* minor, char* letter) {
  *major = 0;
  *minor = 0;
  *letter = ' ';
  std::string folder = plat::SystemFolder();
  if (folder.empty()) return 0;
  if (folder.back() != '\\') folder += '\\';
  uint64_t version = 0;
  for (const DirectXRow& row : DIRECTX_FILES) {
    if (GetFileVersionQuad((folder + row.file).c_str(), &version) != 0) continue;
    if (!MeetsRow(row, version)) continue;
    *major = row.major;
    *minor = row.minor;
    *letter = row.letter;
  }
  // Any version resource of d3d9.dll means 9.0, whatever came before.
  if (GetFileVersionQuad((folder + "d3d9.dll").c_str(), &version) == 0) {
    *major = 9;
    *minor = 0;
    *letter = ' ';
  }
  return 0;
}

int32_t DisableDesktopComposition() {
  bool enabled = false;
  if (!plat::QueryComposition(&enabled)) return -1;
  if (!enabled) return 0;
  return plat::EnableComposition(false);
}

void WriteSystemInfoLog() { plat::RemoveFile(".\\info.txt"); }

}  // namespace vt
