#include "platform/media/movie.h"

#include <atomic>

#include "platform/media/movie_backend.h"

namespace plat {

namespace {
std::atomic<HeadlessMovieThread> g_mode{HeadlessMovieThread::NONE};
bool DecodeThread() { return g_mode.load() != HeadlessMovieThread::NONE; }
bool WaitForDecoding() { return g_mode.load() == HeadlessMovieThread::WAITED; }
}  // namespace

void SetHeadlessMovieThread(HeadlessMovieThread mode) { g_mode.store(mode); }

const detail::MovieBackend detail::HEADLESS_MOVIE = {
    .decodeThread = DecodeThread,
    .waitForDecoding = WaitForDecoding,
};

}  // namespace plat
