/*
 * Resets the sound thread, motion bridge, movie players and Flash host, in that order.
 */
#include "media/media_reset.h"

#include "media/emote_bridge.h"
#include "media/flash_host.h"
#include "media/movie.h"
#include "media/sound_thread.h"

namespace vt {

void ResetMedia() {
  ResetSoundThread();
  ResetEmoteBridge();
  ResetMovie();
  ResetFlashHost();
}

}  // namespace vt
