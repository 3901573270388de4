// Stand-in for text/glyphs.h until the glyphs are built: the shutdown step
// is recorded.
#include "common/standin_log.h"
#include "text/glyphs.h"

namespace vt {

void ReleaseTextSurfaces() { NoteShutdownStep("ReleaseTextSurfaces"); }

}  // namespace vt
