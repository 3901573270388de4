// Stand-in for media/sound_thread.h until the sound thread is built: no
// thread is started, so its state stays 0xFF.
#include "media/sound_thread.h"

namespace vt {

std::atomic<uint8_t> g_soundThreadState{0xFF};
int32_t g_standInStartSoundSystemResult = 0;

int32_t StartSoundSystem() { return g_standInStartSoundSystemResult; }

void ResetSoundThread() {
  g_soundThreadState.store(0xFF);
  g_standInStartSoundSystemResult = 0;
}

}  // namespace vt
