// The headless sound output: the mixer runs as the virtual clock moves. At
// every buffer call the mix is brought up to the clock, one mixing period
// ahead of what is heard, and recorded where the recording is asked for
// (else the buffers only move on). Creating a device answers what a test
// scripted, and can hang until released.
#include "platform/media/audio.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/core/clock.h"
#include "platform/core/record.h"
#include "platform/files/files.h"
#include "platform/media/audio_backend.h"
#include "platform/system/process.h"

namespace plat {
namespace {

// The scripted creation.
std::mutex g_createMutex;
std::condition_variable g_createReleased;
int32_t g_createResult = AUDIO_OK;
bool g_createHangs = false;

// Guarded by the mixer's lock.
bool g_open = false;
uint32_t g_lastTime = 0;  // the virtual time the mix was last brought up to
std::vector<int16_t> g_recording;
uint32_t g_recordStart = 0;
bool g_recordingKept = false;  // asked for when the output opened
bool g_keepForTests = false;   // KeepRecordedAudio

// Mixes frames more, recording them while the recording is asked for and
// there is room; otherwise the buffers are only moved on.
void MixAndRecord(uint64_t frames) {
  constexpr uint32_t CHUNK = 4096;
  thread_local std::vector<int16_t> chunk;
  while (frames > 0) {
    const size_t room = g_recordingKept ? RECORDED_AUDIO_LIMIT_FRAMES - g_recording.size() / 2 : 0;
    if (room == 0) {
      detail::SkipLocked(frames);
      return;
    }
    const auto n = static_cast<uint32_t>(std::min<uint64_t>({frames, CHUNK, room}));
    chunk.resize(size_t{n} * 2);
    detail::MixLocked(chunk.data(), n);
    g_recording.insert(g_recording.end(), chunk.begin(), chunk.end());
    frames -= n;
  }
}

void CatchUp() {
  if (!g_open) return;
  const uint32_t now = TimeGetTime();
  const auto elapsed = static_cast<int32_t>(now - g_lastTime);
  if (elapsed <= 0) return;  // a clock set back waits until it has caught up
  g_lastTime = now;
  MixAndRecord(static_cast<uint64_t>(elapsed) * (MIX_RATE / 1000));
}

void Put16(std::FILE* f, uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  std::fwrite(b, 1, 2, f);
}
void Put32(std::FILE* f, uint32_t v) {
  Put16(f, static_cast<uint16_t>(v));
  Put16(f, static_cast<uint16_t>(v >> 16));
}

// The recording as a WAV file where VANTIR_AUDIO_RECORD says.
void WriteRecording() {
  const char* path = std::getenv("VANTIR_AUDIO_RECORD");
  if (path == nullptr || *path == '\0') return;
  std::FILE* f = OpenHostStream(PathFromStartFolder(path), "wb");
  if (f == nullptr) return;
  const auto dataBytes = static_cast<uint32_t>(g_recording.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  Put32(f, 36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  Put32(f, 16);
  Put16(f, AUDIO_FORMAT_PCM);
  Put16(f, 2);
  Put32(f, MIX_RATE);
  Put32(f, MIX_RATE * 4);
  Put16(f, 4);
  Put16(f, 16);
  std::fwrite("data", 1, 4, f);
  Put32(f, dataBytes);
  for (int16_t s : g_recording) Put16(f, static_cast<uint16_t>(s));
  std::fclose(f);
}

int32_t Open() {
  int32_t result;
  {
    std::unique_lock<std::mutex> lock(g_createMutex);
    g_createReleased.wait(lock, [] { return !g_createHangs; });
    result = g_createResult;
  }
  Record("AudioDeviceCreated", std::to_string(result));
  if (result != AUDIO_OK) return result;
  std::lock_guard<std::mutex> lock(detail::MixerMutex());
  g_open = true;
  g_lastTime = TimeGetTime();
  g_recordStart = g_lastTime;
  g_recording.clear();
  const char* path = std::getenv("VANTIR_AUDIO_RECORD");
  g_recordingKept = g_keepForTests || (path != nullptr && *path != '\0');
  // What is heard for the first period was mixed before any buffer played.
  MixAndRecord(MIX_PERIOD_FRAMES);
  return AUDIO_OK;
}

void Close() {
  std::lock_guard<std::mutex> lock(detail::MixerMutex());
  if (!g_open) return;
  CatchUp();
  g_open = false;
  WriteRecording();
}

// The optional mixer thread.
std::mutex g_threadMutex;
std::thread g_mixerThread;
std::atomic<bool> g_mixerThreadStop{false};

void MixerThreadMain() {
  StartFollowingClock(std::this_thread::get_id());
  while (!g_mixerThreadStop.load()) {
    SleepFollowingClock(10);
    std::lock_guard<std::mutex> lock(detail::MixerMutex());
    CatchUp();
  }
  StopFollowingClock();
}

}  // namespace

const detail::AudioBackend detail::HEADLESS_AUDIO = {
    .open = Open,
    .close = Close,
    .catchUp = CatchUp,
};

void SetAudioCreateResult(int32_t result) {
  std::lock_guard<std::mutex> lock(g_createMutex);
  g_createResult = result;
}

void SetAudioCreateHangs(bool hangs) {
  {
    std::lock_guard<std::mutex> lock(g_createMutex);
    g_createHangs = hangs;
  }
  g_createReleased.notify_all();
}

void KeepRecordedAudio(bool keep) {
  std::lock_guard<std::mutex> lock(detail::MixerMutex());
  g_keepForTests = keep;
}

std::vector<int16_t> RecordedAudio() {
  std::lock_guard<std::mutex> lock(detail::MixerMutex());
  CatchUp();
  return g_recording;
}

uint32_t RecordedAudioStart() {
  std::lock_guard<std::mutex> lock(detail::MixerMutex());
  return g_recordStart;
}

void SetHeadlessMixerThread(bool on) {
  std::lock_guard<std::mutex> lock(g_threadMutex);
  if (on && !g_mixerThread.joinable()) {
    g_mixerThreadStop.store(false);
    g_mixerThread = std::thread(MixerThreadMain);
    // It follows from the start, so that a stop can always release it.
    StartFollowingClock(g_mixerThread.get_id());
  } else if (!on && g_mixerThread.joinable()) {
    g_mixerThreadStop.store(true);
    ReleaseFollower(g_mixerThread.get_id());
    g_mixerThread.join();
  }
}

void ResetAudio() {
  SetHeadlessMixerThread(false);
  SetAudioCreateHangs(false);
  SetAudioCreateResult(AUDIO_OK);
  detail::ResetAudioDevices();
  std::lock_guard<std::mutex> lock(detail::MixerMutex());
  g_open = false;
  g_recording.clear();
  g_recording.shrink_to_fit();
  g_recordStart = 0;
  g_recordingKept = false;
  g_keepForTests = false;
}

}  // namespace plat
