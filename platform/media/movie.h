// The movie player: one movie file played over a window's picture, with
// sound. Its pictures go through the movie decoder (platform/
// movie_decoder.h) straight to BGRA at the movie rectangle's size into the
// window's overlay (platform/desktop/surface.h), clipped to the client area, from
// the open until the release; its sound plays in one streaming buffer of
// the sound device at a volume in hundredths of a decibel.
//
// The main thread's pump (PumpMovies, run while it reads its messages)
// shows each frame at its time on the clock from the start and keeps the
// sound buffer a little ahead. The real back end decodes on a thread of its
// own a few frames ahead; the headless one decodes each frame in the pump
// when it is due on the virtual clock, so every run is the same. When the last frame's time is over (or the movie fails
// while playing) the player posts the end message given at the open to the
// owner once. Every call is safe from any thread.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/media/audio.h"
#include "platform/desktop/messages.h"
#include "platform/media/movie_decoder.h"

namespace plat {

struct MoviePlayer;

struct MovieParams {
  WindowHandle owner = 0;
  // The movie window in the owner's client area.
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  AudioDevice* sound = nullptr;  // null: picture only
  int32_t volume = 0;            // hundredths of a decibel, -10000..0
  // Posted to the owner once when the movie ends.
  uint32_t endMessage = 0;
  uint64_t endWParam = 0;
  // At the end the last frame stays (and the sound stops) until the
  // release; otherwise too, the release is the caller's.
  bool keepAtEnd = false;
};

// Opens and starts a movie; *out is set only with MovieOpenResult::OK.
MovieOpenResult OpenMovie(std::string_view gamePath, const MovieParams& params, MoviePlayer** out);
// Moves the movie window (the next frame is drawn at the new size); false
// for a size over MOVIE_MAX_SIDE.
bool SetMovieRect(MoviePlayer* player, int32_t x, int32_t y, int32_t width, int32_t height);
void SetMovieVolume(MoviePlayer* player, int32_t volume);
// Stops where it is: the picture stays, the sound stops, no end comes.
void StopMovie(MoviePlayer* player);
// True once after the movie ended (the end event).
bool TakeMovieEnd(MoviePlayer* player);
// Stops, removes the overlay and frees the player.
void ReleaseMovie(MoviePlayer* player);
// Main thread: shows the frames that are due and feeds the sound.
void PumpMovies();
// Players that exist.
size_t MovieCount();

// Headless only: decode on a thread a few frames ahead, as the real back
// end does (the frames shown stay the same; when they show depends on the
// thread).
void SetHeadlessMovieThread(bool on);
// Headless: every player released, no decode thread.
void ResetMovies();

}  // namespace plat
