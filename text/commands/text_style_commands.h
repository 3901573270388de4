// The text style commands: the set command changes a style's face, size,
// line height, weight, colours, gradient, turn, antialiasing and cell mode
// (text/text_style.h), each value combined with the message state's by the
// argument's operator, and mirrors every change to style 0 into the message
// state; the query command answers about the message window's style, the
// font catalogue (text/font_catalogue.h) or the measured box of a glyph.
#pragma once
#include <cstdint>

namespace vt {

// Script commands: set a style (slot 27), ask about one (slot 28).
inline constexpr uint8_t SLOT_TEXT_STYLE_SET = 27;
inline constexpr uint8_t SLOT_TEXT_STYLE_INFO = 28;
int32_t CmdTextStyleSet();
int32_t CmdTextStyleInfo();

// Argument ids of the set command.
inline constexpr int STYLE_ARG_STYLE = 0;
inline constexpr int STYLE_ARG_FONT = 1;  // font number, from 1
inline constexpr int STYLE_ARG_FACE = 2;  // face name
inline constexpr int STYLE_ARG_ANTIALIAS = 3;
inline constexpr int STYLE_ARG_COLOUR = 4;
inline constexpr int STYLE_ARG_COLOUR2 = 5;
inline constexpr int STYLE_ARG_GRADIENT = 6;
inline constexpr int STYLE_ARG_ORIENTATION = 7;
inline constexpr int STYLE_ARG_TRANSPARENT = 8;
inline constexpr int STYLE_ARG_SIZE = 9;
inline constexpr int STYLE_ARG_HEIGHT = 10;
inline constexpr int STYLE_ARG_BOLD = 11;

// Argument ids of the query command: what it asks for, in the order it
// looks; the answer goes into the element of STYLE_INFO_OUTPUT.
inline constexpr int STYLE_INFO_FONT = 0;  // the font number NAME and SCRIPT ask about
inline constexpr int STYLE_INFO_NAME = 1;  // value 1: the face name
inline constexpr int STYLE_INFO_ANTIALIAS = 2;
inline constexpr int STYLE_INFO_COLOUR = 3;
inline constexpr int STYLE_INFO_COLOUR2 = 4;
inline constexpr int STYLE_INFO_GRADIENT = 5;
inline constexpr int STYLE_INFO_ORIENTATION = 6;
inline constexpr int STYLE_INFO_TRANSPARENT = 7;
inline constexpr int STYLE_INFO_SIZE = 8;
inline constexpr int STYLE_INFO_HEIGHT = 9;
inline constexpr int STYLE_INFO_BOLD = 10;
inline constexpr int STYLE_INFO_COUNT = 11;  // value 1: the number of faces
inline constexpr int STYLE_INFO_ZERO = 12;
inline constexpr int STYLE_INFO_SCRIPT = 13;  // value 1: the face's not-Japanese flag
inline constexpr int STYLE_INFO_WIDTH = 14;   // of the first character of STYLE_INFO_TEXT
inline constexpr int STYLE_INFO_GLYPH_HEIGHT = 15;
inline constexpr int STYLE_INFO_TEXT = 17;
inline constexpr int STYLE_INFO_OUTPUT = 18;

}  // namespace vt
