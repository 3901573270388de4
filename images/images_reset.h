// The reset of the images: the PNG and JPEG decoders' reading state and the
// image sheets' decoder back to their start-up state. Called by ResetEngine
// (shell/engine_reset.h).
#pragma once

namespace vt {

void ResetImages();

}  // namespace vt
