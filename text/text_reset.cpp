#include "text/text_reset.h"

#include "text/font_catalogue.h"
#include "text/message_state.h"
#include "text/text_style.h"

namespace vt {

void ResetText() {
  ResetMessageState();
  ResetTextStyles();
  ResetFontCatalogue();
}

}  // namespace vt
