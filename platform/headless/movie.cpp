/*
 * Answers the movie backend's decodeThread query with a flag that starts off and is changed only
 * by SetHeadlessMovieThread.
 */
#include "platform/media/movie.h"

#include <atomic>

#include "platform/media/movie_backend.h"

namespace plat {

namespace {
std::atomic<bool> g_decodeThread{false};
bool DecodeThread() { return g_decodeThread.load(); }
}  // namespace

void SetHeadlessMovieThread(bool on) { g_decodeThread.store(on); }

const detail::MovieBackend detail::HEADLESS_MOVIE = {
    .decodeThread = DecodeThread,
};

}  // namespace plat
