#include "media/media_reset.h"

#include "media/sound_thread.h"

namespace vt {

void ResetMedia() { ResetSoundThread(); }

}  // namespace vt
