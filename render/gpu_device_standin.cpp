// Stand-in for render/gpu_device.h until the GPU device is built: no device
// is made; the shutdown steps are recorded.
#include "common/standin_log.h"
#include "render/gpu_device.h"

namespace vt {

int32_t g_standInInitDirect3DResult = 0;

int32_t InitDirect3D() { return g_standInInitDirect3DResult; }

void ReleaseRenderTargets() { NoteShutdownStep("ReleaseRenderTargets"); }

void ReleaseDirect3D() { NoteShutdownStep("ReleaseDirect3D"); }

void ResetGpuDevice() { g_standInInitDirect3DResult = 0; }

}  // namespace vt
