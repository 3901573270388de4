// The sound thread: started at start-up with its device, it serves the
// sound command queue and streams the playing channels until the quit flag
// is set. Not built yet: media/sound_thread_standin.cpp starts no thread.
#pragma once
#include <atomic>
#include <cstdint>

namespace vt {

// The sound thread's state: 0xFF before it starts, 0 while it runs, then
// non-zero once it has finished (the shutdown waits for that).
extern std::atomic<uint8_t> g_soundThreadState;

// Starts the sound thread and waits for its set-up: 0, or non-zero when the
// start-up is to end.
int32_t StartSoundSystem();

// Stand-in hook: what StartSoundSystem returns (tests set it).
extern int32_t g_standInStartSoundSystemResult;

void ResetSoundThread();

}  // namespace vt
