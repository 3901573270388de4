#include "shell/shutdown.h"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/engine_lock.h"
#include "common/globals.h"
#include "common/program_paths.h"
#include "common/render_flags.h"
#include "common/screen_state.h"
#include "desktop/cursor.h"
#include "desktop/menus.h"
#include "desktop/screen_modes.h"
#include "media/emote_bridge.h"
#include "media/flash_host.h"
#include "media/movie.h"
#include "media/sound_thread.h"
#include "pixels/worker_pool.h"
#include "platform/core/clock.h"
#include "platform/core/console.h"
#include "platform/desktop/messages.h"
#include "platform/system/process.h"
#include "render/gpu_device.h"
#include "save/memory_slots.h"
#include "shell/main_loop.h"
#include "shell/settings_files.h"
#include "shell/startup.h"
#include "text/glyphs.h"

namespace vt {

uint32_t g_shutdownWaitLimitMs = SHUTDOWN_WAIT_LIMIT_MS;

namespace {

uint8_t g_shutDownDone = 0;

// Polls a thread's state byte under the lock every millisecond until done()
// says it has finished, servicing the calls it hands to this thread
// meanwhile. Gives up after g_shutdownWaitLimitMs of real time, false then:
// the thread's work takes real time however the headless virtual clock
// moves, so the limit is not on that clock.
template <typename Done>
bool WaitForThread(const std::atomic<uint8_t>& state, Done done) {
  const uint64_t start = plat::MonotonicMs();
  while (true) {
    {
      std::lock_guard<std::recursive_mutex> lock(g_criticalSection);
      if (done(state.load())) return true;
    }
    if (plat::MonotonicMs() - start >= g_shutdownWaitLimitMs) return false;
    plat::ServiceMainThreadCalls();
    plat::SleepMs(1);
    std::this_thread::yield();  // a headless sleep does not block
  }
}

}  // namespace

void ShutDownEngine() {
  if (g_shutDownDone) return;
  g_shutDownDone = 1;

  g_quitRequested.store(1);

  // The script thread first: it may be waiting for an answer of the sound
  // thread, which keeps answering until it sees the quit flag itself. The
  // sound thread never waits for the script thread.
  if (g_scriptThreadState.load() != SCRIPT_THREAD_NOT_STARTED) {
    const bool finished = WaitForThread(g_scriptThreadState, [](uint8_t s) { return s == SCRIPT_THREAD_FINISHED; });
    if (!finished) plat::WriteErrorLine("vantir: the script thread did not end; shutting down without it.");
    FinishScriptThread(finished);
  }
  // No thread of ours waits on this one from here on.
  plat::StopMainThreadCalls();
  if (g_soundThreadState.load() != SOUND_THREAD_NOT_STARTED) {
    const bool finished = WaitForThread(g_soundThreadState, [](uint8_t s) { return s != SOUND_THREAD_RUNNING; });
    if (!finished) plat::WriteErrorLine("vantir: the sound thread did not end; shutting down without it.");
    FinishSoundThread(finished);
  }

  g_quitRequested.store(1);

  StopWorkerThreads();
  if (MotionPluginAvailable()) {
    FreeEmoteLayerState();
    ReleaseEmotePlayers();
    ReleaseEmoteDriver();
  }
  if (g_gpuCompose || g_gpuPresent) {
    ReleaseRenderTargets();
    ReleaseDirect3D();
  }
  ReleaseMovieGraph();
  CloseMciMovie();
  DestroyMenuTables();
  if (g_fullScreen) {
    EnterWindowedMode();
    g_fullScreen = 0;
    g_maximized = 0;
  }
  ShowCursor(true);
  EndTimerPeriod();
  ReleaseTextSurfaces();
  FreeSaveBuffer(-1);
  ReleaseFlashControl();
  DestroyFlashWindow();
  if (MotionPluginAvailable()) UnloadEmoteLibraries();
}

void EndTimerPeriod() {
  // Only a period that start-up began is ended.
  if (g_timerPeriod == 0) return;
  plat::TimeEndPeriod(g_timerPeriod);
  g_timerPeriod = 0;
}

void LaunchProcess(const char* programPath) {
  // The path goes to the new process as one argument, never through a
  // command line that would split it at spaces.
  std::string program = programPath != nullptr ? programPath : "";
  std::vector<std::string> arguments;
  if (!g_gameFolderOption.empty()) {
    // The game runs from a folder named with --game: start this executable
    // again on the same folder.
    std::string executable;
    if (plat::DriveFormOfHostPath(plat::ExecutableHostPath(), &executable)) program = executable;
    arguments = {"--game", g_programFolder};
  }
  if (program.empty() || !plat::LaunchProgram(program, arguments, false, nullptr))
    plat::WriteErrorLine("vantir: the program could not be started again.");
}

void ResetShutdown() {
  g_shutDownDone = 0;
  g_shutdownWaitLimitMs = SHUTDOWN_WAIT_LIMIT_MS;
}

}  // namespace vt
