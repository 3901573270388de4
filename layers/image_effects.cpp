/*
 * Applies one numbered effect to a clamped rectangle of a layer's picture. ApplyImageEffect sorts
 * the effect into in-place work (threshold, fills), run by RunInPlace, or new-picture work, run by
 * RunKernel into a fresh or reused buffer; the result replaces the target's picture or becomes the
 * second layer's. For the copies, MoveMotionPlayer hands over the target's motion player and
 * CopyDisplayFields its display properties. Each change is followed by MarkLayerDirty so the
 * compositor recomposes the area.
 */
#include "layers/image_effects.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/error_codes.h"
#include "common/errors.h"
#include "layers/dirty_rects.h"
#include "layers/layer_image.h"
#include "layers/layer_record.h"
#include "pixels/effect_kernels.h"
#include "script/object_tree.h"

namespace vt {

namespace {

// Null until SetMotionPlayerMove installs it; MoveMotionPlayer then moves the player without
// calling out.
void (*g_motionPlayerMove)(LayerRecord* from, LayerRecord* to) = nullptr;

LayerRecord* RecordOf(const ObjectNode* node) {
  return node != nullptr ? static_cast<LayerRecord*>(node->payload) : nullptr;
}

// Effects 19 and 24 to 26 work on a picture in place and keep its size.
bool IsInPlace(int32_t effect) {
  return effect == EFFECT_THRESHOLD || (effect >= EFFECT_FILL && effect <= EFFECT_FILL_LAST);
}

// Numbers in neither list (13 to 18, 28, 30 to 36 and any other) make ApplyImageEffect return 0
// with nothing changed.
bool MakesNewPicture(int32_t effect) {
  switch (effect) {
    case EFFECT_BRIGHTNESS:
    case EFFECT_BLUR:
    case EFFECT_BLUR_HORIZONTAL:
    case EFFECT_BLUR_VERTICAL:
    case EFFECT_BLUR_RUNNING:
    case EFFECT_SHADOW:
    case EFFECT_SHADOW_RUNNING:
    case EFFECT_COPY_DISPLAY:
    case EFFECT_COPY:
    case EFFECT_SCATTER:
    case EFFECT_MIRROR:
    case EFFECT_COLOUR_BALANCE:
    case EFFECT_MOSAIC:
    case EFFECT_WAVE_HORIZONTAL:
    case EFFECT_WAVE_VERTICAL:
    case EFFECT_WAVE_BOTH:
    case EFFECT_NEGATIVE:
    case EFFECT_SATURATION:
    case EFFECT_FLIP_VERTICAL:
    case EFFECT_SEPIA:
    case EFFECT_SWIRL:
      return true;
    default:
      return false;
  }
}

// The kernel of an effect that makes a new picture; false when its scratch
// cannot be allocated.
bool RunKernel(int32_t effect, const EffectBuffers& b, int32_t v, int32_t u, uint8_t hasAlpha) {
  // Only the blurs, the shadows and the swirl can fail; every other case, the default included,
  // answers true.
  switch (effect) {
    case EFFECT_BRIGHTNESS:
      EffectBrightness(b, v);
      return true;
    case EFFECT_BLUR:
      return EffectBlur(b, v, hasAlpha);
    case EFFECT_BLUR_HORIZONTAL:
      return EffectBlurHorizontal(b, v, hasAlpha);
    case EFFECT_BLUR_VERTICAL:
      return EffectBlurVertical(b, v, hasAlpha);
    case EFFECT_BLUR_RUNNING:
      return EffectBlurRunning(b, v, hasAlpha);
    case EFFECT_SHADOW:
      return EffectShadow(b, v);
    case EFFECT_SHADOW_RUNNING:
      return EffectShadowRunning(b, v, hasAlpha);
    case EFFECT_COPY_DISPLAY:
    case EFFECT_COPY:
      CopyRectRows(b);
      return true;
    case EFFECT_SCATTER:
      EffectScatter(b, v);
      return true;
    case EFFECT_MIRROR:
      EffectMirror(b);
      return true;
    case EFFECT_COLOUR_BALANCE:
      EffectColourBalance(b, v);
      return true;
    case EFFECT_MOSAIC:
      EffectMosaic(b, v);
      return true;
    case EFFECT_WAVE_HORIZONTAL:
    case EFFECT_WAVE_VERTICAL:
    case EFFECT_WAVE_BOTH:
      // 21, 22 and 23 become the wave's last argument 1, 2 and 3.
      EffectWave(b, v, u, effect - EFFECT_WAVE_HORIZONTAL + 1);
      return true;
    case EFFECT_NEGATIVE:
      EffectNegative(b);
      return true;
    case EFFECT_SATURATION:
      SaturateRect(b, v);
      return true;
    case EFFECT_FLIP_VERTICAL:
      EffectFlipVertical(b);
      return true;
    case EFFECT_SEPIA:
      EffectSepia(b);
      return true;
    case EFFECT_SWIRL:
      return EffectSwirl(b, v);
    default:
      return true;
  }
}

// The threshold or a fill on a picture in place; the fill's new
// per-pixel-alpha flag, or -1 to keep it.
int32_t RunInPlace(int32_t effect, PictureView picture, PixelRect rect, int32_t v, int32_t fillMode) {
  // The threshold leaves the alpha flag alone; a fill returns the flag EffectFill decides.
  if (effect == EFFECT_THRESHOLD) {
    EffectThreshold(picture, rect, v);
    return -1;
  }
  return EffectFill(picture, rect, static_cast<uint32_t>(v), fillMode);
}

// Only for a kernel's scratch failure: AllocImageBuffer reports its own.
void ReportNoMemory() { ReportErrorFormat(ERROR_FILE_NO_MEMORY, 1, ""); }

// A text of the record: the bytes, never the block (each record frees its
// own).
void CopyText(char* to, const char* from) {
  // Copies a fixed LAYER_TEXT_SIZE - 1 bytes and terminates the last, so both texts must be blocks
  // of that size.
  if (to == nullptr || from == nullptr || to == from) return;
  std::memcpy(to, from, LAYER_TEXT_SIZE - 1);
  to[LAYER_TEXT_SIZE - 1] = '\0';
}

// The picture, its size, the motion player and the file name are left to the caller; FreeGifFrames
// is called on the target last.
void CopyDisplayFields(LayerRecord* to, const LayerRecord* from) {
  if (to == from) return;
  to->visible = from->visible;
  to->opacity = from->opacity;
  to->userValue1 = from->userValue1;
  to->userValue2 = from->userValue2;
  to->x = from->x;
  to->y = from->y;
  to->progress = from->progress;
  to->softness = from->softness;
  to->blendMode = from->blendMode;
  to->hasAlpha = from->hasAlpha;
  CopyText(to->maskName, from->maskName);
  CopyText(to->secondLayerName, from->secondLayerName);
  to->x100 = from->x100;
  to->y100 = from->y100;
  to->scaleX = from->scaleX;
  to->scaleY = from->scaleY;
  to->centreX = from->centreX;
  to->centreY = from->centreY;
  to->playerX = from->playerX;
  to->playerY = from->playerY;
  to->userValue3 = from->userValue3;
  to->angleX = from->angleX;
  to->angleY = from->angleY;
  to->angleZ = from->angleZ;
  to->saturation = from->saturation;
  to->colourTone = from->colourTone;
  to->userByte = from->userByte;
  to->secondLayerFactor = from->secondLayerFactor;
  FreeGifFrames(to);
}

// The copies hand the target's motion player to the second layer, which
// releases its own first; the player table follows.
void MoveMotionPlayer(int32_t effect, LayerRecord* from, LayerRecord* to) {
  // Nothing moves unless the records differ and the target holds a player.
  if (from == to || from->gpuKind != GPU_KIND_PLAYER || from->motionPlayer == nullptr) return;
  if (to->motionPlayer != nullptr) ReleaseMotionPlayer(to);
  to->gpuKind = GPU_KIND_PLAYER;
  to->motionPlayer = from->motionPlayer;
  CopyText(to->imageFileName, from->imageFileName);
  // The hook sees both records while the source still holds its player and file name.
  if (g_motionPlayerMove != nullptr) g_motionPlayerMove(from, to);
  from->gpuKind = GPU_KIND_TEXTURE;
  from->motionPlayer = nullptr;
  if (from->imageFileName != nullptr) from->imageFileName[0] = '\0';
  // Only the plain copy sets the second layer's motion values to 1 and its switch to 1.
  if (effect == EFFECT_COPY) {
    to->motionValue1 = to->motionValue2 = to->motionValue3 = 1.0f;
    to->motionSwitch = 1;
  }
}

}  // namespace

void SetMotionPlayerMove(void (*move)(LayerRecord* from, LayerRecord* to)) { g_motionPlayerMove = move; }

int32_t ApplyImageEffect(int32_t effect, ObjectNode* target, ObjectNode* second, int32_t x1, int32_t y1, int32_t x2,
                         int32_t y2, int32_t v, int32_t u, int32_t n, int32_t fillMode) {
  LayerRecord* source = RecordOf(target);
  // A target without a record or a picture is no error: 0, nothing changed.
  if (source == nullptr || source->pixels == nullptr || source->width <= 0 || source->height <= 0) return 0;
  const bool inPlace = IsInPlace(effect);
  if (!inPlace && !MakesNewPicture(effect)) return 0;
  const int32_t width = source->width;
  const int32_t height = source->height;
  // Example: in a 640 by 480 picture, (-5, 10)-(700, 20) becomes (0, 10)-(639, 20); (700, 0)-(800,
  // 10) becomes (700, 0)-(639, 10), which returns 0.
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, width - 1);
  y2 = std::min(y2, height - 1);
  if (x1 > x2 || y1 > y2) return 0;
  const PixelRect rect{x1, y1, x2, y2};
  const int32_t w = rect.Width();
  const int32_t h = rect.Height();
  const ConstPictureView picture = Picture(source->pixels, width, height);

