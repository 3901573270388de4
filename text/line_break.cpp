/*
 * Decides, before a message character is drawn, whether it fits on the target layer at the pen,
 * reading and moving the shared g_messageState (pen, text and code positions, per-code cell widths
 * and line heights). It may move the pen to the next line, draw a hanging mark or the "！？" pair
 * itself, or use up the text when the page is full. The byte tables are matched two bytes at a
 * time against the text at textPos.
 */
#include "text/line_break.h"

#include <algorithm>
#include <cstdint>

#include "layers/layer_record.h"
#include "script/object_tree.h"
#include "text/message_state.h"
#include "text/typewriter.h"

namespace vt {

// clang-format off
const uint8_t NoBreakLists::HANGING[HANGING_COUNT][2] = {
    {0x81, 0x6A},  // ）
    {0x81, 0x78},  // 』
    {0x81, 0x76},  // 」
    {0x81, 0x41},  // 、
    {0x81, 0x42},  // 。
    {0x83, 0x62},  // ッ
    {0x83, 0x87},  // ョ
    {0x83, 0x85},  // ュ
    {0x83, 0x83},  // ャ
    {0x83, 0x48},  // ォ
    {0x83, 0x46},  // ェ
    {0x83, 0x44},  // ゥ
    {0x83, 0x42},  // ィ
    {0x83, 0x40},  // ァ
    {0x82, 0xC1},  // っ
    {0x82, 0xE5},  // ょ
    {0x82, 0xE3},  // ゅ
    {0x82, 0xE1},  // ゃ
    {0x82, 0xA7},  // ぉ
    {0x82, 0xA5},  // ぇ
    {0x82, 0xA3},  // ぅ
    {0x82, 0xA1},  // ぃ
    {0x82, 0x9F},  // ぁ
};
const uint8_t NoBreakLists::PAIR_FIRST[2] = {0x81, 0x49};   // ！
const uint8_t NoBreakLists::PAIR_SECOND[2] = {0x81, 0x48};  // ？
const uint8_t NoBreakLists::OPENING[OPENING_COUNT][2] = {
    {0x81, 0x75},  // 「
    {0x81, 0x77},  // 『
    {0x81, 0x69},  // （
};
// clang-format on

namespace {

// Reads two bytes of text, so callers match only when twoBytes has shown both lie within
// textLength.
bool Same(const char* text, const uint8_t (&character)[2]) {
  return static_cast<uint8_t>(text[0]) == character[0] && static_cast<uint8_t>(text[1]) == character[1];
}

template <int N>
bool InList(const char* text, const uint8_t (&list)[N][2]) {
  for (const auto& c : list)
    if (Same(text, c)) return true;
  return false;
}

// The rest of the page is skipped: the text is used up.
int32_t PageFull(MessageState& m) {
  m.textPos = m.textLength;
  return -1;
}

}  // namespace

int32_t CheckLineBreak(ObjectNode* targetNode) {
  MessageState& m = g_messageState;
  const auto* record = targetNode != nullptr ? static_cast<const LayerRecord*>(targetNode->payload) : nullptr;
  const int64_t width = record != nullptr ? record->width : 0;
  const int64_t height = record != nullptr ? record->height : 0;
  const int32_t k = m.codePos;
  // A code position outside the stored codes is drawn as usual.
  if (k < 0 || k >= m.codeCount) return 0;
  const int64_t x = m.penX;
  const int64_t y = m.penY;
  const int64_t w = m.cellWidth[k];
  const int64_t h = m.lineHeight[k];
  // The height stored with the following code (0 for a mark without one).
  const int64_t hn = m.lineHeight[k + 1];
  const bool twoBytes = m.codes[k] == MESSAGE_CODE_TWO_BYTE && m.textPos >= 0 && m.textPos + 2 <= m.textLength;
  const char* here = m.text + (m.textPos >= 0 ? m.textPos : 0);

  // Computed in 64 bits and clamped when stored. Example: height 100, y 60, h 20, hn 20 gives 80 +
  // 20 + 2 = 102 ≥ 100, so the page is full.
  const auto wrap = [&]() -> int32_t {
    m.penX = 0;
    const int64_t next = y + h;
    m.penY = static_cast<int32_t>(std::min<int64_t>(next, INT32_MAX));
    return next + hn + 2 >= height ? PageFull(m) : 0;
  };

  if (y + hn + 2 >= height) return PageFull(m);
  if (x + w + 2 >= width) return wrap();
  // Only this character's cell is left on the line: a hanging character is drawn into it here,
  // anything else moves down.
  if (x + 2 * w + 2 >= width) {
    if (!twoBytes || !InList(here, NoBreakLists::HANGING)) return wrap();
    DrawMessageCharacter(k, here, 2, targetNode);
    m.textPos += 2;
    return -1;
  }
  // Example: width 200, w 20, x 150 gives 192 < 200 but 232 ≥ 200, so the character is within four
  // cells of the edge.
  if (x + 4 * w + 2 >= width && twoBytes) {
    if (Same(here, NoBreakLists::PAIR_FIRST) && k + 1 < m.codeCount && m.codes[k + 1] == MESSAGE_CODE_TWO_BYTE &&
        m.textPos + 4 <= m.textLength && Same(here + 2, NoBreakLists::PAIR_SECOND)) {
      DrawMessageCharacter(k, here, 2, targetNode);
      DrawMessageCharacter(k, here + 2, 2, targetNode);
      m.textPos += 4;
      // Moves past the pair's first code; its second code is then the one left at codePos.
      m.codePos += 1;
      return -1;
    }
    if (InList(here, NoBreakLists::OPENING)) return wrap();
  }
  return 0;
}

}  // namespace vt
