// The three movie commands: play sets the movie's rectangle, file and
// volume and plays, or stops, it in the back end the settings chose; stop
// closes it and forgets the file; status answers about the movie state
// (media/movie.h) or probes a file for its MPEG kind.
#pragma once
#include <cstdint>

namespace vt {

inline constexpr uint8_t SLOT_MOVIE_PLAY = 71;
inline constexpr uint8_t SLOT_MOVIE_STOP = 72;
inline constexpr uint8_t SLOT_MOVIE_STATUS = 73;

// The play command's argument ids.
inline constexpr int MOVIE_ARG_FILE = 0;
inline constexpr int MOVIE_ARG_PLAY = 1;  // 1 play, 0 stop
inline constexpr int MOVIE_ARG_X = 2;
inline constexpr int MOVIE_ARG_Y = 3;
inline constexpr int MOVIE_ARG_WIDTH = 4;
inline constexpr int MOVIE_ARG_HEIGHT = 5;
inline constexpr int MOVIE_ARG_VOLUME = 6;
// The status command's: the first given is answered into MOVIE_INFO_OUTPUT.
inline constexpr int MOVIE_INFO_PLAYING = 0;
inline constexpr int MOVIE_INFO_X = 1;
inline constexpr int MOVIE_INFO_Y = 2;
inline constexpr int MOVIE_INFO_WIDTH = 3;
inline constexpr int MOVIE_INFO_HEIGHT = 4;
inline constexpr int MOVIE_INFO_VOLUME = 5;
inline constexpr int MOVIE_INFO_PROBE = 6;  // a file name: its MPEG kind
inline constexpr int MOVIE_INFO_OUTPUT = 7;

int32_t CmdMoviePlay();
int32_t CmdMovieStop();
int32_t CmdMovieStatus();

}  // namespace vt
