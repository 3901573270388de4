// The state of the frame loop: the pacing of the frames, counters, the
// pacer's skip decisions, the pending pop-up menu, the motion players'
// elapsed times and the state of the script thread that runs the frames in
// threaded-frame mode. The loop and the thread are shell/main_loop.
#pragma once
#include <atomic>
#include <cstdint>

namespace vt {

// The pacing of the frames. Written and read by the thread that runs the
// frames (main thread, or the script thread in threaded-frame mode).
struct FramePacer {
  int32_t framesPerSecond;  // 60 unless a script sets another rate
  int32_t frameSkipping;    // bit 0: a late frame may skip its composition
  uint32_t periodFixedMs;   // the last period in 16.16 ms; its low 16 bits carry on
  uint32_t referenceMs;     // timeGetTime from which this frame's period counts
  uint32_t frameTimeMs;     // timeGetTime of the last pacing step
};
extern FramePacer g_framePacer;

inline constexpr int32_t DEFAULT_FRAME_RATE = 60;
// Rates are held to 1..1000: 0 would divide by zero, and above 1000 some
// periods would be 0 ms, so that every frame counted as late and none was
// presented.
inline constexpr int32_t MIN_FRAME_RATE = 1;
inline constexpr int32_t MAX_FRAME_RATE = 1000;

// Stores the frame rate, held to MIN_FRAME_RATE..MAX_FRAME_RATE.
void SetFrameRate(int32_t framesPerSecond);
// Measures the next frame's period from now, so that the time spent loading
// (an image, save data) does not count as lateness.
void ResetFrameReference();
// Clears the reference and the frame time (start-up).
void ResetFrameTimes();

// Frames begun; written by the thread of the frames, read by the main loop.
extern std::atomic<uint64_t> g_frameCounter;
// While set the frames do nothing but count (the close confirmation is up).
// Written by the window procedure on the main thread.
extern std::atomic<uint8_t> g_framesSuspended;
// When non-zero the next frame redraws the desktop and counts it down.
extern std::atomic<uint8_t> g_desktopRedrawCountdown;
extern uint8_t g_firstFrameShown;
extern uint8_t g_skipThisFrame;  // the previous frame's decision
extern uint8_t g_skipNextFrame;  // this frame's decision
// 0 none, else the menu table whose pop-up menu ends the frame.
extern uint8_t g_popupRequest;
extern int32_t g_popupX;
extern int32_t g_popupY;
// Index 0..3 of the first active window, -1 when none is active.
extern int32_t g_activeWindow;
inline constexpr int EMOTE_PLAYER_SLOTS = 128;
// Milliseconds to advance each motion player in the next frame.
extern float g_emoteElapsed[EMOTE_PLAYER_SLOTS];

// Threaded-frame mode: 0xFF before the script thread starts, 0 while it
// runs, 9 when it has finished. Read by the window procedure (whose paint
// is left to the frames while they run on that thread) and the shutdown.
inline constexpr uint8_t SCRIPT_THREAD_NOT_STARTED = 0xFF;
inline constexpr uint8_t SCRIPT_THREAD_RUNNING = 0;
inline constexpr uint8_t SCRIPT_THREAD_FINISHED = 9;
extern std::atomic<uint8_t> g_scriptThreadState;

// The pacer and everything above back to the start-up values (the script
// thread is joined by the main loop's reset before).
void ResetFrameState();

}  // namespace vt
