// Stand-in for text/glyphs.h until the glyphs are built: nothing is drawn,
// the advance is the fixed-pitch one, and the shutdown step is recorded.
#include "common/sjis.h"
#include "common/standin_log.h"
#include "text/glyphs.h"

namespace vt {

int32_t DrawGlyph(const char* text, int32_t, int32_t, uint8_t, uint8_t, int32_t size, int32_t, int32_t, uint8_t,
                  int32_t, int32_t, int32_t, uint8_t, ObjectNode*) {
  if (text == nullptr || size <= 0) return 0;
  return IsLeadByte(text[0]) ? size : size / 2;
}

void ReleaseTextSurfaces() { NoteShutdownStep("ReleaseTextSurfaces"); }

}  // namespace vt
