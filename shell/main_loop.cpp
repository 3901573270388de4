#include "shell/main_loop.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include "common/engine_lock.h"
#include "common/frame_state.h"
#include "common/globals.h"
#include "common/input_state.h"
#include "common/screen_state.h"
#include "common/window_record.h"
#include "data/project_config.h"
#include "desktop/input.h"
#include "desktop/menus.h"
#include "desktop/screen_modes.h"
#include "layers/compositor.h"
#include "media/emote_bridge.h"
#include "media/movie.h"
#include "platform/core/clock.h"
#include "platform/core/threads.h"
#include "platform/desktop/messages.h"
#include "platform/desktop/windows.h"
#include "platform/input/input.h"
#include "platform/text/fonts.h"
#include "render/presentation.h"
#include "script/object_tree.h"
#include "script/script_runtime.h"
#include "shell/input_script.h"

namespace vt {

namespace {

constexpr int32_t SW_SHOW = 5;
constexpr uint32_t PERIOD_SCALE = 65536000;  // 1000 ms in 16.16
constexpr uint32_t LATE_LIMIT_MS = 250;      // lateness beyond this is forgotten
constexpr float LONG_GAP_ELAPSED_MS = 16.666f;

// Set by the program's entry, cleared once the set-up thread is started.
bool g_fontSetupAfterFirstFrame = false;

plat::Thread* g_scriptThread = nullptr;
// Set once RequestQuit has asked the main window to close: the message that
// ends the main loop is on its way.
std::atomic<uint8_t> g_closeRequested{0};

// What the main thread reads of the input for the frames: taken by
// SnapshotInput on the main thread, handed to the frame at its start, so
// that the thread that runs the frames never reads while it is written.
struct InputSnapshot {
  bool taken;
  uint64_t serial;  // 1 for the first snapshot, then counting
  int32_t activeWindow;
  uint8_t keys[256];
  int32_t cursorX[WINDOW_COUNT];
  int32_t cursorY[WINDOW_COUNT];
  uint8_t outside[WINDOW_COUNT];
  uint8_t farOutside[WINDOW_COUNT];
};
std::mutex g_snapshotMutex;
InputSnapshot g_snapshot;
uint64_t g_snapshotsTaken = 0;               // main thread
std::atomic<uint64_t> g_snapshotApplied{0};  // the serial the frames took last

bool QuitSet() { return g_quitRequested.load(std::memory_order_relaxed) != 0; }

// Hands the last snapshot to the frame: the key bytes, the active window
// and the cursors.
void ApplyInputSnapshot() {
  std::lock_guard<std::mutex> lock(g_snapshotMutex);
  if (!g_snapshot.taken) return;
  g_snapshotApplied.store(g_snapshot.serial);
  g_activeWindow = g_snapshot.activeWindow;
  if (g_snapshot.activeWindow < 0) {
    std::memset(g_keyStateTable.down, 0, sizeof g_keyStateTable.down);
    return;
  }
  std::memcpy(g_keyStateTable.down, g_snapshot.keys, sizeof g_snapshot.keys);
  for (int i = 0; i < WINDOW_COUNT; ++i) {
    g_windows[i].cursorX = g_snapshot.cursorX[i];
    g_windows[i].cursorY = g_snapshot.cursorY[i];
    g_windows[i].cursorOutside = g_snapshot.outside[i];
    g_windows[i].cursorFarOutside = g_snapshot.farOutside[i];
  }
}

// The frame is composed and presented unless the pacer decided to skip it
// or a movie occupies the window.
bool FrameComposed() { return !g_skipThisFrame && !MovieOccupiesWindow(); }

ObjectNode* ScreenLayer() { return g_layerRoot != nullptr ? g_layerRoot->firstChild : nullptr; }

}  // namespace

uint8_t PaceFrame() {
  FramePacer& p = g_framePacer;
  int32_t rate = p.framesPerSecond;
  if (rate < MIN_FRAME_RATE) rate = MIN_FRAME_RATE;  // a rate stored directly
  if (rate > MAX_FRAME_RATE) rate = MAX_FRAME_RATE;
  const uint32_t period = PERIOD_SCALE / static_cast<uint32_t>(rate);
  const uint32_t now = plat::TimeGetTime();
  p.frameTimeMs = now;
  const uint32_t acc = (p.periodFixedMs & 0xFFFFu) + period;
  p.periodFixedMs = acc;
  const uint32_t periodMs = acc >> 16;
  const uint32_t elapsed = now - p.referenceMs;

  if (MotionPluginAvailable()) {
    // Each player advances by the time measured in the frame before.
    for (int i = 0; i < EMOTE_PLAYER_SLOTS; ++i) {
      if (EmotePlayerTable[i] != nullptr && g_emoteElapsed[i] != 0.0f) {
        AdvanceEmotePlayer(EmotePlayerTable[i], g_emoteElapsed[i]);
        g_emoteElapsed[i] = 0.0f;
      }
    }
    for (int i = 0; i < EMOTE_PLAYER_SLOTS; ++i) {
      if (EmotePlayerTable[i] != nullptr)
        g_emoteElapsed[i] = elapsed > 10000 ? LONG_GAP_ELAPSED_MS : static_cast<float>(elapsed);
    }
  }

  if (elapsed < periodMs) {
    plat::SleepMs(periodMs - elapsed);
    p.referenceMs += periodMs;
    p.frameTimeMs = plat::TimeGetTime();
    return 0;
  }
  uint32_t late = elapsed - periodMs;
  if (late >= LATE_LIMIT_MS) late = 0;
  const uint8_t skip = (late >= 3 * periodMs && (p.frameSkipping & 1) != 0) ? 1 : 0;
  // The next period is measured from now plus the lateness.
  p.referenceMs = now + late;
  p.frameTimeMs = now + late;
  return skip;
}

void RequestQuit() {
  RequestProgramEnd();
  // One close is enough: a second WM_CLOSE would meet a destroyed window.
  if (g_closeRequested.exchange(1) != 0) return;
  // The close mode and the message belong to the window's thread.
  plat::RunOnMainThread([] {
    WindowRecord& main = MainWindow();
    main.closeMode = CLOSE_QUIT;
    if (main.handle != 0 && plat::IsWindow(main.handle)) {
      plat::PostMessage(main.handle, plat::WM_CLOSE, 0, 0);
    } else {
      // Without a main window nothing would post WM_QUIT: end the loop here.
      plat::PostQuitMessage(0);
    }
  });
}

void SnapshotInput() {
  InputSnapshot s{};
  s.taken = true;
  s.serial = ++g_snapshotsTaken;
  s.activeWindow = -1;
  for (int i = 0; i < WINDOW_COUNT; ++i) {
    if (g_windows[i].active) {
      s.activeWindow = i;
      break;
    }
  }
  // The pads are read here, on the main thread, for the frames.
  if (g_joystickAvailable && g_joystickPolling.load(std::memory_order_relaxed)) plat::UpdateJoysticks();
  if (s.activeWindow < 0) {
    plat::ClearKeyboardState();
  } else {
    plat::GetKeyboardState(s.keys);
    int32_t screenX = 0;
    int32_t screenY = 0;
    plat::GetCursorPos(&screenX, &screenY);
    const WindowRecord& main = MainWindow();
    const int32_t mx =
        g_drawnWidth != 0
            ? static_cast<int32_t>(static_cast<int64_t>(g_drawnOffsetX) * main.logicalWidth / g_drawnWidth)
            : 0;
    const int32_t my =
        g_drawnHeight != 0
            ? static_cast<int32_t>(static_cast<int64_t>(g_drawnOffsetY) * main.logicalHeight / g_drawnHeight)
            : 0;
    for (int i = 0; i < WINDOW_COUNT; ++i) {
      const WindowRecord& w = g_windows[i];
      if (w.handle == 0) {
        s.outside[i] = s.farOutside[i] = 1;
        continue;
      }
      int32_t x = screenX;
      int32_t y = screenY;
      plat::ScreenToClient(w.handle, &x, &y);
      if (i == 0) {
        x -= g_drawnOffsetX;
        y -= g_drawnOffsetY;
        if (g_drawnWidth != 0) x = static_cast<int32_t>(static_cast<int64_t>(x) * w.logicalWidth / g_drawnWidth);
        if (g_drawnHeight != 0) y = static_cast<int32_t>(static_cast<int64_t>(y) * w.logicalHeight / g_drawnHeight);
      }
      s.cursorX[i] = x;
      s.cursorY[i] = y;
      s.outside[i] = (x < 0 || y < 0 || x >= w.logicalWidth || y >= w.logicalHeight) ? 1 : 0;
      s.farOutside[i] =
          (s.outside[i] && (x < -mx || y < -my || x >= w.logicalWidth + mx || y >= w.logicalHeight + my)) ? 1 : 0;
    }
  }
  std::lock_guard<std::mutex> lock(g_snapshotMutex);
  g_snapshot = s;
}

uint64_t InputSnapshotsTaken() { return g_snapshotsTaken; }

uint64_t InputSnapshotApplied() { return g_snapshotApplied.load(); }

uint8_t RunFrame() {
  ++g_frameCounter;
  if (g_framesSuspended.load(std::memory_order_relaxed)) return 0;
  if (QuitSet()) return 1;

  if (const uint8_t n = g_desktopRedrawCountdown.load(std::memory_order_relaxed); n != 0) {
    g_desktopRedrawCountdown.store(static_cast<uint8_t>(n - 1), std::memory_order_relaxed);
    plat::RunOnMainThread([] { plat::RedrawDesktop(); });
  }

  ApplyInputSnapshot();
  PollInput();

  do {
    g_rerunRequested = 0;
    ++g_passStamp;
    if (RunTasks(g_taskRoot) != 0) g_quitRequested.store(1, std::memory_order_relaxed);
    if (QuitSet()) return 1;
  } while (g_rerunRequested);
  FreeEndedTasks();

  CommitLayerChanges(ScreenLayer());

  if (FrameComposed()) {
    for (WindowRecord& w : g_windows) {
      if (ComposeWindow(&w) != 0) return 1;
    }
  }

  if (!g_firstFrameShown) {
    g_firstFrameShown = 1;
    if (MainWindow().visible == 1) {
      // The main thread clears the handle when the window is destroyed.
      const plat::WindowHandle handle =
          std::atomic_ref<plat::WindowHandle>(MainWindow().handle).load(std::memory_order_acquire);
      plat::RunOnMainThread([handle] { plat::ShowWindow(handle, SW_SHOW); });
    }
  }

  g_skipNextFrame = PaceFrame();

  if (MotionPluginAvailable() && AreMotionsAnimating() != 0) MarkSceneChanged();
  UpdateFullScreenMenuBar();

  if (FrameComposed()) {
    for (WindowRecord& w : g_windows) {
      if (PresentWindow(&w) != 0) return 1;
    }
    ResetDirtyRects(ScreenLayer());
  }
  // Read beside the start, the font set-up made the start slower, not
  // faster, wherever it was measured on more than one processor; so it waits
  // for the first frame, which in most games shows no text.
  if (g_fontSetupAfterFirstFrame) {
    g_fontSetupAfterFirstFrame = false;
    plat::StartLoadingFontSetup();
  }

  if (const uint8_t table = g_popupRequest; table != 0) {
    int64_t chosen = 0;
    const int32_t x = g_popupX;
    const int32_t y = g_popupY;
    plat::RunOnMainThread([&] { chosen = TrackPopupMenuOfTable(table, x, y); });
    g_popupRequest = 0;
    plat::PostMessage(MainWindow().handle, plat::WM_COMMAND, static_cast<uint64_t>(chosen), 0);
  }

  g_skipThisFrame = g_skipNextFrame;
  return g_quitRequested.load(std::memory_order_relaxed);
}

int64_t RunMainLoop() {
  plat::MarkMainThread();
  const bool threaded = g_scriptThreadState.load() != SCRIPT_THREAD_NOT_STARTED;
  int64_t lastWParam = 0;
  while (true) {
    PostScriptedInput(g_frameCounter.load(std::memory_order_relaxed) + 1);
    plat::Message m;
    while (plat::PeekMessage(&m, false)) {
      if (!plat::GetMessage(&m)) {
        g_running.store(0);
        lastWParam = static_cast<int64_t>(m.wParam);
        break;
      }
      plat::TranslateMessage(m);
      plat::DispatchMessage(m);
    }
    if (!g_running.load()) break;
    if (QuitSet()) {
      // The quit flag stops the frames, but only the main window's end ends
      // this loop. A flag that no frame turned into that end (a report during
      // start-up, or from another thread between frames) ends the program as
      // a frame that starts with it set does; otherwise nothing would ever
      // send the message this loop waits for. The script thread's frames do
      // this themselves.
      if (!threaded && g_closeRequested.load() == 0) RequestQuit();
      plat::SleepMs(1);
      continue;
    }
    SnapshotInput();
    if (threaded) {
      plat::SleepMs(1);
    } else if (RunFrame() != 0) {
      RequestQuit();
    }
  }
  return lastWParam;
}

void RunFramesUntilQuit() {
  while (RunFrame() == 0) {
    // While the close confirmation is up the frames only count; do not spin.
    if (g_framesSuspended.load(std::memory_order_relaxed)) plat::SleepMs(1);
  }
  RequestQuit();
}

void ScriptThreadMain() {
  {
    std::lock_guard<std::recursive_mutex> lock(g_criticalSection);
    g_scriptThreadState.store(SCRIPT_THREAD_RUNNING);
  }
  RunFramesUntilQuit();
  std::lock_guard<std::recursive_mutex> lock(g_criticalSection);
  g_scriptThreadState.store(SCRIPT_THREAD_FINISHED);
}

void StartScriptThread() {
  if (!g_projectConfig.framesOnOwnThread) return;
  // Window work of the frames is handed to this thread, which pumps.
  plat::MarkMainThread();
  // Marked running before the thread exists, so that a shutdown that comes
  // first still waits for it.
  g_scriptThreadState.store(SCRIPT_THREAD_RUNNING);
  g_scriptThread = plat::StartThread([](void*) { ScriptThreadMain(); }, nullptr);
  // A thread that cannot start leaves the frames to the main loop.
  if (g_scriptThread == nullptr) g_scriptThreadState.store(SCRIPT_THREAD_NOT_STARTED);
}

bool FinishScriptThread(bool finished) {
  if (g_scriptThread == nullptr) return true;
  plat::Thread* thread = std::exchange(g_scriptThread, nullptr);
  if (finished) {
    plat::JoinThread(thread);
    return true;
  }
  plat::DetachThread(thread);
  return false;
}

void LoadFontSetupAfterFirstFrame() { g_fontSetupAfterFirstFrame = true; }

void ResetMainLoop() {
  if (g_scriptThread != nullptr) {
    g_quitRequested.store(1);
    plat::StopMainThreadCalls();
    plat::JoinThread(std::exchange(g_scriptThread, nullptr));
  }
  {
    std::lock_guard<std::mutex> lock(g_snapshotMutex);
    g_snapshot = InputSnapshot{};
  }
  g_snapshotsTaken = 0;
  g_snapshotApplied.store(0);
  g_endRequested.store(0);
  g_closeRequested.store(0);
  g_running.store(1);
  g_fontSetupAfterFirstFrame = false;
  ResetFrameState();
}

}  // namespace vt
