#include "layers/layers_reset.h"

#include "images/jpeg_decoder.h"
#include "images/png_decoder.h"
#include "layers/compositor.h"
#include "layers/image_sheet.h"
#include "layers/resample.h"

namespace vt {

void ResetLayers() {
  ResetCompositor();
  ResetPngDecoder();
  ResetImageSheets();
  ResetJpegDecoder();
  ResetResample();
}

}  // namespace vt
