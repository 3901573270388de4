// The start of a game shipped as one program file: the program's recorded
// size (platform/core/recorded_size.h), the appended block found there
// (embedded mode: the pack is read from the program file), and, when the
// block carries a preview picture, screensaver mode with its switches and
// its preview window. Runs before anything else of the engine exists. The
// block's fields that the pack reader needs are runtime/appended_block.h.
//
// The block, at the recorded size (little-endian): "VTER", the pack's
// offset from the block's start (int32), the preview's length (int32, not
// 0 selects screensaver mode), 4 bytes not read, the preview (a bitmap
// file, 24 bits per pixel), the pack.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/desktop/messages.h"

namespace vt {

struct WindowRecord;

inline constexpr const char* APPENDED_MARKER = "VTER";
inline constexpr int64_t APPENDED_BLOCK_HEADER_SIZE = 16;
inline constexpr const char* PREVIEW_CLASS_NAME = "VANTIRScreenSaver";
// The largest preview picture read (each side); larger ones stay black.
inline constexpr int32_t PREVIEW_MAX_SIDE = 4096;

// Screensaver mode (the appended block carries a preview).
extern uint8_t g_screensaverMode;
// The program file's length (0 when it cannot be opened).
extern int32_t g_programFileSize;
// The foreign window the preview is shown in, and the preview's window.
extern uint64_t g_previewParent;
extern plat::WindowHandle g_previewWindow;

// The preview picture as the preview window paints it: 32-bit BGRX pixels,
// rows top-down.
struct PreviewPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
};
extern PreviewPicture g_previewPicture;

// Reads the recorded size and the appended block: -1 to end the program
// (no recorded size: the box "FS"), 0 normal mode, 1 embedded mode.
int32_t DetectAppendedData();
// The recorded size; 0 when the program has none.
int32_t ReadRecordedExeSize();
// Reads the block's header at g_recordedSize: the pack offset into
// g_appendedPackOffset (0 without the marker), screensaver mode when the
// preview's length is not 0. Returns the program file's length, 0 when it
// cannot be opened. Bytes past the end of the file are never compared.
int32_t ReadAppendedBlockHeader();
// 1 when the bytes at the recorded size are "VTER", else 0.
int32_t HasAppendedMarker();

// The screensaver's switches (screensaver mode only; g_processArguments):
// 0 runs the game, -1 ends the program.
int32_t HandleScreenSaverArguments();
// Makes the preview window inside g_previewParent: 0, or 1 when it cannot
// be made.
int32_t CreatePreviewWindow();
int64_t PreviewWindowProc(plat::WindowHandle window, uint32_t id, uint64_t wParam, int64_t lParam);
// The preview's bitmap file image from the program file: 0, or -1 when its
// length is 0, negative or runs past the end of the file, or it cannot be
// read.
int32_t ReadPreviewBitmap(std::vector<uint8_t>* image);
// Decodes a preview bitmap file (24 bits per pixel, uncompressed, rows
// padded to 4 bytes, bottom-up or top-down, pixels where the file header
// says): false when the image is not such a bitmap or its pixels lie
// outside it.
bool DecodePreviewBitmap(const uint8_t* image, size_t size, PreviewPicture* picture);

// Turns text input off for the window (screensaver mode).
void DisableInputMethod(WindowRecord* record);

void ResetAppendedData();

}  // namespace vt
