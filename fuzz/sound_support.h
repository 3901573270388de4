// Shared by the sound fuzz targets: a channel opened over the input with a
// headless device, then a few halves filled through loops and a seek.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "data/project_config.h"
#include "fuzz/fuzz_support.h"
#include "media/sound_channel.h"
#include "media/sound_stream.h"
#include "media/sound_thread.h"
#include "platform/core/backend.h"
#include "platform/media/audio.h"

namespace fuzz {

inline void FillSoundChannel(const uint8_t* data, size_t size, uint8_t sourceType) {
  static bool ready = [] {
    plat::SelectBackend(plat::Backend::HEADLESS);
    return true;
  }();
  (void)ready;
  vt::SetSoundMode(1);
  if (vt::g_directSound == nullptr) plat::CreateAudioDevice(&vt::g_directSound);
  auto* c = new vt::SoundChannel;
  c->sourceType = sourceType;
  c->fileImage = static_cast<uint8_t*>(std::malloc(size + 1));
  std::memcpy(c->fileImage, data, size);
  c->imageSize = static_cast<int32_t>(size);
  if (vt::OpenChannelDecoder(c) == 0 && c->buffer != nullptr && c->lengthMs > 0) {
    // Loop over the middle third, the last pass after three.
    c->loopStartMs = static_cast<int32_t>(c->lengthMs / 3);
    c->loopEndMs = static_cast<int32_t>(c->lengthMs * 2 / 3);
    c->loopsLeft = 3;
    c->startMs = -20;
    vt::SeekChannel(c, c->startMs);
    c->half = 1;
    c->writeOffset = 0;
    for (int i = 0; i < 6 && vt::FillChannelHalf(c) == 0; ++i) {
      c->half = c->half == 1 ? 2 : 1;
      c->writeOffset = c->half == 2 ? c->bufferBytes / 2 : 0;
      if (i == 2) {
        c->carryBytes = 0;
        vt::SeekChannel(c, static_cast<int32_t>(c->lengthMs / 2));
      }
    }
  }
  vt::FreeSoundChannel(c);
  ResetBetweenRuns();
}

}  // namespace fuzz
