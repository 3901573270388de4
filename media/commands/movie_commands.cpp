/*
 * Script commands for one movie whose rectangle, file name, volume and playing flag live in the
 * shared g_movieState. CmdMoviePlay merges the given arguments into that state, swaps the file,
 * sends the volume to whichever back end MovieUsesMci picks, and starts or stops playback.
 * CmdMovieStop closes the back end and resets the state. CmdMovieStatus copies one state value
 * into a script variable. Each command first evaluates its argument slot and returns -1 if that
 * fails; after that, GivenArgument answers only for this call's arguments.
 */
#include "media/commands/movie_commands.h"

#include <string>

#include "common/error_codes.h"
#include "common/errors.h"
#include "common/window_record.h"
#include "media/movie.h"
#include "platform/files/files.h"
#include "script/command_arguments.h"
#include "script/variables.h"

namespace vt {

namespace {

// Only checks that the file opens for reading. A handle of 0 means failure, and an opened handle
// is closed at once, so no file stays held.
bool Opens(const std::string& name) {
  const int handle = plat::OpenFileRead(name);
  if (handle == 0) return false;
  plat::CloseFile(handle);
  return true;
}

}  // namespace

int32_t CmdMoviePlay() {
  if (EvaluateCommandArguments(SLOT_MOVIE_PLAY) != 0) return -1;
  MovieState& m = g_movieState;
  // Indexed by id - MOVIE_ARG_X, so this order must match the ids X, Y, WIDTH, HEIGHT.
  int32_t* const fields[] = {&m.movieX, &m.movieY, &m.movieWidth, &m.movieHeight};
  for (int id = MOVIE_ARG_X; id <= MOVIE_ARG_HEIGHT; ++id) {
    const ArgumentEntry* a = GivenArgument(id);
    int32_t* field = fields[id - MOVIE_ARG_X];
    // The argument's operator combines the field's current value with the given one, so the new
    // value can depend on the old geometry.
    if (a != nullptr) *field = static_cast<int32_t>(ApplyAssignOperator(a->operatorNumber, *field, a->value));
  }
  if (const ArgumentEntry* file = GivenArgument(MOVIE_ARG_FILE)) {
    const std::string name = NormaliseMovieName(file->text);
    // A new file resets every coordinate not given in this same call: X and Y to 0, width and
    // height to the main window's logical size. Coordinates given with the file keep what the loop
    // above computed.
    if (GivenArgument(MOVIE_ARG_X) == nullptr) m.movieX = 0;
    if (GivenArgument(MOVIE_ARG_Y) == nullptr) m.movieY = 0;
    if (GivenArgument(MOVIE_ARG_WIDTH) == nullptr) m.movieWidth = MainWindow().logicalWidth;
    if (GivenArgument(MOVIE_ARG_HEIGHT) == nullptr) m.movieHeight = MainWindow().logicalHeight;
    // The open test comes after the reset, so a missing file still leaves the defaulted rectangle
    // while the old file name stays set.
    if (!Opens(name)) {
      ReportScriptErrorFormat(ERROR_FILE_NOT_FOUND, 1, name.c_str());
      return -1;
    }
    SetMovieFileName(name.c_str());
    // A freshly set file is not playing; play=1 is needed to start it.
    m.moviePlaying = 0;
  }
  if (const ArgumentEntry* volume = GivenArgument(MOVIE_ARG_VOLUME)) {
    // The volume is stored and sent to the active back end at once, even when nothing plays.
    m.movieVolume = static_cast<int32_t>(volume->value);
    if (MovieUsesMci()) {
      SetMciMovieVolume(m.movieVolume);
    } else {
      SetDirectShowVolume(m.movieVolume);
    }
  }
  const ArgumentEntry* play = GivenArgument(MOVIE_ARG_PLAY);
  if (play == nullptr) return 0;
  // Play 0 stops the active back end. Any value other than 0 or 1 is ignored and leaves the state
  // as it was.
  if (play->value == 0) {
    if (MovieUsesMci()) {
      StopMciMovie();
    } else {
      StopDirectShowMovie();
    }
    m.moviePlaying = 0;
    return 0;
  }
  if (play->value != 1) return 0;
  const plat::WindowHandle owner = MainWindow().handle;
  if (!MovieUsesMci()) {
    const MovieRect place = DrawnMovieRect();
    const int32_t r = OpenDirectShowMovie(owner, m.movieFileName, place.x, place.y, place.w, place.h, m.movieVolume);
    // The codes -1 and -2 each report their own script error. Any nonzero result fails the command
    // and leaves moviePlaying unchanged.
    if (r == -1) ReportScriptError(ERROR_MOVIE_NO_NAME, 0);
    if (r == -2) ReportScriptError(ERROR_MOVIE_NOT_PLAYED, 0);
    if (r != 0) return -1;
    m.moviePlaying = 1;
    return 0;
  }
  // MCI: the rectangle takes the width and height (not the far corner); a
  // movie that did not open leaves nothing playing.
  const MovieRect r = MciMovieRect();
  m.mciOpen = OpenMciMovie(owner, m.movieFileName, r.x, r.y, r.w, r.h);
  // The volume is applied after the open, whether or not it succeeded.
  SetMciMovieVolume(m.movieVolume);
  m.moviePlaying = m.mciOpen != 0 ? 1 : 0;
  return 0;
}

int32_t CmdMovieStop() {
  if (EvaluateCommandArguments(SLOT_MOVIE_STOP) != 0) return -1;
  if (MovieUsesMci()) {
    CloseMciMovie();
  } else {
    ReleaseMovieGraph();
  }
  MovieState& m = g_movieState;
  m.movieFileName[0] = '\0';
  m.moviePlaying = 0;
  // The next play starts at MOVIE_FULL_VOLUME unless it is given a volume.
  m.movieVolume = MOVIE_FULL_VOLUME;
  m.mciOpen = 0;
  return 0;
}

int32_t CmdMovieStatus() {
  if (EvaluateCommandArguments(SLOT_MOVIE_STATUS) != 0) return -1;
  const ArgumentEntry* out = GivenArgument(MOVIE_INFO_OUTPUT);
  const MovieState& m = g_movieState;
  int32_t answer = 0;
  // Only the first given query id, in this order, is answered. With none given, nothing is
  // written. Without an output argument, the answer is computed and dropped.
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
    // The probe reads the named file instead of the movie state.
    answer = ProbeMpegFile(probe->text);
  } else {
    return 0;
  }
  if (out != nullptr) WriteElementInt(out->variable, out->element, answer);
  return 0;
}

}  // namespace vt
