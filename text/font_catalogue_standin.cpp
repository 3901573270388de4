// Stand-in for text/font_catalogue.h until the catalogue is built.
#include "text/font_catalogue.h"

namespace vt {

void BuildFontCatalogue() {}

}  // namespace vt
