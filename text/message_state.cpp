#include "text/message_state.h"

#include <cstring>
#include <utility>

#include "common/error_codes.h"
#include "common/errors.h"
#include "common/input_state.h"
#include "common/sjis.h"

namespace vt {

MessageState g_messageState = {};

int32_t g_advanceKeys[MESSAGE_KEY_COUNT] = {1, 13, KEY_NONE, KEY_NONE};
int32_t g_skipKeys[MESSAGE_KEY_COUNT] = {17, KEY_NONE, KEY_NONE, KEY_NONE};

namespace {

// True until the buffers are first emptied: until then they are the zero
// bytes of static storage (nothing writes them before the first reset), and
// clearing them would only make their fresh pages present.
bool g_buffersUntouched = true;

void EmptyBuffers(MessageState& m) {
  if (std::exchange(g_buffersUntouched, false)) return;
  std::memset(m.text, 0, sizeof m.text);
  std::memset(m.codes, 0, sizeof m.codes);
  std::memset(m.cellWidth, 0, sizeof m.cellWidth);
  std::memset(m.lineHeight, 0, sizeof m.lineHeight);
  std::memset(m.delay, 0, sizeof m.delay);
  std::memset(m.codeColour, 0, sizeof m.codeColour);
  std::memset(m.codeColour2, 0, sizeof m.codeColour2);
  std::memset(m.codeGradient, 0, sizeof m.codeGradient);
  std::memset(m.codeOrientation, 0, sizeof m.codeOrientation);
  std::memset(m.codeBold, 0, sizeof m.codeBold);
}

void SetDefaults(MessageState& m) {
  m.target = nullptr;
  m.charDelay = 0;
  m.lineFeedAtEnd = 1;
  m.newPageAtEnd = 1;
  m.waitAtEnd = 1;
  m.penX = 0;
  m.penY = 0;
  m.mode = 1;
  m.size = 20;
  m.height = 20;
  m.colour = 0xFFFFFF;
  m.colour2 = -1;
  m.gradient = 1;
  m.orientation = 0;
  m.bold = 0;
  m.transparentCell = 0;
  m.antialias = 1;
  m.waitingForKey = 0;
  m.clearPending = 1;
  m.restartTimer = 0;
}

// The code at codeCount with the style's attributes (a character) or only
// size and height (a mark), everything else 0.
void StoreCode(MessageState& m, char code, bool character, bool withSize, int16_t delayMs) {
  const int32_t k = m.codeCount;
  m.codes[k] = code;
  m.cellWidth[k] = withSize ? static_cast<int16_t>(m.size) : 0;
  m.lineHeight[k] = withSize ? static_cast<int16_t>(m.height) : 0;
  m.delay[k] = delayMs;
  m.codeColour[k] = character ? m.colour : 0;
  m.codeColour2[k] = character ? m.colour2 : 0;
  m.codeGradient[k] = character ? m.gradient : 0;
  m.codeOrientation[k] = character ? m.orientation : 0;
  m.codeBold[k] = character ? m.bold : 0;
  m.codeCount = k + 1;
  m.codes[m.codeCount] = '\0';
}

// The delay of a character: a one-byte character takes half.
int16_t CharacterDelay(const MessageState& m, bool twoBytes) {
  int32_t d = m.charDelay;
  if (d < 0) d = 0;
  if (d > MESSAGE_MAX_CHAR_DELAY_MS) d = MESSAGE_MAX_CHAR_DELAY_MS;
  return static_cast<int16_t>(twoBytes ? d : d / 2);
}

}  // namespace

int32_t CreateMessageState() {
  ResetMessageState();
  return 0;
}

int32_t ClearMessage() {
  MessageState& m = g_messageState;
  if (m.clearPending == 0) return 0;
  m.clearPending = 0;
  m.textLength = 0;
  m.codeCount = 0;
  m.textPos = 0;
  m.codePos = 0;
  m.restartTimer = 1;
  EmptyBuffers(m);
  return 0;
}

bool AppendMessageMarks(const char* marks, size_t count, MarkAttributes attributes) {
  MessageState& m = g_messageState;
  if (!MessageRoomFor(m.codeCount, count, MESSAGE_CODE_LIMIT)) {
    ReportScriptError(ERROR_MESSAGE_TEXT_FULL, 1);
    return false;
  }
  for (size_t k = 0; k < count; ++k) StoreCode(m, marks[k], false, attributes == MarkAttributes::SIZE, 0);
  return true;
}

bool AppendMessageText(const char* bytes, size_t length, int32_t textLimit, bool printableOnly) {
  MessageState& m = g_messageState;
  // Characters first: the codes they need decide as much as the bytes.
  size_t characters = 0;
  for (size_t k = 0; k < length; k += IsLeadByte(bytes[k]) && k + 1 < length ? 2 : 1) ++characters;
  if (!MessageRoomFor(m.textLength, length, textLimit) ||
      !MessageRoomFor(m.codeCount, characters, MESSAGE_CODE_LIMIT)) {
    ReportScriptError(ERROR_MESSAGE_TEXT_FULL, 1);
    return false;
  }
  size_t k = 0;
  while (k < length) {
    char* out = m.text + m.textLength;
    if (IsLeadByte(bytes[k]) && k + 1 < length) {
      out[0] = bytes[k];
      out[1] = bytes[k + 1];
      m.textLength += 2;
      StoreCode(m, MESSAGE_CODE_TWO_BYTE, true, true, CharacterDelay(m, true));
      k += 2;
      continue;
    }
    const auto b = static_cast<uint8_t>(bytes[k]);
    // A lead byte cut from its trail byte is no character of its own.
    const bool space = IsLeadByte(bytes[k]) || (printableOnly && (b < 0x20 || b > 0x7E));
    out[0] = space ? ' ' : bytes[k];
    m.textLength += 1;
    StoreCode(m, MESSAGE_CODE_ONE_BYTE, true, true, CharacterDelay(m, false));
    k += 1;
  }
  m.text[m.textLength] = '\0';
  return true;
}

void ResetMessageState() {
  MessageState& m = g_messageState;
  SetDefaults(m);
  EmptyBuffers(m);
  m.textLength = 0;
  m.codeCount = 0;
  m.textPos = 0;
  m.codePos = 0;
  m.clearPending = 0;
  m.restartTimer = 1;
  const int32_t advance[MESSAGE_KEY_COUNT] = {1, 13, KEY_NONE, KEY_NONE};
  const int32_t skip[MESSAGE_KEY_COUNT] = {17, KEY_NONE, KEY_NONE, KEY_NONE};
  std::memcpy(g_advanceKeys, advance, sizeof advance);
  std::memcpy(g_skipKeys, skip, sizeof skip);
}

}  // namespace vt
