// The movie decoder under the movie player (platform/media/movie.h), the movie
// fuzz entry and the movie benchmark: FFmpeg's demuxers and decoders over
// our own reader (a file opened through the resolver, or bytes in memory),
// pictures converted by libswscale straight to BGRA at the size asked for,
// sound by libswresample to 48 kHz stereo 16-bit samples.
//
// Opening is bounded (probe limits and a deadline) and refuses every nested
// open a demuxer may ask for (playlists, references to other files, URLs):
// the movie is the one stream of bytes it was given.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace plat {

// Why a movie does not open.
enum class MovieOpenResult : uint8_t {
  OK,
  NO_FILE,      // the file does not open
  NOT_A_MOVIE,  // no container, no decodable video stream, or frames too big
  NO_DECODER,   // FFmpeg's libraries do not load
};

// The largest picture side a movie may have.
inline constexpr int32_t MOVIE_MAX_SIDE = 8192;
// How long opening (probing) may take, in real milliseconds.
inline constexpr uint32_t MOVIE_OPEN_DEADLINE_MS = 5000;

class MovieDecoder {
 public:
  MovieDecoder();
  ~MovieDecoder();
  MovieDecoder(const MovieDecoder&) = delete;
  MovieDecoder& operator=(const MovieDecoder&) = delete;

  // Opens a game path (any case, either separator) or bytes in memory,
  // which must outlive the decoder. threads: the video decoder's thread
  // count (0 lets the decoder choose).
  MovieOpenResult OpenFile(std::string_view gamePath, int threads = 1);
  MovieOpenResult OpenMemory(const uint8_t* bytes, size_t size, int threads = 1);

  int32_t Width() const;  // the coded picture's size
  int32_t Height() const;
  bool HasSound() const;  // a sound stream that decodes

  // Decodes the next picture into bgra (width x height x 4 bytes, rows top
  // down, alpha 255), scaled to that size; its time in ms from the movie's
  // start. False at the end of the movie or after a read or decode error
  // (the movie then counts as ended).
  bool NextFrame(uint8_t* bgra, int32_t width, int32_t height, int64_t* timeMs);
  // Decodes sound until at least `frames` stereo frames wait or the movie's
  // sound ends; sound that fails to decode is dropped (picture only).
  void DecodeSoundAhead(size_t frames);
  // Takes up to `frames` waiting stereo frames (interleaved 16-bit) into
  // out; the count taken.
  size_t TakeSound(int16_t* out, size_t frames);
  // True after a read or decode error.
  bool Failed() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
  MovieOpenResult Open(int threads);
};

}  // namespace plat
