/*
 * Answers true to the movie code's decodeThread question for the real back end.
 */
#include "platform/media/movie_backend.h"

namespace plat {

namespace {
bool DecodeThread() { return true; }
}  // namespace

const detail::MovieBackend detail::SDL_MOVIE = {
    .decodeThread = DecodeThread,
};

}  // namespace plat
