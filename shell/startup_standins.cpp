// TEMPORARY: see startup_standins.h.
#include "shell/startup_standins.h"

#include "common/globals.h"
#include "platform/windows.h"
#include "shell/window_proc_standin.h"

namespace vt {

uint8_t g_screensaverMode = 0;
int32_t g_standInInitDirect3DResult = 0;
int32_t g_standInStartWorkerThreadsResult = 0;

// Puts both test-set results back to 0 and the screensaver mode off.
void ResetStartUpStandIns() {
  g_screensaverMode = 0;
  g_standInInitDirect3DResult = 0;
  g_standInStartWorkerThreadsResult = 0;
}

int32_t DetectAppendedData() { return 0; }

int32_t HandleScreenSaverArguments() { return 0; }

// Clears the shown layer and sets the close mode to CLOSE_CONFIRM.
void ResetWindowRecord(WindowRecord* record, const char*) {
  record->shownLayer = nullptr;
  record->closeMode = CLOSE_CONFIRM;
}

// Creates the window hidden, with the record's logical size as the client size, and stores the
// handle in the record. The engine window procedure is attached only to a nonzero handle.
int32_t CreateEngineWindow(WindowRecord* record, int32_t, const char* className, const char* title) {
  plat::WindowCreateParams params;
  params.className = className;
  params.title = title;
  params.clientWidth = record->logicalWidth;
  params.clientHeight = record->logicalHeight;
  params.visible = false;
  record->handle = plat::CreateWindow(params);
  if (record->handle != 0) plat::SetWindowProc(record->handle, EngineWindowProc);
  return record->handle != 0 ? 0 : -1;
}

void DisableInputMethod(WindowRecord*) {}

int32_t ShowCursor(bool show) { return show ? 0 : -1; }

void CreateMenuHostWindow() {}

int32_t SetScreenMode(int32_t) { return 0; }

uint8_t InitJoysticks() { return 0; }

void InstallKeyStateCallbacks() {}

// Returns whatever a test set, so a nonzero value makes StartUp end with -1 at this step.
int32_t StartWorkerThreads() { return g_standInStartWorkerThreadsResult; }

void CreateMessageState() {}

void BuildFontCatalogue() {}

// Returns the test-set value. StartUp treats 1 as a fallback to CPU drawing and -1 as a fatal end.
int32_t InitDirect3D() { return g_standInInitDirect3DResult; }

int32_t LoadEmoteLibraries() { return 0; }

}  // namespace vt
