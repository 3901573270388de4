/*
 * Builds and drives the sound engine for tests without the sound thread. SetUp resets the engine,
 * turns sound on, makes the tree roots and command queue and opens the headless device, so it must
 * run before any helper. Channel and Folder add nodes under g_soundRoot, Request pushes a command
 * and drains it under g_criticalSection, and Run advances virtual time with one tick per step.
 * FirstHalf and NextHalf fill the channel's buffer half by half directly, without ticks.
 */
#include "tests/media/sound_fixture.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "common/engine_lock.h"
#include "data/project_config.h"
#include "media/sound_stream.h"
#include "media/sound_thread.h"
#include "platform/core/clock.h"
#include "platform/media/audio.h"
#include "shell/engine_reset.h"
#include "shell/tree_roots.h"
#include "tests/support/harness.h"
#include "tools/sound_writer.h"

namespace vt::test {

bool WaitForState(const std::function<bool()>& reached) {
  constexpr uint64_t LIMIT_MS = 120'000;
  const uint64_t start = plat::MonotonicMs();
  // The predicate is checked before the clock, so a state already reached returns true at once.
  while (!reached()) {
    if (plat::MonotonicMs() - start > LIMIT_MS) return false;
    std::this_thread::yield();
  }
  return true;
}

std::string RampWave(uint32_t rate, uint16_t channels, uint16_t bits, uint32_t bytes) {
  tools::PcmWave w;
  w.rate = rate;
  w.channels = channels;
  w.bits = bits;
  w.data = tools::RampBytes(bytes, bits);
  return tools::WriteWave(w);
}

void SoundTest::SetUp() {
  ResetEngine();
  g_projectConfig.soundEnabled = 1;
  CreateTreeRoots();
  CreateSoundCommandQueue();
  plat::KeepRecordedAudio(keepsRecording_);
  ASSERT_EQ(InitDirectSound(), 0);
}

void SoundTest::TearDown() { ResetEngine(); }

ObjectNode* SoundTest::Channel(const char* name, const std::string& bytes, uint8_t sourceType, int32_t* result) {
  const std::string path = std::string("S0/") + name;
  ObjectNode* node = CreateNode(g_soundRoot, path.c_str(), 1, 0);
  SoundChannel* c = CreateSoundChannel(node);
  std::strncpy(c->fileName, name, sizeof c->fileName - 1);
  c->sourceType = sourceType;
  // The channel gets its own heap copy of the bytes, so the caller's string may go away after this
  // call.
  c->fileImage = static_cast<uint8_t*>(std::malloc(bytes.size() + 1));
  std::memcpy(c->fileImage, bytes.data(), bytes.size());
  c->imageSize = static_cast<int32_t>(bytes.size());
  c->half = 1;
  c->pan = 256;
  c->frequency = 256;
  const int32_t r = OpenChannelDecoder(c);
  // Only a zero result from the open marks the channel loaded; on failure the node and channel are
  // still returned.
  if (r == 0) c->state = CHANNEL_LOADED;
  if (result != nullptr) *result = r;
  return node;
}

ObjectNode* SoundTest::Folder(const char* path) {
  ObjectNode* node = CreateNode(g_soundRoot, path, 1, 1);
  CreateSoundChannel(node);
  return node;
}

void SoundTest::DeleteChannel(ObjectNode* node) {
  std::lock_guard<std::recursive_mutex> lock(g_criticalSection);
  SoundChannel* c = ChannelOf(node);
  UnlinkNode(node);
  // The payload is cleared first so the node shell no longer points at the channel being freed.
  node->payload = nullptr;
  FreeSoundChannel(c);
  FreeNodeShell(node);
}

void SoundTest::Request(ObjectNode* node, uint8_t code, int32_t param, const char* name) {
  // The push happens outside the lock; only the drain runs inside it.
  PushSoundCommand(node, code, param, name);
  std::lock_guard<std::recursive_mutex> lock(g_criticalSection);
  DrainSoundCommands();
}

void SoundTest::Run(uint32_t ms, uint32_t tickMs) {
  // Ticks are whole steps, so ms=50 with tickMs=20 runs ticks at t=0, 20 and 40, moving the clock
  // 60 ms.
  for (uint32_t t = 0; t < ms; t += tickMs) {
    plat::AdvanceVirtualTime(tickMs);
    RunSoundTick();
  }
}

std::vector<uint8_t> SoundTest::BufferBytes(SoundChannel* c, uint32_t offset, uint32_t bytes) {
  void* p1 = nullptr;
  void* p2 = nullptr;
  uint32_t n1 = 0;
  uint32_t n2 = 0;
  std::vector<uint8_t> out;
  // A failed lock returns an empty vector.
  if (plat::LockAudioBuffer(c->buffer, offset, bytes, &p1, &n1, &p2, &n2) != plat::AUDIO_OK) return out;
  out.assign(static_cast<uint8_t*>(p1), static_cast<uint8_t*>(p1) + n1);
  if (p2 != nullptr) out.insert(out.end(), static_cast<uint8_t*>(p2), static_cast<uint8_t*>(p2) + n2);
  plat::UnlockAudioBuffer(c->buffer, p1, n1, p2, n2);
  return out;
}

std::vector<uint8_t> SoundTest::FirstHalf(SoundChannel* c) {
  // A start at or past the loop end is reset to 0 before seeking.
  if (c->startMs >= c->loopEndMs) c->startMs = 0;
  SeekChannel(c, c->startMs);
  c->playedBytes = c->decodedBytes;
  c->half = 1;
  c->writeOffset = 0;
  EXPECT_EQ(FillChannelHalf(c), 0);
  return BufferBytes(c, 0, c->bufferBytes / 2);
}

std::vector<uint8_t> SoundTest::NextHalf(SoundChannel* c) {
  const uint32_t half = c->bufferBytes / 2;
  // Halves alternate; half 2 is written at bufferBytes/2, half 1 at offset 0.
  c->half = c->half == 1 ? 2 : 1;
  c->writeOffset = c->half == 2 ? half : 0;
  EXPECT_EQ(FillChannelHalf(c), 0);
  return BufferBytes(c, c->writeOffset, half);
}

}  // namespace vt::test
