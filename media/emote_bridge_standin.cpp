// Stand-in for media/emote_bridge.h until the bridge is built: the plug-in
// is never available; the shutdown steps are recorded.
#include "common/standin_log.h"
#include "media/emote_bridge.h"

namespace vt {

int32_t LoadEmoteLibraries() { return 0; }

bool MotionPluginAvailable() { return false; }

int32_t AreMotionsAnimating() { return 0; }

bool EmoteSlotHoldsLayer(int) { return false; }

void AdvanceEmotePlayer(int, float) {}

void ReleaseEmotePlayers() { NoteShutdownStep("ReleaseEmotePlayers"); }

void ReleaseEmoteDriver() { NoteShutdownStep("ReleaseEmoteDriver"); }

void UnloadEmoteLibraries() { NoteShutdownStep("UnloadEmoteLibraries"); }

}  // namespace vt
