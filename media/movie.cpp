/*
 * Runs the script's movie play, stop and status commands over the shared g_movieState, choosing
 * the DirectShow or MCI player by g_movieBackend. Every player call goes through OnMainThread,
 * which waits, so its lambdas capture locals by reference and the player pointers change only on
 * the main thread. CmdMoviePlay updates the logical rectangle, file name and volume before it
 * opens or stops a player. The window procedure's end notices reach OnGraphEvent and OnMciNotify,
 * which clear moviePlaying. FitMovieWindow moves either window after a resize, and ResetMovie
 * releases both players directly.
 */
#include "media/movie.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "common/engine_settings.h"
#include "common/error_codes.h"
#include "common/program_paths.h"
#include "common/screen_state.h"
#include "common/sjis.h"
#include "common/window_record.h"
#include "media/sound_stream.h"
#include "media/sound_thread.h"
#include "platform/files/files.h"
#include "platform/desktop/messages.h"
#include "platform/core/record.h"
#include "script/command_arguments.h"
#include "common/errors.h"
#include "script/variables.h"

namespace vt {

MovieState g_movieState;

namespace {

// The players live on the main thread: a command on the script thread
// hands its player work over and waits.
void OnMainThread(const std::function<void()>& fn) { plat::RunOnMainThread(fn); }

bool UsesMci() { return g_movieBackend == MOVIE_MCI; }

// A name as the commands keep it: ASCII lower case, '\' separators.
std::string NormalisedName(const char* text) {
  // Truncated to MOVIE_NAME_SIZE - 1 bytes; the added terminator lets the in-place helpers stop at
  // the name's end.
  std::string name(text != nullptr ? text : "");
  if (name.size() >= MOVIE_NAME_SIZE) name.resize(MOVIE_NAME_SIZE - 1);
  name.push_back('\0');
  LowerCaseAscii(name.data());
  ReplaceByteSjis(name.data(), '/', '\\');
  name.pop_back();
  return name;
}

bool Opens(const std::string& name) {
  const int handle = plat::OpenFileRead(name);
  if (handle == 0) return false;
  plat::CloseFile(handle);
  return true;
}

int32_t Scaled(int32_t value, int32_t drawn, int32_t logical) {
  return logical != 0 ? static_cast<int32_t>(static_cast<int64_t>(value) * drawn / logical) : value;
}

// The picture MCI lays the movie over: the drawn picture, or in SCALE_COVER
// the logical picture fitted into the client area.
struct Picture {
  int32_t width, height, offsetX, offsetY;
};
Picture MciPicture() {
  Picture p{g_drawnWidth, g_drawnHeight, g_drawnOffsetX, g_drawnOffsetY};
  if (g_scaleMode != SCALE_COVER) return p;
  const int64_t lw = MainWindow().logicalWidth;
  const int64_t lh = MainWindow().logicalHeight;
  const int64_t cw = g_clientWidth;
  const int64_t ch = g_clientHeight;
  const int64_t ratioWidth = lw != 0 ? lw : 1;
  // Fits the logical aspect into the client area, with ratioWidth avoiding division by zero:
  // logical 640x480 in a 1920x1080 client is not height-limited (1080 is not above 1440), giving
  // 1440x1080 at offset 240,0; a 1280x1200 client gives 1280x960 at offset 0,120.
  if (ch > cw * lh / ratioWidth) {
    p.width = static_cast<int32_t>(cw);
    p.height = static_cast<int32_t>(cw * lh / ratioWidth);
  } else {
    p.width = lh != 0 ? static_cast<int32_t>(ch * lw / lh) : static_cast<int32_t>(cw);
    p.height = static_cast<int32_t>(ch);
  }
  p.offsetX = static_cast<int32_t>((cw - p.width) / 2);
  p.offsetY = static_cast<int32_t>((ch - p.height) / 2);
  return p;
}

struct MovieRect {
  int32_t x, y, w, h;
};
// The MCI movie window: the movie rectangle over the MCI picture.
MovieRect MciRect() {
  const Picture p = MciPicture();
  const MovieState& m = g_movieState;
  return {p.offsetX + m.movieX, p.offsetY + m.movieY, Scaled(m.movieWidth, p.width, MainWindow().logicalWidth),
          Scaled(m.movieHeight, p.height, MainWindow().logicalHeight)};
}

// Windows repaints what a hidden video window uncovers: the main window's
// picture is made wholly dirty.
void RepaintUnderMovie() {
  if (MainWindow().handle != 0) plat::PostMessage(MainWindow().handle, plat::WM_PAINT, 0, 0);
}

// Where a player shows its picture, and the sound device it plays through.
plat::MovieParams PlacedParams(plat::WindowHandle owner, int32_t x, int32_t y, int32_t w, int32_t h) {
  return {.owner = owner, .x = x, .y = y, .width = w, .height = h, .sound = g_directSound};
}

// Releases the player in `slot` of the movie state on the main thread, if
// there is one, and repaints what it covered.
void ReleasePlayer(plat::MoviePlayer* MovieState::*slot) {
  // The slot picks graph or mciMovie; an empty slot is left alone, so a second release does
  // nothing.
  OnMainThread([slot] {
    plat::MoviePlayer*& player = g_movieState.*slot;
    if (player == nullptr) return;
    plat::ReleaseMovie(player);
    player = nullptr;
    RepaintUnderMovie();
  });
}

}  // namespace

int32_t DirectShowAttenuation(int32_t volume) { return LevelToAttenuation(volume); }

int32_t MciAttenuation(int32_t volume) {
  // Scales 0..256 to 0..1000 and converts it to hundredths of a decibel clamped to -10000..0:
  // volume 128 gives n 500 and about -602, 256 gives 0, 0 or less gives the silent value, and
  // anything above 256 clamps to 0.
  const int64_t n = static_cast<int64_t>(volume) * 1000 / MOVIE_FULL_VOLUME;
  if (n <= 0) return plat::AUDIO_VOLUME_SILENT;
  const double a = 2000.0 * std::log10(static_cast<double>(n) / 1000.0);
  return static_cast<int32_t>(std::clamp(a, -10000.0, 0.0));
}

void SetMovieFileName(const char* name) {
  std::snprintf(g_movieState.movieFileName, MOVIE_NAME_SIZE, "%s", name != nullptr ? name : "");
}

void SetDirectShowVolume(int32_t volume) {
  const int32_t attenuation = DirectShowAttenuation(volume);
  OnMainThread([&] {
    if (g_movieState.graph != nullptr) plat::SetMovieVolume(g_movieState.graph, attenuation);
  });
}

void SetMciMovieVolume(int32_t volume) {
  const int32_t attenuation = MciAttenuation(volume);
  OnMainThread([&] {
    if (g_movieState.mciMovie != nullptr) plat::SetMovieVolume(g_movieState.mciMovie, attenuation);
  });
}

int32_t SetMovieWindowRect(int32_t x, int32_t y, int32_t w, int32_t h) {
  int32_t result = -1;
  OnMainThread([&] {
    // Stays -1 without a DirectShow player or when it refuses the rectangle.
    if (g_movieState.graph != nullptr && plat::SetMovieRect(g_movieState.graph, x, y, w, h)) result = 0;
  });
  return result;
}

int32_t OpenDirectShowMovie(plat::WindowHandle owner, const char* name, int32_t x, int32_t y, int32_t w, int32_t h,
                            int32_t volume) {
  // An empty name returns before the current player is released.
  if (name == nullptr || name[0] == '\0') return -1;
  ReleaseMovieGraph();
  plat::MovieParams params = PlacedParams(owner, x, y, w, h);
  params.volume = DirectShowAttenuation(volume);
  params.endMessage = WM_GRAPH_NOTIFY;
  int32_t result = -2;
  OnMainThread([&] {
    plat::MoviePlayer* player = nullptr;
    if (plat::OpenMovie(name, params, &player) != plat::MovieOpenResult::OK) return;
    // A player that refuses its rectangle is released, not kept, and result stays -2.
    if (!plat::SetMovieRect(player, x, y, w, h)) {
      plat::ReleaseMovie(player);
      return;
    }
    g_movieState.graph = player;
    result = 0;
  });
  return result;
}

int32_t OpenMciMovie(plat::WindowHandle owner, const char* name, int32_t x, int32_t y, int32_t w, int32_t h) {
  CloseMciMovie();
  plat::MovieParams params = PlacedParams(owner, x, y, w, h);
  params.volume = MciAttenuation(g_movieState.movieVolume);
  params.endMessage = plat::MM_MCINOTIFY;
  params.endWParam = MCI_NOTIFY_SUCCESSFUL;
  // Keeps the movie on its last frame after its end notice.
  params.keepAtEnd = true;
  int32_t result = 0;
  OnMainThread([&] {
    plat::MoviePlayer* player = nullptr;
    if (plat::OpenMovie(name != nullptr ? name : "", params, &player) != plat::MovieOpenResult::OK) return;
    g_movieState.mciMovie = player;
    result = 1;
  });
  // mciOpen is set here only on success; on failure the caller assigns the 0 return.
  if (result == 1) g_movieState.mciOpen = 1;
  return result;
}

void StopDirectShowMovie() {
  OnMainThread([] {
    if (g_movieState.graph != nullptr) plat::StopMovie(g_movieState.graph);
  });
}

void StopMciMovie() {
  OnMainThread([] {
    if (g_movieState.mciMovie != nullptr) plat::StopMovie(g_movieState.mciMovie);
  });
}

void ReleaseMovieGraph() {
  plat::Record("ReleaseMovieGraph", "");
  ReleasePlayer(&MovieState::graph);
}

void CloseMciMovie() {
  plat::Record("CloseMciMovie", "");
  ReleasePlayer(&MovieState::mciMovie);
}

int32_t DrainGraphEvents() {
  // Only a taken end releases the player, leaving graph null.
  if (g_movieState.graph == nullptr || !plat::TakeMovieEnd(g_movieState.graph)) return 0;
  ReleaseMovieGraph();
  return 1;
}

void OnGraphEvent() {
  if (DrainGraphEvents() == 1) g_movieState.moviePlaying = 0;
}

void OnMciNotify(uint64_t wParam) {
  // The end is taken from the player whatever wParam is, but the player stays open; moviePlaying
  // clears only for a successful end while an MCI movie is open.
  if (g_movieState.mciMovie != nullptr) plat::TakeMovieEnd(g_movieState.mciMovie);
  if (g_movieState.mciOpen != 0 && wParam == MCI_NOTIFY_SUCCESSFUL) g_movieState.moviePlaying = 0;
}

bool MovieOccupiesWindow() {
  // An MCI movie holds the window until stopped, even on its last frame; a DirectShow one only
  // while it plays.
  return UsesMci() ? g_movieState.mciOpen.load() != 0 : g_movieState.moviePlaying.load() != 0;
}

void FitMovieWindow() {
  const MovieState& m = g_movieState;
  const int32_t lw = MainWindow().logicalWidth;
  const int32_t lh = MainWindow().logicalHeight;
  if (m.graph != nullptr) {
    // Same placement as FitFlashWindow: positions scale by client over logical size plus the
    // centring margin, sizes by drawn over logical size.
    const double sx = lw != 0 ? static_cast<double>(g_clientWidth) / lw : 1.0;
    const double sy = lh != 0 ? static_cast<double>(g_clientHeight) / lh : 1.0;
    const double ox = (g_clientWidth - g_drawnWidth) / 2;
    const double oy = (g_clientHeight - g_drawnHeight) / 2;
    SetMovieWindowRect(static_cast<int32_t>(m.movieX * sx + ox), static_cast<int32_t>(m.movieY * sy + oy),
                       Scaled(m.movieWidth, g_drawnWidth, lw), Scaled(m.movieHeight, g_drawnHeight, lh));
  }
  if (m.mciMovie != nullptr) {
    const MovieRect r = MciRect();
    // r is captured by reference, relying on OnMainThread waiting.
    OnMainThread([&] { plat::SetMovieRect(g_movieState.mciMovie, r.x, r.y, r.w, r.h); });
  }
}

int32_t ProbeMpegFile(const char* name) {
  const std::string path = std::string(g_workingFolder) + NormalisedName(name);
  const int handle = plat::OpenFileRead(path);
  if (handle == 0) return MPEG_PROBE_MISSING;
  // A missing file gives MPEG_PROBE_MISSING; fewer than five bytes give MPEG_PROBE_OTHER.
  uint8_t head[5] = {};
  const int64_t got = plat::ReadFile(handle, head, sizeof head);
  plat::CloseFile(handle);
  // The first four bytes must be the MPEG pack start code 00 00 01 BA; the fifth byte's top bits
  // then tell the kind: 0010 for MPEG-1 (0x21 passes), 01 for MPEG-2 (0x44 passes), and anything
  // else is other.
  if (got < 4 || head[0] != 0x00 || head[1] != 0x00 || head[2] != 0x01 || head[3] != 0xBA) return MPEG_PROBE_OTHER;
  if (got < 5) return MPEG_PROBE_OTHER;
  if ((head[4] & 0xF0) == 0x20) return MPEG_PROBE_MPEG1;
  if (head[4] >= 0x40 && head[4] <= 0x7F) return MPEG_PROBE_MPEG2;
  return MPEG_PROBE_OTHER;
}

int32_t CmdMoviePlay() {
  if (EvaluateCommandArguments(SLOT_MOVIE_PLAY) != 0) return -1;
  MovieState& m = g_movieState;
  // Indexed by id - MOVIE_ARG_X, so the X, Y, width and height ids must stay consecutive and in
  // this order; each given value passes through its assignment operator.
  int32_t* const fields[] = {&m.movieX, &m.movieY, &m.movieWidth, &m.movieHeight};
  for (int id = MOVIE_ARG_X; id <= MOVIE_ARG_HEIGHT; ++id) {
    const ArgumentEntry* a = GivenArgument(id);
    int32_t* field = fields[id - MOVIE_ARG_X];
    if (a != nullptr) *field = static_cast<int32_t>(ApplyAssignOperator(a->operatorNumber, *field, a->value));
  }
  if (const ArgumentEntry* file = GivenArgument(MOVIE_ARG_FILE)) {
    const std::string name = NormalisedName(file->text);
    // A new file resets each coordinate not given in this call to the full logical screen.
    if (GivenArgument(MOVIE_ARG_X) == nullptr) m.movieX = 0;
    if (GivenArgument(MOVIE_ARG_Y) == nullptr) m.movieY = 0;
    if (GivenArgument(MOVIE_ARG_WIDTH) == nullptr) m.movieWidth = MainWindow().logicalWidth;
    if (GivenArgument(MOVIE_ARG_HEIGHT) == nullptr) m.movieHeight = MainWindow().logicalHeight;
    // On a missing file the rectangle is already changed but the stored name is not.
    if (!Opens(name)) {
      ReportScriptErrorFormat(ERROR_FILE_NOT_FOUND, 1, name.c_str());
      return -1;
    }
    SetMovieFileName(name.c_str());
    m.moviePlaying = 0;
  }
  // A given volume reaches the current player at once, even without a play argument.
  if (const ArgumentEntry* volume = GivenArgument(MOVIE_ARG_VOLUME)) {
    m.movieVolume = static_cast<int32_t>(volume->value);
    if (UsesMci()) {
      SetMciMovieVolume(m.movieVolume);
    } else {
      SetDirectShowVolume(m.movieVolume);
    }
  }
  const ArgumentEntry* play = GivenArgument(MOVIE_ARG_PLAY);
  if (play == nullptr) return 0;
  // Stop keeps the player open; a later play of 1 opens it afresh from the stored name.
  if (play->value == 0) {
    if (UsesMci()) {
      StopMciMovie();
    } else {
      StopDirectShowMovie();
    }
    m.moviePlaying = 0;
    return 0;
  }
  if (play->value != 1) return 0;
  const plat::WindowHandle owner = MainWindow().handle;
  if (!UsesMci()) {
    // Position is the drawn offset plus the unscaled logical position; only the size is scaled.
    const int32_t x = g_drawnOffsetX + m.movieX;
    const int32_t y = g_drawnOffsetY + m.movieY;
    const int32_t w = Scaled(m.movieWidth, g_drawnWidth, MainWindow().logicalWidth);
    const int32_t h = Scaled(m.movieHeight, g_drawnHeight, MainWindow().logicalHeight);
    const int32_t r = OpenDirectShowMovie(owner, m.movieFileName, x, y, w, h, m.movieVolume);
    if (r == -1) ReportScriptError(ERROR_MOVIE_NO_NAME, 0);
    if (r == -2) ReportScriptError(ERROR_MOVIE_NOT_PLAYED, 0);
    if (r != 0) return -1;
    m.moviePlaying = 1;
    return 0;
  }
  // MCI: the rectangle takes the width and height (not the far corner); a
  // movie that did not open leaves nothing playing.
  const MovieRect r = MciRect();
  m.mciOpen = OpenMciMovie(owner, m.movieFileName, r.x, r.y, r.w, r.h);
  // The volume is applied again once the player exists; without one it does nothing.
  SetMciMovieVolume(m.movieVolume);
  m.moviePlaying = m.mciOpen != 0 ? 1 : 0;
  return 0;
}

int32_t CmdMovieStop() {
  if (EvaluateCommandArguments(SLOT_MOVIE_STOP) != 0) return -1;
  // Only the current back end's player is released before the state returns to no file and full
  // volume.
  if (UsesMci()) {
    CloseMciMovie();
  } else {
    ReleaseMovieGraph();
  }
  MovieState& m = g_movieState;
  m.movieFileName[0] = '\0';
  m.moviePlaying = 0;
  m.movieVolume = MOVIE_FULL_VOLUME;
  m.mciOpen = 0;
  return 0;
}

int32_t CmdMovieStatus() {
  if (EvaluateCommandArguments(SLOT_MOVIE_STATUS) != 0) return -1;
  const ArgumentEntry* out = GivenArgument(MOVIE_INFO_OUTPUT);
  const MovieState& m = g_movieState;
  int32_t answer = 0;
  // The queries are tested in this fixed order and only the first given is answered; with none
  // given nothing is written.
  if (GivenArgument(MOVIE_INFO_PLAYING) != nullptr) {
    answer = m.moviePlaying;
  } else if (GivenArgument(MOVIE_INFO_X) != nullptr) {
    answer = m.movieX;
  } else if (GivenArgument(MOVIE_INFO_Y) != nullptr) {
    answer = m.movieY;
  } else if (GivenArgument(MOVIE_INFO_WIDTH) != nullptr) {
    answer = m.movieWidth;
  } else if (GivenArgument(MOVIE_INFO_HEIGHT) != nullptr) {
    answer = m.movieHeight;
  } else if (GivenArgument(MOVIE_INFO_VOLUME) != nullptr) {
    answer = m.movieVolume;
  } else if (const ArgumentEntry* probe = GivenArgument(MOVIE_INFO_PROBE)) {
    answer = ProbeMpegFile(probe->text);
  } else {
    return 0;
  }
  // Without an output variable the answer, the probe included, is computed but not stored.
  if (out != nullptr) WriteElementInt(out->variable, out->element, answer);
  return 0;
}

void ResetMovie() {
  MovieState& m = g_movieState;
  // Released directly on the calling thread, without the repaint ReleasePlayer does.
  if (m.graph != nullptr) plat::ReleaseMovie(m.graph);
  if (m.mciMovie != nullptr) plat::ReleaseMovie(m.mciMovie);
  m.graph = nullptr;
  m.mciMovie = nullptr;
  m.movieFileName[0] = '\0';
  m.mciOpen = 0;
  m.moviePlaying = 0;
  m.movieX = m.movieY = m.movieWidth = m.movieHeight = 0;
  m.movieVolume = MOVIE_FULL_VOLUME;
}

}  // namespace vt
