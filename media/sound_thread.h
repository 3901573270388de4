// The sound thread and its request queue. All sound output runs on one
// thread that owns the sound device and every channel's playback; the
// script side sends requests through a ring of SOUND_QUEUE_SLOTS slots
// guarded by g_criticalSection. Every tick the thread pauses or resumes all
// channels as the engine's pause and the main window's activity require,
// drains the queue (one handler per request, media/sound_requests.h),
// steps fades, play positions and refills (media/sound_stream.h) and ends
// after the tick in which it saw the quit flag.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "data/project_config.h"
#include "media/sound_channel.h"
#include "platform/media/audio.h"
#include "script/object_tree.h"

namespace vt {

// SoundCommandCode: what a request asks; the handler of each code is in
// media/sound_requests.h.
enum SoundCommandCode : uint8_t {
  SOUND_LOAD = 1,             // name: the file; the producer waits
  SOUND_START = 2,            // fade-in ms; the producer waits
  SOUND_PAUSE = 3,            // 1 pause, 0 resume; the producer waits
  SOUND_FADE_OUT_STOP = 4,    // fade-out ms
  SOUND_SET_VOLUME = 5,       // level 0..256
  SOUND_SET_FADE_TARGET = 6,  // level 0..256
  SOUND_SET_LOOP_COUNT = 7,   // passes, 0 endless
  SOUND_SET_LOOP_END = 8,     // ms
  SOUND_SET_START = 9,        // ms
  SOUND_SET_LOOP_START = 10,  // ms
  SOUND_SET_PAN = 11,         // 0..512
  SOUND_SET_FREQUENCY = 12,   // 0..512
  SOUND_EXISTS = 13,          // never queued
  SOUND_RELEASE = 14,         // the producer waits until the channel is idle
};
inline constexpr int SOUND_COMMAND_CODES = 15;  // handler entries 1..14

inline constexpr int32_t SOUND_QUEUE_SLOTS = 1024;
inline constexpr size_t SOUND_NAME_SIZE = 256;  // a name of 255 bytes and its NUL

using SoundRequestHandler = int32_t (*)(int32_t slot);

struct SoundCommandQueue {
  ObjectNode* nodes[SOUND_QUEUE_SLOTS];  // null: the slot does nothing
  uint8_t codes[SOUND_QUEUE_SLOTS];
  char names[SOUND_QUEUE_SLOTS][SOUND_NAME_SIZE];
  int32_t params[SOUND_QUEUE_SLOTS];
  // 1 once the sound thread has handled the slot; read without the lock.
  std::atomic<int32_t> done[SOUND_QUEUE_SLOTS];
  int32_t readIndex;
  int32_t writeIndex;
  SoundRequestHandler handlers[SOUND_COMMAND_CODES];
};
// Made once by CreateSoundCommandQueue and kept for the whole run.
extern SoundCommandQueue* g_soundQueue;

// The thread's state: not started, its service loop running, finished (or
// given up by the start-up watchdog).
inline constexpr uint8_t SOUND_THREAD_NOT_STARTED = 0xFF;
inline constexpr uint8_t SOUND_THREAD_RUNNING = 0;
inline constexpr uint8_t SOUND_THREAD_FINISHED = 1;
extern std::atomic<uint8_t> g_soundThreadState;
// Set by the thread once it has tried to set up the device (guarded by
// g_criticalSection).
extern uint8_t g_soundInitDone;
// The sound device; null while sound is off or its creation failed.
extern plat::AudioDevice* g_directSound;
// 1 while the service loop holds every channel paused for the engine's
// pause or an inactive window (guarded by g_criticalSection).
extern uint8_t g_soundsPausedByFocus;

// The project's sound byte: 0 no sound; 1 and 2 sound on, differing only in
// one failure message. The sound thread sets it to 1 after a successful
// set-up and to 0 after a failed one.
inline uint8_t SoundMode() { return g_projectConfig.soundEnabled; }
inline void SetSoundMode(uint8_t mode) { g_projectConfig.soundEnabled = mode; }

// How long start-up waits for a device set-up that does not report.
inline constexpr uint32_t SOUND_WATCHDOG_MS = 30000;
// The tick's sleep while requests are pending, and otherwise.
inline constexpr uint32_t SOUND_BUSY_TICK_MS = 3;
inline constexpr uint32_t SOUND_IDLE_TICK_MS = 20;

// Start-up (after the object tree's roots exist): makes the queue, starts
// the thread and waits until its loop runs, then makes "ROOT" while sound
// is on. 0, or -1 (start-up ends): the watchdog gave up, or "ROOT" failed.
int32_t StartSoundSystem();
void CreateSoundCommandQueue();
// Starts SoundThreadMain; false (after its message) when the thread could
// not be made.
bool StartSoundThread();
void SoundThreadMain();
// Creates the device and sets its cooperative level: 0, the device's
// result, or -1 when the level was refused.
int32_t InitDirectSound();
void RunSoundServiceLoop();
// One tick from the pause decision to the quit test; true when the quit
// flag was seen. Everything runs inside the lock but the slow part of the
// Ogg loads and starts it drains (media/sound_requests.h), each finished
// inside it before the next request, and the decoding of the due Ogg halves
// (done ahead by the decode worker, or here when it has not begun one),
// whose results are then handed over inside it one by one. The requests it
// drains are those queued when it took the lock.
// The service loop sleeps between ticks; tests call it directly.
bool RunSoundTick();
// Told each time the tick has taken the lock (true) and is about to let it
// go (false), for the benchmark of the tick's hold; it changes nothing.
extern void (*g_soundTickLockObserver)(bool held);
int32_t DrainSoundCommands();

// What the tick does about the engine's pause (P), the main window's
// activity (A) and its own pause (L).
enum class SoundPauseAction : uint8_t { NONE, PAUSE_ALL, RESUME_ALL };
SoundPauseAction DecideSoundPause(uint8_t runWhileInactive, uint8_t enginePaused, uint8_t windowActive,
                                  uint8_t pausedByFocus);

// Queues a request (name: the file of a LOAD, else null): the slot, or -1
// when it was not queued (no queue, or the ring is full: error 110200, flag
// 0, and the pending requests stay).
int32_t PushSoundCommand(ObjectNode* node, uint8_t code, int32_t param, const char* name = nullptr);
// Waits (1 ms polls outside the lock) until the slot was handled, or the
// sound thread is not running, or quit is set. Nothing for slot -1.
void WaitForSoundRequest(int32_t slot);
// The same until the channel's state is CHANNEL_IDLE.
void WaitForChannelIdle(const SoundChannel* channel, int32_t slot);
// True when the slot was handled (to be read inside the lock).
bool SoundRequestHandled(int32_t slot);

// The built-in channel "ROOT": 0, or -1 when its node or channel failed.
int32_t CreateRootSoundChannel();
void ReleaseAllSoundChannels();
void ReleaseSoundSubtree(ObjectNode* first);
void ReleaseDirectSound();

// For the shutdown: joins the thread once it has finished, else lets it
// go. False when it had not finished.
bool FinishSoundThread(bool finished);

// Test hook: the next thread start fails.
extern bool g_failSoundThreadStart;

// Stops a running sound thread (quit flag set meanwhile and restored),
// releases the device and returns the sound state to before start-up.
void ResetSoundThread();

}  // namespace vt
