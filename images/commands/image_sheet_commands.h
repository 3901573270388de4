// The three script commands of the image sheets (images/image_sheet.h):
// load a sheet into a layer and show one of its frames (slot 107), free a
// layer's sheet (108) and ask a sheet's frame count or one of its three
// values (109). Each names the layer by its path and a number suffix.
#pragma once
#include <cstdint>

namespace vt {

inline constexpr uint8_t SLOT_IMAGE_SHEET = 107;
inline constexpr uint8_t SLOT_IMAGE_SHEET_FREE = 108;
inline constexpr uint8_t SLOT_IMAGE_SHEET_INFO = 109;

// Argument ids of the three commands: the layer's path and number suffix;
// slot 107 the file and the frame to show; slot 109 the element that
// receives the answer and the selectors, the first given deciding.
inline constexpr int SHEET_ARG_NAME = 0;
inline constexpr int SHEET_ARG_NUMBER = 1;
inline constexpr int SHEET_ARG_FILE = 2;
inline constexpr int SHEET_ARG_FRAME = 3;
inline constexpr int SHEET_ARG_TARGET = 2;
inline constexpr int SHEET_ARG_COUNT = 3;
inline constexpr int SHEET_ARG_INFO1 = 4;
inline constexpr int SHEET_ARG_INFO2 = 5;
inline constexpr int SHEET_ARG_INFO3 = 6;

// The commands. 0, or -1 after a failed argument evaluation or path, or a
// missing layer (101250).
int32_t CmdImageSheet();
int32_t CmdImageSheetFree();
int32_t CmdImageSheetInfo();

}  // namespace vt
