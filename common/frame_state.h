// The state of the frame loop: counters, the pacer's skip decisions, the
// pending pop-up menu and the motion players' elapsed times.
#pragma once
#include <atomic>
#include <cstdint>

namespace vt {

extern uint64_t g_frameCounter;  // frames begun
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

void ResetFrameState();

}  // namespace vt
