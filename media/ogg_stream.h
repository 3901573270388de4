// The vorbisfile stream of a channel, over its file image in memory (for
// the sound channel and streaming code only).
#pragma once
#include <vorbis/vorbisfile.h>

namespace vt {

struct OggStream {
  OggVorbis_File file;
};

}  // namespace vt
