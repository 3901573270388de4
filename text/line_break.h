// Line breaking of the message text: before a character is drawn, the pen
// moves to the next line when the character would not fit, with the
// Japanese rules that keep closing marks and small kana at the end of a
// line (they may take its last cell), keep "！？" together, and never leave
// an opening bracket among the last four cells. When the next line would
// not fit either, the rest of the page is skipped.
#pragma once
#include <cstdint>

namespace vt {

struct ObjectNode;

// The two-byte characters of the rules, each as its CP932 bytes.
struct NoBreakLists {
  // May take the last cell of a line.
  static constexpr int HANGING_COUNT = 23;
  static const uint8_t HANGING[HANGING_COUNT][2];
  // Kept on one line as a pair: "！" then "？".
  static const uint8_t PAIR_FIRST[2];
  static const uint8_t PAIR_SECOND[2];
  // Never among the last four cells of a line.
  static constexpr int OPENING_COUNT = 3;
  static const uint8_t OPENING[OPENING_COUNT][2];
};

// For the character code at codePos, on the target layer: 0 when the caller
// should draw the character at the (possibly moved) pen; -1 when the code is
// done without the caller drawing: drawn here (a hanging character, or the
// "！？" pair, whose second code is then consumed too), or skipped because
// the page is full (the rest of the text is then used up).
int32_t CheckLineBreak(ObjectNode* targetNode);

}  // namespace vt
