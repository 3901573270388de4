// The vorbisfile stream of a channel, over its file image in memory (for
// the sound channel and streaming code only). The stream keeps its own read
// position, so that it can be decoded away from its channel.
#pragma once
#include <vorbis/vorbisfile.h>

#include <cstdint>

namespace vt {

struct OggStream {
  OggVorbis_File file;
  const uint8_t* image = nullptr;  // the channel's file image, which outlives the stream
  int32_t imageSize = 0;
  int32_t imagePos = 0;  // read position of the callbacks
};

}  // namespace vt
