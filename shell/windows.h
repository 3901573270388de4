// The engine's windows: their records made and reset, the windows created
// on the platform layer and their window procedure. Not built yet:
// shell/windows_standin.cpp makes the main window hidden, notes what the
// frames' input needs of the input messages, and handles what ending the
// program needs: WM_CLOSE destroys the window, and unless its close mode is
// CLOSE_WINDOW_ONLY the main loop ends with WM_QUIT.
#pragma once
#include <cstdint>

#include "common/window_record.h"
#include "platform/messages.h"

namespace vt {

// Returns a record to its defaults before its window is made, with the
// caption.
void ResetWindowRecord(WindowRecord* record, const char* caption);
// Makes the record's window (hidden): 0, or -1 when it could not be made.
int32_t CreateEngineWindow(WindowRecord* record, int32_t showCommand, const char* className, const char* title);
// The window procedure of the engine's windows.
int64_t EngineWindowProc(plat::WindowHandle window, uint32_t id, uint64_t wParam, int64_t lParam);

}  // namespace vt
