// Movies: a script plays one movie at a time, with sound, in a window laid
// over the main window's picture; the three movie commands play, stop and
// query it. Both movie back ends of the settings (MovieBackend) play
// through the platform's movie player (platform/media/movie.h) and keep their
// own behaviour: DirectShow releases the movie at its end and pauses the
// frame while it plays; MCI keeps the movie open on its last frame, and
// the frame paused, until the stop command. The window procedure hands the
// two end notices to OnGraphEvent and OnMciNotify; the shutdown releases
// both.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/media/movie.h"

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

// What the MPEG probe answers.
inline constexpr int32_t MPEG_PROBE_MISSING = 0;
inline constexpr int32_t MPEG_PROBE_MPEG1 = 1;
inline constexpr int32_t MPEG_PROBE_MPEG2 = 2;
inline constexpr int32_t MPEG_PROBE_OTHER = 255;

// The DirectShow end notice (the main window's WM_APP + 1) and the MCI
// notice's success value.
inline constexpr uint32_t WM_GRAPH_NOTIFY = plat::WM_APP + 1;
inline constexpr uint64_t MCI_NOTIFY_SUCCESSFUL = 1;

inline constexpr size_t MOVIE_NAME_SIZE = 4096;
inline constexpr int32_t MOVIE_FULL_VOLUME = 256;

// The start-up values are those ResetMovie restores.
struct MovieState {
  char movieFileName[MOVIE_NAME_SIZE] = {};                         // lower-cased ASCII, '\' separators
  std::atomic<int32_t> mciOpen = 0;                                 // 1 while an MCI movie is open
  std::atomic<int8_t> moviePlaying = 0;                             // 1 while a movie plays
  int32_t movieX = 0, movieY = 0, movieWidth = 0, movieHeight = 0;  // logical screen pixels
  int32_t movieVolume = MOVIE_FULL_VOLUME;                          // 0..256
  // The players of the two back ends (main thread only).
  plat::MoviePlayer* graph = nullptr;     // DirectShow
  plat::MoviePlayer* mciMovie = nullptr;  // MCI
};
extern MovieState g_movieState;

int32_t CmdMoviePlay();
int32_t CmdMovieStop();
int32_t CmdMovieStatus();

// The DirectShow player: 0, -1 (empty name), -2 (it did not open).
int32_t OpenDirectShowMovie(plat::WindowHandle owner, const char* name, int32_t x, int32_t y, int32_t w, int32_t h,
                            int32_t volume);
// The MCI player: 1 opened, 0 failed.
int32_t OpenMciMovie(plat::WindowHandle owner, const char* name, int32_t x, int32_t y, int32_t w, int32_t h);
// Moves the DirectShow movie window: 0, or -1 without one or when the
// position is refused.
int32_t SetMovieWindowRect(int32_t x, int32_t y, int32_t w, int32_t h);
void SetMovieFileName(const char* name);
// Volume 0..256: DirectShow as the sound levels map it (4000 x log10(v /
// 256) hundredths), MCI linearly (v x 1000 / 256 as 2000 x log10(n / 1000)).
void SetDirectShowVolume(int32_t volume);
void SetMciMovieVolume(int32_t volume);
int32_t DirectShowAttenuation(int32_t volume);
int32_t MciAttenuation(int32_t volume);
void StopDirectShowMovie();
void StopMciMovie();
// Release the movie of each of the two players (also the shutdown).
void ReleaseMovieGraph();
void CloseMciMovie();
// The end notices: WM_APP + 1, and MM_MCINOTIFY / WM_USER + 200.
void OnGraphEvent();
// 1 when the DirectShow movie ended (it is then released), else 0.
int32_t DrainGraphEvents();
void OnMciNotify(uint64_t wParam);
// The first bytes of a file (working folder + name): MPEG_PROBE_*.
int32_t ProbeMpegFile(const char* name);

// A movie occupies the main window (the frame is then not composed).
bool MovieOccupiesWindow();
// Moves the movie window, while there is one, over the drawn picture of
// the main window (after its size changed).
void FitMovieWindow();

void ResetMovie();

}  // namespace vt