  if (n == 0) {
    if (effect == EFFECT_COPY_DISPLAY || effect == EFFECT_COPY) return 0;
    if (inPlace) {
      // The size stays, so one mark covers the changed area; only a fill's flag touches hasAlpha.
      const int32_t flag = RunInPlace(effect, Picture(source->pixels, width, height), rect, v, fillMode);
      if (flag >= 0) source->hasAlpha = static_cast<uint8_t>(flag);
      MarkLayerDirty(target);
      return 0;
    }
    // The result has the rectangle's size; the source picture stays until the kernel has read it.
    uint8_t* out = AllocImageBuffer(nullptr, w, h, nullptr);  // reports its failures
    if (out == nullptr) return -1;
    const EffectBuffers b{Picture(out, w, h), picture, rect};
    if (!RunKernel(effect, b, v, u, source->hasAlpha)) {
      std::free(out);
      ReportNoMemory();
      return -1;
    }
    // Marked twice: once with the old size, so the area the uncropped picture covered is
    // recomposed, and once with the new size.
    MarkLayerDirty(target);
    std::free(source->pixels);
    source->pixels = out;
    source->width = w;
    source->height = h;
    MarkLayerDirty(target);
    return 0;
  }

  LayerRecord* dest = RecordOf(second);
  if (dest == nullptr) return 0;
  // In place keeps the whole picture's size; other effects give the rectangle's.
  const int32_t outWidth = inPlace ? width : w;
  const int32_t outHeight = inPlace ? height : h;
  // A second picture of the result's size is written over (the kernels
  // leave it untouched when they fail), unless the target reads it.
  const bool reuse = dest->pixels != nullptr && dest->pixels != source->pixels && dest->width == outWidth &&
                     dest->height == outHeight && outWidth <= IMAGE_MAX_SIDE;
  // On a failed allocation AllocImageBuffer has already reported (a result wider than
  // IMAGE_MAX_SIDE among the cases), and the second layer keeps its picture.
  uint8_t* out = reuse ? dest->pixels : AllocImageBuffer(nullptr, outWidth, outHeight, nullptr);
  if (out == nullptr) return -1;
  uint8_t hasAlpha = source->hasAlpha;
  if (inPlace) {
    // The whole target picture is copied first, so the in-place effect changes only the copy.
    std::memcpy(out, source->pixels, static_cast<size_t>(width) * 4 * static_cast<size_t>(height));
    // The fill's flag belongs to the picture it filled: the second layer's.
    const int32_t flag = RunInPlace(effect, Picture(out, width, height), rect, v, fillMode);
    if (flag >= 0) hasAlpha = static_cast<uint8_t>(flag);
  } else {
    const EffectBuffers b{Picture(out, w, h), picture, rect};
    if (!RunKernel(effect, b, v, u, source->hasAlpha)) {
      // A reused buffer is the second layer's own and stays; only a fresh one is released.
      if (!reuse) std::free(out);
      ReportNoMemory();
      return -1;
    }
  }
  // The player moves only once the result exists, so a failure above leaves it with the target.
  if (effect == EFFECT_COPY_DISPLAY || effect == EFFECT_COPY) MoveMotionPlayer(effect, source, dest);
  // The target may share the second layer's record: its buffer is read for
  // the last time above.
  if (dest->pixels != out) std::free(dest->pixels);
  dest->pixels = out;
  dest->width = outWidth;
  dest->height = outHeight;
  // Marks the second layer's extent at its new size.
  MarkLayerDirty(second);
  if (effect == EFFECT_COPY_DISPLAY) {
    CopyDisplayFields(dest, source);
    MarkLayerDirty(second);  // where the copied position and visibility show it
  }
  // Set last because CopyDisplayFields copies the target's flag; the flag decided here, a fill's
  // included, must stand.
  dest->hasAlpha = hasAlpha;
  return 0;
}

}  // namespace vt
