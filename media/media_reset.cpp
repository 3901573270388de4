#include "media/media_reset.h"

#include "media/emote_bridge.h"
#include "media/sound_thread.h"

namespace vt {

void ResetMedia() {
  ResetSoundThread();
  ResetEmoteBridge();
}

}  // namespace vt
