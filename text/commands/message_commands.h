// The message commands: scripts append text, computed values and marks to
// the message state (text/message_state.h), set the window's target layer,
// keys, delay and end flags, ask about it, and end a message, which holds
// the task until the typewriter (text/typewriter.h) has shown it and the
// reader has advanced.
#pragma once
#include <cstdint>

namespace vt {

inline constexpr uint8_t SLOT_MESSAGE_END = 79;
inline constexpr uint8_t SLOT_MESSAGE_SETTINGS = 96;
inline constexpr uint8_t SLOT_MESSAGE_INFO = 97;
inline constexpr uint8_t SLOT_MESSAGE_APPEND_TEXT = 106;
inline constexpr uint8_t SLOT_MESSAGE_APPEND_VALUE = 110;

// Ids of the settings arguments, applied in the order of CmdMessageSettings.
inline constexpr int MESSAGE_SET_TARGET = 0;             // layer path
inline constexpr int MESSAGE_SET_MODE = 1;               // display mode
inline constexpr int MESSAGE_SET_FIRST_ADVANCE_KEY = 2;  // advance keys 1..4
inline constexpr int MESSAGE_SET_FIRST_SKIP_KEY = 6;     // skip keys 1..4
inline constexpr int MESSAGE_SET_CHAR_DELAY = 10;        // ms per two-byte character
inline constexpr int MESSAGE_SET_LINE = 11;              // 1: append 'R'
inline constexpr int MESSAGE_SET_PAGE = 12;              // 1: append 'P'
inline constexpr int MESSAGE_SET_LINE_ALT = 13;          // 1: append 'r'
inline constexpr int MESSAGE_SET_PAGE_ALT = 14;          // 1: append 'p'
inline constexpr int MESSAGE_SET_WAIT = 15;              // 1: append 'C'
inline constexpr int MESSAGE_SET_CLEAR = 16;             // 1: empty the message now
inline constexpr int MESSAGE_SET_LINE_FEED_AT_END = 17;
inline constexpr int MESSAGE_SET_NEW_PAGE_AT_END = 18;
inline constexpr int MESSAGE_SET_WAIT_AT_END = 19;
inline constexpr int MESSAGE_SETTINGS_ARGUMENT_COUNT = 20;

// Ids of the information arguments: the first present query decides.
inline constexpr int MESSAGE_INFO_MODE = 1;
inline constexpr int MESSAGE_INFO_PEN_X = 2;
inline constexpr int MESSAGE_INFO_PEN_Y = 3;
inline constexpr int MESSAGE_INFO_WAITING = 4;
inline constexpr int MESSAGE_INFO_LINE_FEED_AT_END = 5;
inline constexpr int MESSAGE_INFO_NEW_PAGE_AT_END = 6;
inline constexpr int MESSAGE_INFO_WAIT_AT_END = 7;
inline constexpr int MESSAGE_INFO_DESTINATION = 8;

// The appending commands take the operand of their first argument: the text
// command its bytes as they stand (a text literal, not evaluated), the value
// command its value by the record's expression kind.
inline constexpr int MESSAGE_APPEND_OPERAND = 0;

// Slot 79: appends the end marks ('C', 'R', 'P' as the end flags say, then
// 'E') and holds the task until the typewriter releases it. -1.
int32_t CmdMessageEnd();
// Slot 96.
int32_t CmdMessageSettings();
// Slot 97.
int32_t CmdMessageInfo();
// Slot 106.
int32_t CmdMessageAppendText();
// Slot 110.
int32_t CmdMessageAppendValue();

}  // namespace vt
