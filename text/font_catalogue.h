// The catalogue of installed faces and the eight text styles that draw with
// them, built once at start-up. Not built yet:
// text/font_catalogue_standin.cpp builds nothing.
#pragma once

namespace vt {

// Takes the list of installed faces (start-up).
void BuildFontCatalogue();

}  // namespace vt
