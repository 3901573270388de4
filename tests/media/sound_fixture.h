// Shared by the sound tests: a sound tree with sound on and a headless
// device, the sound thread not running (the tests drive the ticks), and
// channels opened over file images made by our writers.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "media/sound_channel.h"
#include "script/object_tree.h"

namespace vt::test {

// Yields until `reached` holds: false when it still does not after two
// minutes of real time, a limit that only turns a hang into a failure.
bool WaitForState(const std::function<bool()>& reached);

// A WAV of the ramp (tools::RampBytes): `bytes` sample bytes.
std::string RampWave(uint32_t rate, uint16_t channels, uint16_t bits, uint32_t bytes);

class SoundTest : public testing::Test {
 protected:
  // keepsRecording: the headless device keeps its mix (for the tests that
  // listen to it).
  explicit SoundTest(bool keepsRecording = false) : keepsRecording_(keepsRecording) {}
  void SetUp() override;
  void TearDown() override;

  // A plain channel "S0/<name>" with the file image opened (CHANNEL_LOADED);
  // the open's result into *result. The node exists whatever the result.
  ObjectNode* Channel(const char* name, const std::string& bytes, uint8_t sourceType, int32_t* result = nullptr);
  // A folder "S0/<name>/".
  ObjectNode* Folder(const char* path);
  // Unlinks the node and frees it with its channel, as a deletion by
  // another thread does (inside the lock).
  static void DeleteChannel(ObjectNode* node);
  // Pushes a request and drains the queue (not the walks).
  static void Request(ObjectNode* node, uint8_t code, int32_t param = 0, const char* name = nullptr);
  // Moves the clock in steps of tickMs, one whole tick after each.
  static void Run(uint32_t ms, uint32_t tickMs = 20);
  // The buffer's bytes from offset.
  static std::vector<uint8_t> BufferBytes(SoundChannel* c, uint32_t offset, uint32_t bytes);
  // What START does for the decoder (seek, first half), then one more half
  // each call: the bytes of the half just written.
  static std::vector<uint8_t> FirstHalf(SoundChannel* c);
  static std::vector<uint8_t> NextHalf(SoundChannel* c);

 private:
  bool keepsRecording_;
};

}  // namespace vt::test
