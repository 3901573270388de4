// Builds of the blend row kernels. The kernels give the same bytes at every
// level; the level only picks the instructions.
#pragma once
#include "pixels/blend.h"

namespace vt::blend {

enum class KernelLevel { SCALAR, SSE2, AVX2 };

// The level that goes with the installed pixel operations: scalar where the
// settings force the older set (level 1), else the vector kernels, 32 bytes
// wide where the pixel operations run their AVX2 bodies (g_avx2Kernels).
KernelLevel InstalledKernelLevel();
// Whether the build and the processor run a level.
bool KernelLevelSupported(KernelLevel level);
// Fills the four kernel tables with the kernels of a level (which must be
// supported), computing every entry by the common formulas.
void FillCommonKernels(BlendKernelTables* tables, KernelLevel level);
// The common kernels, then the entries that the span operations of the pixel
// operation table serve instead (modes 0, 1, 3 and 5; modes 2, 6, 7, 13 and
// 17 at full opacity give the same bytes as the common kernels). Those call
// the installed slot on every call.
void FillKernelTables(BlendKernelTables* tables, KernelLevel level);

}  // namespace vt::blend
