#include "media/sound_channel.h"

#include <cstdlib>

#include "layers/memory.h"
#include "runtime/errors.h"
#include "runtime/object_tree.h"

namespace vt {

SoundChannel* CreateSoundChannel(ObjectNode* node) {
  if (node == nullptr) return nullptr;
  auto* channel = static_cast<SoundChannel*>(AllocateZeroed(sizeof(SoundChannel)));
  if (channel == nullptr) {
    ReportError(ERROR_OUT_OF_MEMORY, 1);
    return nullptr;
  }
  channel->volume = 256;
  channel->pan = 256;
  channel->frequency = 256;
  channel->isGroup = node->isGroup;
  node->payload = channel;
  return channel;
}

void FreeSoundChannel(SoundChannel* channel) { std::free(channel); }

}  // namespace vt
