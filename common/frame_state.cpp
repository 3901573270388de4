/*
 * Holds the frame loop's shared state with its start-up values, plus the setters that clamp the
 * frame rate and move the pacer's period reference; ResetFrameState restores every value defined
 * here.
 */
#include "common/frame_state.h"

#include "platform/core/clock.h"

namespace vt {

// Rate 60, frame skipping allowed (bit 0), no carried fraction, reference and frame time cleared.
FramePacer g_framePacer = {DEFAULT_FRAME_RATE, 1, 0, 0, 0};
std::atomic<uint64_t> g_frameCounter{0};
std::atomic<uint8_t> g_framesSuspended{0};
std::atomic<uint8_t> g_desktopRedrawCountdown{0};
uint8_t g_firstFrameShown = 0;
uint8_t g_skipThisFrame = 0;
uint8_t g_skipNextFrame = 0;
uint8_t g_popupRequest = 0;
int32_t g_popupX = 0;
int32_t g_popupY = 0;
int32_t g_activeWindow = 0;
float g_emoteElapsed[EMOTE_PLAYER_SLOTS] = {};
std::atomic<uint8_t> g_scriptThreadState{SCRIPT_THREAD_NOT_STARTED};

void SetFrameRate(int32_t framesPerSecond) {
  // For example, a script rate of 0 is stored as 1 and a rate of 5000 as 1000; in-range rates are
  // kept as given.
  if (framesPerSecond < MIN_FRAME_RATE) framesPerSecond = MIN_FRAME_RATE;
  if (framesPerSecond > MAX_FRAME_RATE) framesPerSecond = MAX_FRAME_RATE;
  g_framePacer.framesPerSecond = framesPerSecond;
}

void ResetFrameReference() { g_framePacer.referenceMs = plat::TimeGetTime(); }

void ResetFrameTimes() {
  g_framePacer.referenceMs = 0;
  g_framePacer.frameTimeMs = 0;
}

void ResetFrameState() {
  // Same values as the definition above, so a reset run paces exactly like a fresh start.
  g_framePacer = FramePacer{DEFAULT_FRAME_RATE, 1, 0, 0, 0};
  g_frameCounter = 0;
  g_framesSuspended.store(0);
  g_desktopRedrawCountdown.store(0);
  g_firstFrameShown = 0;
  g_skipThisFrame = 0;
  g_skipNextFrame = 0;
  g_popupRequest = 0;
  g_popupX = g_popupY = 0;
  g_activeWindow = 0;
  for (float& e : g_emoteElapsed) e = 0.0f;
  g_scriptThreadState.store(SCRIPT_THREAD_NOT_STARTED);
}

}  // namespace vt
