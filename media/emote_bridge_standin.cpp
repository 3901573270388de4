// TEMPORARY: the motion-animation bridge is not built yet, so nothing loads
// the plug-in and g_emoteAvailable stays 0. The bridge replaces this file.
#include "media/emote_bridge.h"

namespace vt {

uint8_t g_emoteAvailable = 0;

}  // namespace vt
