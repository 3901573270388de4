/*
 * Plays movies over a window's picture with streamed sound. OpenMovie builds a MoviePlayer, fills
 * and starts its sound buffer, notes the start time, optionally starts a decode thread, and
 * registers it in g_players. PumpMovies then shows each due frame, taken either from that thread's
 * queue or decoded inline, tops up the sound ring and, once the last frame's time has passed,
 * posts the end. g_movieMutex serialises every public call with the pump; calls that take a player
 * ignore one not in g_players. decoderMutex is shared by the decode thread and FeedSound, and
 * queueMutex guards the queue, the wanted size and the worker flags.
 */
#include "platform/media/movie.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/backend_set.h"
#include "platform/core/clock.h"
#include "platform/media/movie_backend.h"
#include "platform/core/record.h"
#include "platform/desktop/surface.h"

namespace plat {

namespace {

// The sound buffer: 16-bit stereo at the mixer's rate, half a second,
// kept this far ahead of what is heard.
constexpr uint32_t SOUND_BUFFER_FRAMES = MIX_RATE / 2;
// A fifth of a second of lead, well inside the half-second ring.
constexpr uint32_t SOUND_AHEAD_FRAMES = MIX_RATE / 5;
// Two channels of 16-bit samples.
constexpr uint32_t BYTES_PER_FRAME = 4;
// How long the last frame shows when the movie does not say.
constexpr int64_t LAST_FRAME_MS = 40;
// Frames the decode thread keeps ready.
constexpr size_t FRAMES_AHEAD = 3;

// zlib's crc32 takes a uInt length, so the bytes go in chunks of at most 2^30; a 2^31-byte frame
// takes two steps.
uint32_t Crc(const std::vector<uint32_t>& pixels) {
  uLong crc = crc32(0L, Z_NULL, 0);
  const auto* bytes = reinterpret_cast<const Bytef*>(pixels.data());
  size_t left = pixels.size() * 4;
  while (left > 0) {
    const auto step = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
    crc = crc32(crc, bytes, step);
    bytes += step;
    left -= step;
  }
  return static_cast<uint32_t>(crc);
}

}  // namespace

// The size is the one wanted when the frame was decoded, which may differ from the rectangle when
// it is shown.
struct DecodedFrame {
  std::vector<uint32_t> pixels;
  int32_t width = 0;
  int32_t height = 0;
  int64_t timeMs = 0;
};

struct MoviePlayer {
  MovieParams params;
  // The decoder: the decode thread's frames and the pump's sound take
  // turns at it.
  std::mutex decoderMutex;
  MovieDecoder decoder;
  // The decode thread (real back end): frames at the size asked for, a few
  // ahead of the pump.
  bool threaded = false;
  std::thread worker;
  std::mutex queueMutex;
  std::condition_variable queueChanged;
  std::deque<DecodedFrame> queue;
  bool stopWorker = false;
  // Set by the worker under queueMutex when the decoder gives no more frames; queued frames may
  // remain.
  bool workerDone = false;
  // The size the worker decodes at, read and written only under queueMutex.
  int32_t wantWidth = 1;
  int32_t wantHeight = 1;
  uint32_t startMs = 0;    // clock time of the movie's start
  uint32_t stoppedAt = 0;  // movie time where it stopped
  bool stopped = false;
  bool ended = false;       // the end was posted
  bool endPending = false;  // the end event waits to be taken
  bool decoderDone = false;
  // The next frame, decoded ahead, and its time.
  std::vector<uint32_t> next;
  int32_t nextWidth = 0;
  int32_t nextHeight = 0;
  // -1 means no frame is waiting to be shown.
  int64_t nextMs = -1;
  int64_t lastShownMs = -1;
  // The gap between the last two frames shown, used as the last frame's duration.
  int64_t lastIntervalMs = LAST_FRAME_MS;
  int32_t shown = 0;
  // Sound.
  AudioBuffer* buffer = nullptr;
  // Frame counters that only grow; the ring offset is writtenFrames modulo SOUND_BUFFER_FRAMES.
  uint64_t writtenFrames = 0;
  uint64_t playedFrames = 0;
  uint32_t lastPlayCursor = 0;
  std::vector<int16_t> scratch;
};

namespace {

std::mutex g_movieMutex;
std::set<MoviePlayer*> g_players;

// The unsigned subtraction survives clock wrap: a start of 0xFFFFFFF0 and a now of 0x10 give 32
// ms.
int64_t MovieTime(const MoviePlayer* p) {
  if (p->stopped) return p->stoppedAt;
  return static_cast<int64_t>(static_cast<uint32_t>(TimeGetTime() - p->startMs));
}

// Writes sound (or silence after its end) until the buffer is far enough
// ahead of the play cursor.
void FeedSound(MoviePlayer* p, bool first) {
  if (p->buffer == nullptr) return;
  uint32_t play = 0, write = 0;
  // On the first fill nothing has played, so playedFrames stays 0 and SOUND_AHEAD_FRAMES are
  // written.
  if (!first) {
    if (GetAudioBufferPosition(p->buffer, &play, &write) != AUDIO_OK) return;
    const uint32_t size = SOUND_BUFFER_FRAMES * BYTES_PER_FRAME;
    // The cursor's byte advance around the ring: from S-8 to 8 in a ring of S bytes is 16 bytes, 4
    // frames. More than one lap between pumps goes uncounted.
    const uint32_t advance = (play + size - p->lastPlayCursor) % size;
    p->lastPlayCursor = play;
    p->playedFrames += advance / BYTES_PER_FRAME;
    // Played can never be counted past what was written.
    p->playedFrames = std::min(p->playedFrames, p->writtenFrames);
  }
  const uint64_t target = p->playedFrames + SOUND_AHEAD_FRAMES;
  if (p->writtenFrames >= target) return;
  // Capped below the ring's length so one write never covers the whole ring.
  const auto want = static_cast<uint32_t>(std::min<uint64_t>(target - p->writtenFrames, SOUND_BUFFER_FRAMES - 1));
  // The scratch starts as zeros before TakeSound copies sound into it.
  p->scratch.assign(static_cast<size_t>(want) * 2, 0);
  {
    std::lock_guard<std::mutex> lock(p->decoderMutex);
    p->decoder.DecodeSoundAhead(want);
    p->decoder.TakeSound(p->scratch.data(), want);
  }
  // A byte offset: with writtenFrames at SOUND_BUFFER_FRAMES + 10, it is 40.
  const uint32_t offset = static_cast<uint32_t>(p->writtenFrames % SOUND_BUFFER_FRAMES) * BYTES_PER_FRAME;
  void* part1 = nullptr;
  void* part2 = nullptr;
  uint32_t bytes1 = 0, bytes2 = 0;
  // A range crossing the ring's end comes back in two parts; the second gets the rest of the
  // scratch. On failure nothing counts as written and the next pump tries again.
  if (LockAudioBuffer(p->buffer, offset, want * BYTES_PER_FRAME, &part1, &bytes1, &part2, &bytes2) != AUDIO_OK) return;
  const auto* source = reinterpret_cast<const uint8_t*>(p->scratch.data());
  if (part1 != nullptr) std::copy(source, source + bytes1, static_cast<uint8_t*>(part1));
  if (part2 != nullptr) std::copy(source + bytes1, source + bytes1 + bytes2, static_cast<uint8_t*>(part2));
  UnlockAudioBuffer(p->buffer, part1, bytes1, part2, bytes2);
  p->writtenFrames += want;
}

// The decode thread: keeps FRAMES_AHEAD frames ready until the movie ends
// or the player goes.
void DecodeAhead(MoviePlayer* p) {
  for (;;) {
    DecodedFrame f;
    {
      std::unique_lock<std::mutex> lock(p->queueMutex);
      // Sleeps until the queue has room or a stop is asked.
      p->queueChanged.wait(lock, [p] { return p->stopWorker || p->queue.size() < FRAMES_AHEAD; });
      if (p->stopWorker) return;
      // The size is read under the lock, so a new rectangle applies to the next frame decoded, not
      // to ones already queued.
      f.width = p->wantWidth;
      f.height = p->wantHeight;
    }
    f.pixels.resize(static_cast<size_t>(f.width) * static_cast<size_t>(f.height));
    bool got = false;
    {
      std::lock_guard<std::mutex> lock(p->decoderMutex);
      // Decoding runs outside queueMutex so the pump can keep taking frames meanwhile.
      got = p->decoder.NextFrame(reinterpret_cast<uint8_t*>(f.pixels.data()), f.width, f.height, &f.timeMs);
    }
    std::lock_guard<std::mutex> lock(p->queueMutex);
    if (!got) {
      p->workerDone = true;
      return;
    }
    p->queue.push_back(std::move(f));
  }
}

// The next frame at the rectangle's size: decoded here, or taken from the
// decode thread; false when there is none (yet, or at the end).
bool DecodeNext(MoviePlayer* p) {
  if (p->decoderDone) return false;
  if (p->threaded) {
    std::lock_guard<std::mutex> lock(p->queueMutex);
    if (p->queue.empty()) {
      // Done only once the queue is drained, so every queued frame is still shown.
      if (p->workerDone) p->decoderDone = true;
      return false;
    }
    DecodedFrame& f = p->queue.front();
    // Swapping hands the pixels over without a copy.
    p->next.swap(f.pixels);
    p->nextWidth = f.width;
    p->nextHeight = f.height;
    p->nextMs = f.timeMs;
    p->queue.pop_front();
    // Wakes the worker to refill the slot just freed.
    p->queueChanged.notify_all();
    return true;
  }
  // Inline decoding uses the current rectangle, clamped: a width of 0 decodes at 1.
  p->nextWidth = std::clamp(p->params.width, 1, MOVIE_MAX_SIDE);
  p->nextHeight = std::clamp(p->params.height, 1, MOVIE_MAX_SIDE);
  p->next.resize(static_cast<size_t>(p->nextWidth) * static_cast<size_t>(p->nextHeight));
  int64_t t = 0;
  bool got = false;
  {
    std::lock_guard<std::mutex> lock(p->decoderMutex);
    got = p->decoder.NextFrame(reinterpret_cast<uint8_t*>(p->next.data()), p->nextWidth, p->nextHeight, &t);
  }
  if (!got) {
    p->decoderDone = true;
    p->nextMs = -1;
    return false;
  }
  p->nextMs = t;
  return true;
}

void StartDecodeThread(MoviePlayer* p) {
  p->threaded = true;
  p->wantWidth = std::clamp(p->params.width, 1, MOVIE_MAX_SIDE);
  p->wantHeight = std::clamp(p->params.height, 1, MOVIE_MAX_SIDE);
  p->worker = std::thread(DecodeAhead, p);
}

void StopDecodeThread(MoviePlayer* p) {
  // No thread was started, as in the headless default.
  if (!p->worker.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(p->queueMutex);
    // Set under the lock so the worker's wait sees it; join then waits out any decode in progress.
    p->stopWorker = true;
  }
  p->queueChanged.notify_all();
  p->worker.join();
}

void Show(MoviePlayer* p) {
  const MovieParams& m = p->params;
  // Only a frame of exactly the rectangle's size is drawn; one decoded before a resize is still
  // counted and recorded but not drawn.
  if (m.width > 0 && m.height > 0 && p->nextWidth == m.width && p->nextHeight == m.height) {
    SetCanvasOverlay(m.owner, m.x, m.y, p->nextWidth, p->nextHeight, p->next.data());
  }
  // Frames at 80 and 120 ms give an interval of 40, never less than 1.
  if (p->lastShownMs >= 0) p->lastIntervalMs = std::max<int64_t>(1, p->nextMs - p->lastShownMs);
  p->lastShownMs = p->nextMs;
  Record("MovieFrame", std::to_string(p->shown) + " " + std::to_string(p->nextMs) + " " + std::to_string(Crc(p->next)));
  ++p->shown;
  // The window's picture with the frame over it goes to the frame dump.
  int32_t w = 0, h = 0;
  if (CanvasSize(m.owner, &w, &h) && w > 0 && h > 0) {
    const std::vector<uint32_t> pixels = CanvasPixels(m.owner);
    FramePresented(reinterpret_cast<const uint8_t*>(pixels.data()), w, h);
  }
}

// ended stops further pumping, so the message is posted once; endPending is for TakeMovieEnd.
void End(MoviePlayer* p) {
  p->ended = true;
  p->endPending = true;
  if (p->buffer != nullptr) StopAudioBuffer(p->buffer);
  Record("MovieEnd", std::to_string(p->shown) + (p->decoder.Failed() ? " failed" : ""));
  if (p->params.endMessage != 0) PostMessage(p->params.owner, p->params.endMessage, p->params.endWParam, 0);
}

void Pump(MoviePlayer* p) {
  // Stopped or ended players get neither frames nor sound.
  if (p->stopped || p->ended) return;
  const int64_t now = MovieTime(p);
  for (;;) {
    // Every due frame is shown in turn when the pump lags, each recorded; the overlay keeps the
    // last.
    if (p->nextMs < 0 && !DecodeNext(p)) break;
    if (p->nextMs > now) break;
    Show(p);
    p->nextMs = -1;
  }
  FeedSound(p, false);
  // Last frame at 1000 with an interval of 40 ends at 1040; with no frame shown, -1 + 40 ends it
  // at 39.
  if (p->decoderDone && now >= p->lastShownMs + p->lastIntervalMs) End(p);
}

// The worker is joined before the decoder and player are freed.
void Release(MoviePlayer* p) {
  StopDecodeThread(p);
  if (p->buffer != nullptr) {
    StopAudioBuffer(p->buffer);
    ReleaseAudioBuffer(p->buffer);
  }
  ClearCanvasOverlay(p->params.owner);
  Record("MovieRelease", std::to_string(p->shown));
  delete p;
}

}  // namespace

MovieOpenResult OpenMovie(std::string_view gamePath, const MovieParams& params, MoviePlayer** out) {
  if (out == nullptr) return MovieOpenResult::NOT_A_MOVIE;
  auto* p = new MoviePlayer();
  p->params = params;
  const MovieOpenResult r = p->decoder.OpenFile(gamePath, 1);
  Record("MovieOpen", std::string(gamePath) + " " + std::to_string(static_cast<int>(r)) + " " +
                          std::to_string(params.x) + " " + std::to_string(params.y) + " " +
                          std::to_string(params.width) + " " + std::to_string(params.height) + " " +
                          std::to_string(params.volume));
  if (r != MovieOpenResult::OK) {
    delete p;
    return r;
  }
  // Sound needs both a device and sound in the movie; if the buffer cannot be made, the movie
  // plays picture only.
  if (params.sound != nullptr && p->decoder.HasSound()) {
    AudioFormat format;
    format.formatTag = AUDIO_FORMAT_PCM;
    format.channels = 2;
    format.samplesPerSec = MIX_RATE;
    format.bitsPerSample = 16;
    format.blockAlign = BYTES_PER_FRAME;
    format.avgBytesPerSec = MIX_RATE * BYTES_PER_FRAME;
    if (CreateAudioBuffer(params.sound, AUDIO_CAPS_CTRLVOLUME | AUDIO_CAPS_GETCURRENTPOSITION2,
                          SOUND_BUFFER_FRAMES * BYTES_PER_FRAME, format, &p->buffer) != AUDIO_OK) {
      p->buffer = nullptr;
    }
  }
  std::lock_guard<std::mutex> lock(g_movieMutex);
  if (p->buffer != nullptr) {
    SetAudioBufferVolume(p->buffer, params.volume);
    FeedSound(p, true);
    PlayAudioBuffer(p->buffer, true);
  }
  // The clock starts after the first fill, as the sound starts.
  p->startMs = TimeGetTime();
  if (detail::Installed().movie->decodeThread()) StartDecodeThread(p);
  g_players.insert(p);
  *out = p;
  return MovieOpenResult::OK;
}

bool SetMovieRect(MoviePlayer* player, int32_t x, int32_t y, int32_t width, int32_t height) {
  // Checked before the lock; negative sizes pass and are clamped for decoding.
  if (width > MOVIE_MAX_SIDE || height > MOVIE_MAX_SIDE) return false;
  std::lock_guard<std::mutex> lock(g_movieMutex);
  if (g_players.count(player) == 0) return false;
  MovieParams& m = player->params;
  Record("MovieRect",
         std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " + std::to_string(height));
  const bool moved = m.x != x || m.y != y || m.width != width || m.height != height;
  m.x = x;
  m.y = y;
  m.width = width;
  m.height = height;
  if (player->threaded) {
    std::lock_guard<std::mutex> queueLock(player->queueMutex);
    player->wantWidth = std::clamp(width, 1, MOVIE_MAX_SIDE);
    player->wantHeight = std::clamp(height, 1, MOVIE_MAX_SIDE);
  }
  if (moved) {
    // The picture shown so far moves with the window; the next frame comes
    // at the new size.
    ClearCanvasOverlay(m.owner);
  }
  return true;
}

void SetMovieVolume(MoviePlayer* player, int32_t volume) {
  std::lock_guard<std::mutex> lock(g_movieMutex);
  if (g_players.count(player) == 0) return;
  // Clamped to AUDIO_VOLUME_SILENT..0.
  player->params.volume = std::clamp(volume, AUDIO_VOLUME_SILENT, 0);
  Record("MovieVolume", std::to_string(player->params.volume));
  if (player->buffer != nullptr) SetAudioBufferVolume(player->buffer, player->params.volume);
}

void StopMovie(MoviePlayer* player) {
  std::lock_guard<std::mutex> lock(g_movieMutex);
  if (g_players.count(player) == 0 || player->stopped) return;
  // Freezes movie time, since MovieTime then returns stoppedAt.
  player->stoppedAt = static_cast<uint32_t>(MovieTime(player));
  player->stopped = true;
  if (player->buffer != nullptr) StopAudioBuffer(player->buffer);
  Record("MovieStop", std::to_string(player->shown));
}

bool TakeMovieEnd(MoviePlayer* player) {
  std::lock_guard<std::mutex> lock(g_movieMutex);
  // True once per end, since the flag is cleared here.
  if (g_players.count(player) == 0 || !player->endPending) return false;
  player->endPending = false;
  return true;
}

void ReleaseMovie(MoviePlayer* player) {
  std::lock_guard<std::mutex> lock(g_movieMutex);
  // Erased first, so later calls with this pointer do nothing.
  if (g_players.erase(player) == 0) return;
  Release(player);
}

void PumpMovies() {
  std::lock_guard<std::mutex> lock(g_movieMutex);
  // The pump runs under the global lock, so no public call interleaves with it.
  for (MoviePlayer* p : g_players) Pump(p);
}

size_t MovieCount() {
  std::lock_guard<std::mutex> lock(g_movieMutex);
  return g_players.size();
}

void ResetMovies() {
  std::lock_guard<std::mutex> lock(g_movieMutex);
  // Each player is released, then the set is emptied.
  for (MoviePlayer* p : g_players) Release(p);
  g_players.clear();
  SetHeadlessMovieThread(false);
}

}  // namespace plat
