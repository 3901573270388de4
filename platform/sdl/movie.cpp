#include "platform/media/movie_backend.h"

namespace plat {

namespace {
bool DecodeThread() { return true; }
// Real time passes while a frame decodes: a late frame shows once it is
// there, and the pump goes on meanwhile.
bool WaitForDecoding() { return false; }
}  // namespace

const detail::MovieBackend detail::SDL_MOVIE = {
    .decodeThread = DecodeThread,
    .waitForDecoding = WaitForDecoding,
};

}  // namespace plat
