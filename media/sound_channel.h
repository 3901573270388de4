// The payload of a sound node: one channel of the sound tree.
#pragma once
#include <cstdint>

namespace vt {

struct ObjectNode;

struct SoundChannel {
  int32_t volume;  // 0..256
  int32_t pan;     // 0..512, 256 neutral
  int32_t frequency;
  uint8_t isGroup;
};

// Attaches a new channel with its defaults to a node.
SoundChannel* CreateSoundChannel(ObjectNode* node);
// Frees a channel made by CreateSoundChannel.
void FreeSoundChannel(SoundChannel* channel);

}  // namespace vt
