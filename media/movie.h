// Movies: one movie at a time, with sound, over the main window's picture.
// Not built yet: media/movie_standin.cpp plays nothing.
#pragma once

namespace vt {

// A movie occupies the main window (the frame is then not composed).
bool MovieOccupiesWindow();
// Release the movie of each of the two players (shutdown).
void ReleaseMovieGraph();
void CloseMciMovie();
// Moves the movie window, while there is one, over the drawn picture of
// the main window (after its size changed).
void FitMovieWindow();

}  // namespace vt
