// The GPU layer pass: while the GPU composes, it draws the layer tree's
// texture tiles and motion players into the scene-capture layer. Not built
// yet: render/gpu_pass_standin.cpp draws nothing.
#pragma once
#include <cstdint>

namespace vt {

// Draws the scene: 0, non-zero on failure.
int32_t RenderSceneGpu();

}  // namespace vt
