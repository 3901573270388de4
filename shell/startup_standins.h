// TEMPORARY: the operations that start-up and the entry call in parts of the
// engine that are not built yet. Each succeeds without effect (or does the
// least that start-up needs); each goes when its own part lands.
#pragma once
#include <cstdint>

#include "common/window_record.h"
#include "shell/main_loop.h"
#include "shell/shutdown.h"

namespace vt {

// What the stand-ins of steps that can fail return (tests set them).
extern int32_t g_standInInitDirect3DResult;
extern int32_t g_standInStartWorkerThreadsResult;
void ResetStartUpStandIns();

// Appended block and screensaver mode.
extern uint8_t g_screensaverMode;
int32_t DetectAppendedData();
int32_t HandleScreenSaverArguments();

// Windows, screen modes, menus, cursor, input.
void ResetWindowRecord(WindowRecord* record, const char* caption);
// Makes the record's window (hidden): 0, or -1 when it could not be made.
int32_t CreateEngineWindow(WindowRecord* record, int32_t showCommand, const char* className, const char* title);
void DisableInputMethod(WindowRecord* record);
int32_t ShowCursor(bool show);
void CreateMenuHostWindow();
int32_t SetScreenMode(int32_t mode);
uint8_t InitJoysticks();
void InstallKeyStateCallbacks();

// Layers, text, rendering, motion plug-in.
int32_t StartWorkerThreads();
void CreateMessageState();
void BuildFontCatalogue();
int32_t InitDirect3D();
// 1 when the motion plug-in is available after the call.
int32_t LoadEmoteLibraries();

}  // namespace vt
