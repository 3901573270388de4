// TEMPORARY: see frame_standins.h.
#include "shell/frame_standins.h"

#include <string>

#include "platform/backend.h"
#include "platform/record.h"

namespace vt {

uint8_t g_recordFrameStandIns = 0;
int32_t g_standInComposeResult = 0;
int32_t g_standInPresentResult = 0;

namespace {
void Note(const char* name, const std::string& detail = std::string()) {
  // A call is recorded only while the flag is set and the platform is headless. It is logged as
  // its name plus an optional detail, e.g. "TrackPopupMenu 2 10 20".
  if (g_recordFrameStandIns && plat::IsHeadless())
    plat::Record("FrameStep", detail.empty() ? name : name + (" " + detail));
}
}  // namespace

// Recording is turned off and both results go back to 0.
void ResetFrameStandIns() {
  g_recordFrameStandIns = 0;
  g_standInComposeResult = 0;
  g_standInPresentResult = 0;
}

void PollInput() { Note("PollInput"); }

void CommitLayerChanges(ObjectNode*) { Note("CommitLayerChanges"); }

int32_t ComposeWindow(WindowRecord*) {
  Note("ComposeWindow");
  return g_standInComposeResult;
}

int32_t PresentWindow(WindowRecord*) {
  Note("PresentWindow");
  return g_standInPresentResult;
}

void ResetDirtyRects(ObjectNode*) { Note("ResetDirtyRects"); }

// These give fixed answers: no movie, no motion plug-in and no animating motions, so the frames
// take the paths without them.
bool MovieOccupiesWindow() { return false; }

bool MotionPluginAvailable() { return false; }

int32_t AreMotionsAnimating() { return 0; }

void MarkSceneChanged() {}

bool EmoteSlotHoldsLayer(int) { return false; }

void AdvanceEmotePlayer(int, float) {}

void UpdateFullScreenMenuBar() { Note("UpdateFullScreenMenuBar"); }

int64_t TrackPopupMenuOfTable(uint8_t table, int32_t x, int32_t y) {
  Note("TrackPopupMenu", std::to_string(table) + " " + std::to_string(x) + " " + std::to_string(y));
  // 0 is the answer for a menu closed without a choice.
  return 0;
}

}  // namespace vt
