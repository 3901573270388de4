// Glyphs: each character rendered into a 1-bit cell of its text style and
// blitted into a layer. Not built yet: text/glyphs_standin.cpp draws
// nothing.
#pragma once

namespace vt {

// Releases the text styles' fonts and cells (shutdown).
void ReleaseTextSurfaces();

}  // namespace vt
