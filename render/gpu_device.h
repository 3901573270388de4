// The GPU device that composes layers when the motion plug-in asks for GPU
// composition: made at the end of start-up, released at shutdown. Not built
// yet: render/gpu_device_standin.cpp makes no device.
#pragma once
#include <cstdint>

namespace vt {

// Makes the device: 0, 1 when the engine is to go on drawing on the
// processor, -1 when the program is to end.
int32_t InitDirect3D();
// Releases the device's render targets, then the device (shutdown).
void ReleaseRenderTargets();
void ReleaseDirect3D();

// Stand-in hook: what InitDirect3D returns (tests set it).
extern int32_t g_standInInitDirect3DResult;

void ResetGpuDevice();

}  // namespace vt
