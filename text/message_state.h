// The message window's record: the text that the message commands append,
// one display code per step with the style it was appended in, the pen, the
// display mode and the flags of the typewriter (text/typewriter.h), which
// runs the codes into the target layer. Scripts also read and replace the
// text and code buffers directly (system variables). The advance and skip
// keys are the key indices the typewriter watches.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

struct ObjectNode;

// Bytes of the text and code buffers, entries of the per-code attributes.
inline constexpr size_t MESSAGE_BUFFER_SIZE = 8192;
// The text command takes text up to this length, the value command one byte
// less; codes stay below MESSAGE_BUFFER_SIZE, so the code after the last is
// always a terminating 0.
inline constexpr int32_t MESSAGE_TEXT_LIMIT = 8190;
inline constexpr int32_t MESSAGE_VALUE_TEXT_LIMIT = 8189;
inline constexpr int32_t MESSAGE_CODE_LIMIT = static_cast<int32_t>(MESSAGE_BUFFER_SIZE) - 1;
// The longest piece the value command appends.
inline constexpr size_t MESSAGE_VALUE_PIECE_LIMIT = 1024;
// The per-character delay is kept in the 16-bit delay entry's range.
inline constexpr int32_t MESSAGE_MAX_CHAR_DELAY_MS = 32767;

// The display codes of the code buffer.
enum MessageCode : char {
  MESSAGE_CODE_ONE_BYTE = '1',  // one one-byte character of the text
  MESSAGE_CODE_TWO_BYTE = '2',  // one two-byte character (lead and trail byte)
  MESSAGE_CODE_WAIT = 'C',      // wait for the advance key
  MESSAGE_CODE_END = 'E',       // end of a message; does nothing
  MESSAGE_CODE_PAGE = 'P',      // clear the page
  MESSAGE_CODE_PAGE_ALT = 'p',  // the same
  MESSAGE_CODE_LINE = 'R',      // new line
  MESSAGE_CODE_LINE_ALT = 'r',  // the same
};

struct MessageState {
  ObjectNode* target;  // the layer the text is drawn into, or null
  int32_t charDelay;   // ms per two-byte character (one-byte: half), 0..32767
  int32_t lineFeedAtEnd;
  int32_t newPageAtEnd;
  int32_t waitAtEnd;
  int32_t penX;  // pixels in the target layer
  int32_t penY;  // top of the current line
  // 1: the typewriter shows the text; 0: text is collected, not shown. The
  // typewriter takes any other value as off, the message end as on.
  int8_t mode;
  // Style 0 as the message text uses it (the text styles' commands mirror
  // every change to style 0 here), copied into every code appended.
  int32_t size;
  int32_t height;
  int32_t colour;   // 0xRRGGBB
  int32_t colour2;  // -1: the first colour
  uint8_t gradient;
  uint8_t orientation;
  uint8_t bold;
  uint8_t transparentCell;                  // read when drawing, not stored per code
  uint8_t antialias;                        // read when drawing, not stored per code
  uint8_t waitingForKey;                    // the typewriter stands on a wait code
  uint8_t clearPending;                     // ClearMessage may empty the buffers
  uint8_t restartTimer;                     // the character clock restarts before the next code
  char text[MESSAGE_BUFFER_SIZE];           // NUL-terminated CP932
  char codes[MESSAGE_BUFFER_SIZE];          // MessageCode per step, 0 after the last
  int16_t cellWidth[MESSAGE_BUFFER_SIZE];   // per code: the size
  int16_t lineHeight[MESSAGE_BUFFER_SIZE];  // per code: the height
  int16_t delay[MESSAGE_BUFFER_SIZE];       // per code: ms
  int32_t codeColour[MESSAGE_BUFFER_SIZE];
  int32_t codeColour2[MESSAGE_BUFFER_SIZE];
  uint8_t codeGradient[MESSAGE_BUFFER_SIZE];
  uint8_t codeOrientation[MESSAGE_BUFFER_SIZE];
  uint8_t codeBold[MESSAGE_BUFFER_SIZE];
  int32_t textLength;
  int32_t codeCount;
  int32_t textPos;  // next text byte to show
  int32_t codePos;  // next code to run
};
extern MessageState g_messageState;

// Key indices of the key-state table: any of the four advance keys pressed
// passes a wait; any skip key held shows the text at once and passes waits.
// KEY_NONE (1023) is no key.
inline constexpr int MESSAGE_KEY_COUNT = 4;
extern int32_t g_advanceKeys[MESSAGE_KEY_COUNT];
extern int32_t g_skipKeys[MESSAGE_KEY_COUNT];

// Gives the record its defaults and empties it (start-up). 0.
int32_t CreateMessageState();
// Empties the text and codes and their positions when clearPending is set
// (and clears it); the pen, the target and the settings stay. 0.
int32_t ClearMessage();

// Whether `more` bytes or codes fit beside the `used` ones within `limit`.
// A count already past the limit takes nothing more, not even nothing.
inline bool MessageRoomFor(int32_t used, size_t more, int32_t limit) {
  return used >= 0 && used <= limit && more <= static_cast<size_t>(limit - used);
}

// What a mark stores of the record's style: nothing, or the size and the
// height (the page-full test of the typewriter reads a code's height).
enum class MarkAttributes : uint8_t { NONE, SIZE };
// Appends marks, all or none: false after reporting 102000 when the code
// buffers have no room for all of them.
bool AppendMessageMarks(const char* marks, size_t count, MarkAttributes attributes);
// Appends text bytes, one code per character. A lead byte without its trail
// byte inside the bytes is appended as a space. `printableOnly` turns every
// other one-byte character outside 0x20..0x7E into a space. false after
// reporting 102000 when the text or the codes would overflow (nothing is
// appended then).
bool AppendMessageText(const char* bytes, size_t length, int32_t textLimit, bool printableOnly);

// The record and the keys back to their start-up values (what
// CreateMessageState makes).
void ResetMessageState();

}  // namespace vt
