// The GPU layer pass: while the GPU composes, it draws the layer tree's
// texture tiles and motion players into the scene-capture layer; the image
// operation command pastes a layer's tiles into another and captures the
// scene into a layer. Not built yet: render/gpu_pass_standin.cpp draws
// nothing and records the command's calls.
#pragma once
#include <cstdint>

namespace vt {

// Draws the scene: 0, non-zero on failure.
int32_t RenderSceneGpu();

struct ObjectNode;
// The target's texture tiles pasted into the second layer's: 0.
int32_t PasteLayerTilesGpu(ObjectNode* target, ObjectNode* second);
// The composed scene captured into the target (through the second layer):
// 0.
int32_t CaptureSceneGpu(ObjectNode* target, ObjectNode* second);

}  // namespace vt
