#include "text/typewriter.h"

#include <algorithm>
#include <cstdint>

#include "common/error_codes.h"
#include "common/errors.h"
#include "common/frame_state.h"
#include "common/input_state.h"
#include "layers/dirty_rects.h"
#include "layers/layer_record.h"
#include "pixels/pixel_ops.h"
#include "platform/core/clock.h"
#include "script/object_tree.h"
#include "script/script_runtime.h"
#include "text/glyphs.h"
#include "text/line_break.h"
#include "text/message_state.h"

namespace vt {

int32_t g_messageShowAll = 0;
uint32_t g_lastCharTime = 0;
MessageDrawObserver g_messageDrawObserver = nullptr;

namespace {

// Something was drawn into the target since the last dirty mark.
bool g_drawn = false;
// The frame whose advance press passed a wait or showed the page: the press
// counts once, not again in a later pass of the same frame.
uint64_t g_advanceFrame = 0;
bool g_advanceUsed = false;

// The pen moves by whole pixels and never past the int32 range.
int32_t MovePen(int32_t pen, int64_t by) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{pen} + by, INT32_MIN, INT32_MAX));
}

int64_t KeyCounter(int32_t key) { return key >= 0 && key < KEY_STATE_COUNT ? g_keyStateTable.counter[key] : 0; }

bool SkipKeyHeld() {
  for (int32_t key : g_skipKeys)
    if (KeyCounter(key) > 0) return true;
  return false;
}

// An advance key on the first frame of its press, unless that press has
// already acted in this frame.
bool AdvanceKeyPressed() {
  if (g_advanceUsed && g_advanceFrame == g_frameCounter) return false;
  for (int32_t key : g_advanceKeys)
    if (KeyCounter(key) == 1) return true;
  return false;
}

void PassWait(MessageState& m) {
  m.restartTimer = 1;
  m.waitingForKey = 0;
  m.codePos += 1;
}

// Empties the target's pixels; a layer without pixels has nothing to clear.
void ClearPage(LayerRecord* record) {
  if (record->pixels == nullptr || record->width <= 0 || record->height <= 0) return;
  g_pixelOps.ClearBytes(record->pixels, static_cast<size_t>(record->width) * 4 * static_cast<size_t>(record->height));
}

}  // namespace

int32_t DrawMessageCharacter(int32_t code, const char* character, int32_t byteCount, ObjectNode* target) {
  MessageState& m = g_messageState;
  // The glyph reads the character up to its trail byte and no further.
  const char bytes[3] = {character[0], byteCount == 2 ? character[1] : '\0', '\0'};
  const int32_t x = m.penX;
  const int32_t y = m.penY;
  const GlyphPaint paint{.colour = m.codeColour[code],
                         .colour2 = m.codeColour2[code],
                         .gradient = m.codeGradient[code],
                         .orientation = m.codeOrientation[code],
                         .size = m.cellWidth[code],
                         .height = m.lineHeight[code],
                         .bold = m.codeBold[code],
                         .antialias = m.antialias,
                         .decoration = 0,
                         .transparentCell = m.transparentCell};
  const int32_t advance = DrawGlyph(bytes, paint, x, y, target);
  m.penX = MovePen(m.penX, advance);
  g_drawn = true;
  if (g_messageDrawObserver != nullptr) g_messageDrawObserver(bytes, byteCount, x, y, advance);
  return advance;
}

int32_t CharDelayElapsed() {
  const MessageState& m = g_messageState;
  if (g_messageShowAll != 0 || m.textPos <= 0) return 0;
  const auto d = static_cast<uint32_t>(static_cast<int32_t>(m.delay[m.codePos]));
  const uint32_t elapsed = plat::TimeGetTime() - g_lastCharTime;
  if (d > elapsed) return -1;
  g_lastCharTime += d;
  return 0;
}

void AdvanceMessage() {
  MessageState& m = g_messageState;
  ObjectNode* target = m.target;
  auto* record = target != nullptr ? static_cast<LayerRecord*>(target->payload) : nullptr;
  if (record == nullptr) return;
  g_drawn = false;
  bool stopped = false;
  while (!stopped && m.codePos >= 0 && m.codePos < m.codeCount) {
    if (m.restartTimer != 0) {
      m.restartTimer = 0;
      g_lastCharTime = plat::TimeGetTime();
    }
    const char code = m.codes[m.codePos];
    switch (code) {
      case MESSAGE_CODE_ONE_BYTE:
      case MESSAGE_CODE_TWO_BYTE: {
        if (CharDelayElapsed() != 0) {
          stopped = true;
          break;
        }
        const int32_t n = code == MESSAGE_CODE_TWO_BYTE ? 2 : 1;
        // A character whose text is used up (the page was full, or the
        // text was replaced) shows nothing.
        if (m.textPos < 0 || m.textPos > m.textLength - n) break;
        if (CheckLineBreak(target) != 0) break;
        DrawMessageCharacter(m.codePos, m.text + m.textPos, n, target);
        m.textPos += n;
        break;
      }
      case MESSAGE_CODE_WAIT:
        m.waitingForKey = 1;
        g_messageShowAll = 0;
        stopped = true;
        break;
      case MESSAGE_CODE_END:
        break;
      case MESSAGE_CODE_PAGE:
      case MESSAGE_CODE_PAGE_ALT:
        ClearPage(record);
        m.penX = 0;
        m.penY = 0;
        g_drawn = true;
        break;
      case MESSAGE_CODE_LINE:
      case MESSAGE_CODE_LINE_ALT:
        m.penX = 0;
        m.penY = MovePen(m.penY, m.lineHeight[m.codePos]);
        break;
      default:
        ReportError(ERROR_BAD_MESSAGE_CODE, 1);
        stopped = true;
        break;
    }
    if (!stopped) m.codePos += 1;
  }
  if (!stopped) g_messageShowAll = 0;
  if (g_drawn) MarkLayerDirty(target);
  g_drawn = false;
}

void StepMessage(TaskContext* ctx) {
  if (ctx == nullptr || ctx->waitsForMessage == 0) return;
  MessageState& m = g_messageState;
  if (m.mode != 1) {
    ClearMessage();
    ctx->waitsForMessage = 0;
    return;
  }
  if (SkipKeyHeld()) {
    if (m.waitingForKey != 0)
      PassWait(m);
    else
      g_messageShowAll = 1;
  }
  AdvanceMessage();
  if (m.codeCount > 0) {
    const bool advance = AdvanceKeyPressed();
    if (advance || SkipKeyHeld()) {
      bool acted = true;
      if (m.waitingForKey != 0)
        PassWait(m);
      else if (m.codePos < m.codeCount)
        g_messageShowAll = 1;
      else
        acted = false;
      if (acted && advance) {
        g_advanceFrame = g_frameCounter;
        g_advanceUsed = true;
      }
    }
  }
  if (m.codePos < m.codeCount) return;
  if (m.codePos > 0) m.clearPending = 1;
  ClearMessage();
  ctx->waitsForMessage = 0;
}

void ResetTypewriter() {
  g_messageShowAll = 0;
  g_lastCharTime = 0;
  g_messageDrawObserver = nullptr;
  g_drawn = false;
  g_advanceFrame = 0;
  g_advanceUsed = false;
}

}  // namespace vt
