// Our writer of small movies for tests, the fuzz seeds, the benchmark and
// the demo: frame k is one flat colour (MovieFrameColour) and the sound a
// steady tone, encoded by libavcodec and written by libavformat into the
// container of the kind asked for.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vt::tools {

enum class MovieKind : uint8_t {
  MPEG1_PS,   // MPEG-1 video, MP2 sound, an MPEG-1 program stream
  MPEG2_PS,   // MPEG-2 video, MP2 sound, an MPEG-2 program stream
  MPEG4_AVI,  // MPEG-4 Part 2 video, 16-bit PCM sound, AVI
  MPEG4_MP3,  // MPEG-4 Part 2 video, MP3 sound, AVI
};

struct MovieSpec {
  MovieKind kind = MovieKind::MPEG1_PS;
  int width = 64;
  int height = 48;
  int frames = 10;
  int fps = 25;
  bool sound = true;
  int toneHz = 440;
  int amplitude = 8000;  // of the tone, 16-bit
  // Picture: flat frames of MovieFrameColour, or a moving pattern (the
  // benchmark's clips, which make the codec work).
  bool pattern = false;
};

// The colour of frame k as 0xAARRGGBB (alpha 255): red and blue stay far
// apart, so a swap shows.
uint32_t MovieFrameColour(int k);

// Writes the movie to a file (UTF-8 path); empty, or what failed (an
// encoder or muxer this libavcodec lacks is named).
std::string WriteMovieFile(const std::string& path, const MovieSpec& spec);
// The same into memory (through a temporary file).
std::vector<uint8_t> WriteMovieBytes(const MovieSpec& spec, std::string* error = nullptr);

}  // namespace vt::tools
