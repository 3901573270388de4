#include "common/frame_state.h"

namespace vt {

uint64_t g_frameCounter = 0;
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

void ResetFrameState() {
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
}

}  // namespace vt
