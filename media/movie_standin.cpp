// Stand-in for media/movie.h until movies are built: no movie plays; the
// shutdown steps are recorded.
#include "common/standin_log.h"
#include "media/movie.h"

namespace vt {

bool MovieOccupiesWindow() { return false; }

void ReleaseMovieGraph() { NoteShutdownStep("ReleaseMovieGraph"); }

void CloseMciMovie() { NoteShutdownStep("CloseMciMovie"); }

void FitMovieWindow() {}

}  // namespace vt
