/*
 * Puts the PNG decoder, the image sheets and the JPEG decoder back to their start-up state.
 */
#include "images/images_reset.h"

#include "images/image_sheet.h"
#include "images/jpeg_decoder.h"
#include "images/png_decoder.h"

namespace vt {

void ResetImages() {
  // This also switches the PNG fast way back on, undoing any SetPngLibpngOnly(true).
  ResetPngDecoder();
  ResetImageSheets();
  ResetJpegDecoder();
}

}  // namespace vt
