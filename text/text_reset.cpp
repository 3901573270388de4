/*
 * Returns text display to start-up: message record and keys, typewriter, text styles, then font
 * catalogue.
 */
#include "text/text_reset.h"

#include "text/font_catalogue.h"
#include "text/message_state.h"
#include "text/text_style.h"
#include "text/typewriter.h"

namespace vt {

void ResetText() {
  ResetMessageState();
  ResetTypewriter();
  ResetTextStyles();
  ResetFontCatalogue();
}

}  // namespace vt
