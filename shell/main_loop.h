// The main loop, the frames and their pacing, and the optional script thread
// that runs the frames while the main thread only pumps messages.
#pragma once
#include <atomic>
#include <cstdint>

#include "common/frame_state.h"

namespace vt {

// The pacer's record (FramePacer, g_framePacer, SetFrameRate,
// ResetFrameReference) and the script thread's state are in
// common/frame_state.h.

// Sleeps the rest of the frame period; 1 when the next frame is to skip its
// composition and presentation.
uint8_t PaceFrame();

// Ends the program: sets the quit flag and the sticky end request
// (RequestProgramEnd, common/globals.h), sets the main window's close mode
// to quit and posts WM_CLOSE to it (once: later calls only set the flags).
// Any thread.
void RequestQuit();

// One frame; non-zero when the program is to end.
uint8_t RunFrame();
// Takes the keyboard and the cursors of the windows (main thread).
void SnapshotInput();
// Snapshots taken so far (main thread), and the serial (1, 2, ...) of the
// one the frames took last (any thread): a frame has seen everything that
// happened before snapshot n once InputSnapshotApplied() >= n.
uint64_t InputSnapshotsTaken();
uint64_t InputSnapshotApplied();
// Pumps messages and runs frames until WM_QUIT; returns its wParam. Finding
// the quit flag set before a frame of its own, it requests the quit itself,
// so that the loop always ends.
int64_t RunMainLoop();

// Threaded-frame mode (its state, g_scriptThreadState, is in
// common/frame_state.h). Starts the script thread when the project asks for
// frames on their own thread.
void StartScriptThread();
void ScriptThreadMain();
void RunFramesUntilQuit();

// Joins the script thread when it has finished, else lets it go; false
// then. For the shutdown.
bool FinishScriptThread(bool finished);

// Has the frames start reading the font set-up on a thread of its own
// (plat::StartLoadingFontSetup) once the first frame is out. The program's
// entry asks for it; a look-up before then reads the set-up itself.
void LoadFontSetupAfterFirstFrame();

// The pacer, the frame state and the script thread to their start-up values
// (joins a script thread that is still running once it has ended).
void ResetMainLoop();

}  // namespace vt
