// The reset of sound, movies, the Flash host and the motion bridge: the
// sound thread ended and its state back to "not started", the movie players
// released, the Flash host's state and the motion plug-in forgotten. Called
// by ResetEngine (shell/engine_reset.h).
#pragma once

namespace vt {

void ResetMedia();

}  // namespace vt
