#include "media/flash_host.h"

#include <string>

#include "common/message_box.h"
#include "common/screen_state.h"
#include "common/sjis.h"
#include "common/window_record.h"
#include "platform/core/record.h"

namespace vt {

FlashHostState g_flashHost;

namespace {

int32_t Scaled(int32_t value, int32_t drawn, int32_t logical) {
  return logical != 0 ? static_cast<int32_t>(static_cast<int64_t>(value) * drawn / logical) : value;
}

}  // namespace

std::string NormaliseFlashName(const char* text) {
  std::string name(text != nullptr ? text : "");
  if (name.size() >= FLASH_NAME_SIZE) name.resize(FLASH_NAME_SIZE - 1);
  name.push_back('\0');
  LowerCaseAscii(name.data());
  ReplaceByteSjis(name.data(), '/', '\\');
  name.pop_back();
  return name;
}

plat::HostRect CreateFlashWindow() {
  const FlashHostState& f = g_flashHost;
  return plat::CreateHostRect(MainWindow().handle, g_drawnOffsetX + f.flashX, g_drawnOffsetY + f.flashY,
                              Scaled(f.flashWidth, g_drawnWidth, MainWindow().logicalWidth),
                              Scaled(f.flashHeight, g_drawnHeight, MainWindow().logicalHeight));
}

int32_t CreateFlashControl(plat::HostRect window, const char* path) {
  plat::Record("CreateFlashControl", std::to_string(window) + " " + (path != nullptr ? path : ""));
  // The control library is looked for once per run; it is never there.
  if (g_flashHost.atlInitialised == 0) {
    g_flashHost.atlInitialised = 1;
    ShowMessageBox(nullptr, "%s", FLASH_NO_ATL_TEXT);
  }
  return 0;
}

void ReleaseFlashControl() {
  plat::Record("ReleaseFlashControl", "");
  if (g_flashHost.flashInstances > 0) --g_flashHost.flashInstances;
}

void DestroyFlashWindow() {
  plat::Record("DestroyFlashWindow", "");
  plat::DestroyHostRect(g_flashHost.flashWindow);
  g_flashHost.flashWindow = 0;
}

int32_t IsFlashPlaying() { return 0; }
int32_t GetFlashCurrentFrame() { return 0; }
int32_t GetFlashRootVariable(const char*) { return 0; }

void FitFlashWindow() {
  const FlashHostState& f = g_flashHost;
  if (f.flashWindow == 0) return;
  const int32_t lw = MainWindow().logicalWidth;
  const int32_t lh = MainWindow().logicalHeight;
  const double sx = lw != 0 ? static_cast<double>(g_clientWidth) / lw : 1.0;
  const double sy = lh != 0 ? static_cast<double>(g_clientHeight) / lh : 1.0;
  const double ox = (g_clientWidth - g_drawnWidth) / 2;
  const double oy = (g_clientHeight - g_drawnHeight) / 2;
  plat::MoveHostRect(f.flashWindow, static_cast<int32_t>(f.flashX * sx + ox), static_cast<int32_t>(f.flashY * sy + oy),
                     Scaled(f.flashWidth, g_drawnWidth, lw), Scaled(f.flashHeight, g_drawnHeight, lh));
}

void ResetFlashHost() {
  FlashHostState& f = g_flashHost;
  f.flashWindow = 0;  // the rectangles go with the platform's reset
  f.flashFileName[0] = '\0';
  f.flashPlaying = 0;
  f.flashTotalFrames = f.flashUserValue = 0;
  f.flashX = f.flashY = f.flashWidth = f.flashHeight = 0;
  f.flashInstances = 0;
  f.atlInitialised = 0;
}

}  // namespace vt
