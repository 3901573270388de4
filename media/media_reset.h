// The reset of sound, movies and the motion bridge: the sound thread's
// state back to "not started". Called by ResetEngine (shell/engine_reset.h).
#pragma once

namespace vt {

void ResetMedia();

}  // namespace vt
