/*
 * Works out at start-up whether data has been appended to the program file at its recorded size,
 * and whether the game therefore runs in embedded mode or screensaver mode. DetectAppendedData
 * first reads the recorded size, then the block header at that offset, which fills
 * g_appendedPackOffset and may set g_screensaverMode, and then confirms the marker before it sets
 * the embedded flags. In screensaver mode HandleScreenSaverArguments acts on the switches. For
 * "/p" it builds a preview window whose procedure decodes the block's bitmap into g_previewPicture
 * on WM_CREATE and paints it on WM_PAINT. RunPreviewLoop then serves that window until WM_DESTROY
 * posts the quit. ResetAppendedData puts every global here back to its start value and detaches
 * the procedure from a preview window that is still alive.
 */
#include "shell/appended_data.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/byte_order.h"
#include "common/message_box.h"
#include "common/program_paths.h"
#include "common/sjis.h"
#include "common/window_record.h"
#include "platform/core/backend.h"
#include "platform/core/console.h"
#include "platform/desktop/dialogs.h"
#include "platform/files/files.h"
#include "platform/core/recorded_size.h"
#include "platform/desktop/surface.h"
#include "platform/desktop/windows.h"
#include "data/appended_block.h"
#include "data/packs.h"
#include "shell/command_line.h"
#include "shell/instance.h"

namespace vt {

uint8_t g_screensaverMode = 0;
int32_t g_programFileSize = 0;
uint64_t g_previewParent = 0;
plat::WindowHandle g_previewWindow = 0;
PreviewPicture g_previewPicture;

namespace {

// The preview's length sits 8 bytes into the block, after the 4-byte marker and the 4-byte pack
// offset.
constexpr int64_t PREVIEW_LENGTH_AT = 8;
// These are the BMP file header (14 bytes) and the smallest info header accepted (40 bytes). Every
// field the decoder reads lies within their first 54 bytes.
constexpr size_t BITMAP_FILE_HEADER_SIZE = 14;
constexpr size_t BITMAP_INFO_HEADER_SIZE = 40;

// The program file itself: its exact path when known.
std::string ProgramFile() { return g_programFile.empty() ? std::string(g_programPath) : g_programFile; }

// Reads exactly length bytes at position: false on a short read or an error.
bool ReadAt(int handle, int64_t position, void* buffer, int64_t length) {
  // A negative position, such as a recorded size that went negative, is refused before any seek.
  if (position < 0 || !plat::SeekFile(handle, position)) return false;
  return plat::ReadFile(handle, buffer, length) == length;
}

// The switch letter of an argument ("/s", "-S"): lower case, 0 for none.
char SwitchLetter(const std::string& argument) {
  // A lone "/" or "-" is shorter than 2 characters and yields 0, as does any argument without one
  // of those prefixes.
  if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-')) return 0;
  return static_cast<char>(std::tolower(static_cast<unsigned char>(argument[1])));
}

// Runs the preview's messages until its window has gone.
void RunPreviewLoop() {
  plat::Message message;
  // GetMessage turns false after the quit message that PreviewWindowProc posts on WM_DESTROY.
  while (plat::GetMessage(&message)) {
    plat::TranslateMessage(message);
    plat::DispatchMessage(message);
  }
}

}  // namespace

int32_t ReadRecordedExeSize() { return static_cast<int32_t>(plat::RecordedProgramSize()); }

int32_t ReadAppendedBlockHeader() {
  // The offset is cleared first, so an unopenable file or a block without the marker leaves 0.
  g_appendedPackOffset = 0;
  const int handle = plat::OpenFileRead(ProgramFile());
  if (handle <= 0) return 0;
  const int64_t size = plat::FileSizeOf(handle);
  if (g_recordedSize != 0) {
    uint8_t header[12] = {};
    // The read covers 12 bytes: marker, pack offset and preview length. A short read near the end
    // of the file fails ReadAt, so no comparison is made on bytes that are not there.
    if (ReadAt(handle, g_recordedSize, header, sizeof header) && std::memcmp(header, APPENDED_MARKER, 4) == 0) {
      g_appendedPackOffset = static_cast<int32_t>(ReadLe32(header + 4));
      // Only whether the length is zero matters here. ReadPreviewBitmap reads the length again and
      // checks it.
      if (ReadLe32(header + 8) != 0) g_screensaverMode = 1;
    }
  }
  plat::CloseFile(handle);
  // A file longer than INT32_MAX bytes is reported as INT32_MAX, and a negative size is reported
  // as 0.
  return static_cast<int32_t>(std::clamp<int64_t>(size, 0, INT32_MAX));
}

int32_t HasAppendedMarker() {
  const int handle = plat::OpenFileRead(ProgramFile());
  if (handle <= 0) return 0;
  char marker[4] = {};
  // The marker is checked here on its own, without relying on what ReadAppendedBlockHeader found.
  const bool found =
      ReadAt(handle, g_recordedSize, marker, sizeof marker) && std::memcmp(marker, APPENDED_MARKER, 4) == 0;
  plat::CloseFile(handle);
  return found ? 1 : 0;
}

int32_t DetectAppendedData() {
  // This must come first, because ReadAppendedBlockHeader reads at g_recordedSize.
  g_recordedSize = ReadRecordedExeSize();
  g_programFileSize = ReadAppendedBlockHeader();
  // Without a recorded size the "FS" box is shown and -1 is returned, which WinMain takes as the
  // end of the program.
  if (g_recordedSize == 0) {
    plat::MessageBox(0, "FS", "", plat::MB_OK);
    return -1;
  }
  // Nothing is appended when the size is unstamped, when the file could not be opened, or when the
  // file is exactly the recorded size. For example, recorded 1,000,000 and file 1,000,000 gives
  // normal mode.
  if (g_recordedSize == static_cast<int32_t>(plat::RECORDED_SIZE_UNSTAMPED) || g_programFileSize == 0 ||
      g_recordedSize == g_programFileSize)
    return 0;
  if (HasAppendedMarker() == 0) return 0;
  g_embeddedData = 1;
  g_projectPacked = 1;
  return 1;
}

int32_t HandleScreenSaverArguments() {
  const std::vector<std::string>& args = g_processArguments;
  const size_t count = args.size();
  // The expected form is exactly program, switch and number, e.g. "/p 12345". A 3-argument call
  // with any other switch letter falls through and the game runs.
  if (count == 3 && SwitchLetter(args[1]) != 0) {
    const char letter = SwitchLetter(args[1]);
    if (letter == 'p') {
      // The parent is read as a decimal number, and text that is not a number gives 0.
      g_previewParent = std::strtoull(args[2].c_str(), nullptr, 10);
      if (CreatePreviewWindow() != 0) {
        // Nothing would ever end the preview's loop without its window.
        plat::WriteErrorLine(
            "vantir: the screensaver preview cannot be shown: no window of another program can "
            "hold it here");
      } else {
        // A headless preview has no foreign window to close it: it is
        // shown once and closed.
        if (plat::IsHeadless()) plat::PostMessage(g_previewWindow, plat::WM_CLOSE, 0, 0);
        // This call blocks until the preview window is destroyed.
        RunPreviewLoop();
      }
      ReleaseInstanceMutexes();
      // After a preview the game itself never starts.
      return -1;
    }
    if (letter == 'a') {
      ReleaseInstanceMutexes();
      return -1;
    }
  }
  // "/c" alone, or no arguments at all, shows the information box and ends. Other 2-argument forms
  // such as "/s" return 0 and run the game.
  if ((count == 2 && SwitchLetter(args[1]) == 'c') || count <= 1) {
    ShowMessageBox(SysText("情報"), "%s", SysText("スクリーンセーバー\n\nVersion 1.00"));
    ReleaseInstanceMutexes();
    return -1;
  }
  return 0;
}

int32_t CreatePreviewWindow() {
  plat::WindowCreateParams params;
  params.className = PREVIEW_CLASS_NAME;
  params.title = PREVIEW_CLASS_NAME;
  params.visible = true;
  // A handle of 0 means the child window could not be made inside the foreign parent.
  g_previewWindow = plat::CreateForeignChildWindow(g_previewParent, params);
  if (g_previewWindow == 0) return 1;
  // The procedure is installed before WM_CREATE is sent synchronously. This way the picture is
  // decoded before the posted WM_PAINT arrives.
  plat::SetWindowProc(g_previewWindow, PreviewWindowProc);
  plat::SendMessage(g_previewWindow, plat::WM_CREATE, 0, 0);
  plat::PostMessage(g_previewWindow, plat::WM_PAINT, 0, 0);
  return 0;
}

int32_t ReadPreviewBitmap(std::vector<uint8_t>* image) {
  image->clear();
  const int handle = plat::OpenFileRead(ProgramFile());
  if (handle <= 0) return -1;
  const int64_t fileSize = plat::FileSizeOf(handle);
  // The bitmap starts after the 16-byte header, so the 4 unread bytes after the length are
  // skipped.
  const int64_t start = static_cast<int64_t>(g_recordedSize) + APPENDED_BLOCK_HEADER_SIZE;
  uint8_t field[4] = {};
  int32_t result = -1;
  if (g_recordedSize >= 0 && ReadAt(handle, g_recordedSize + PREVIEW_LENGTH_AT, field, sizeof field)) {
    // The length is trusted only as far as the file reaches.
    const int64_t length = static_cast<int32_t>(ReadLe32(field));
    // Example: with a 10,000-byte file and start 9,000, a length of 1,200 is refused and a length
    // of 1,000 is read.
    if (length > 0 && length <= fileSize - start) {
      image->resize(static_cast<size_t>(length));
      if (ReadAt(handle, start, image->data(), length)) result = 0;
    }
  }
  plat::CloseFile(handle);
  // The image is left empty on every failure.
  if (result != 0) image->clear();
  return result;
}

bool DecodePreviewBitmap(const uint8_t* image, size_t size, PreviewPicture* picture) {
  *picture = PreviewPicture{};
  // The image must be at least 54 bytes long before any header field is read.
  if (image == nullptr || size < BITMAP_FILE_HEADER_SIZE + BITMAP_INFO_HEADER_SIZE) return false;
  if (image[0] != 'B' || image[1] != 'M') return false;
  // These are the standard BMP field offsets: pixel data offset at 10, info size at 14, width at
  // 18, height at 22, bit count at 28 and compression at 30.
  const uint32_t pixelsAt = ReadLe32(image + 10);
  const uint32_t infoSize = ReadLe32(image + 14);
  const auto width = static_cast<int32_t>(ReadLe32(image + 18));
  const auto height = static_cast<int32_t>(ReadLe32(image + 22));
  const uint16_t bitCount = ReadLe16(image + 28);
  const uint32_t compression = ReadLe32(image + 30);
  // Only uncompressed 24-bit bitmaps are accepted (compression 0).
  if (infoSize < BITMAP_INFO_HEADER_SIZE || bitCount != 24 || compression != 0) return false;
  // Width must be 1..4096; height must be nonzero and within ±4096, where its sign gives the row
  // order.
  if (width <= 0 || width > PREVIEW_MAX_SIDE || height == 0 || height < -PREVIEW_MAX_SIDE || height > PREVIEW_MAX_SIDE)
    return false;
  const int64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
  // Each row is padded to a multiple of 4 bytes; e.g. width 5 needs 15 bytes, so the stride is 16.
  const int64_t stride = (static_cast<int64_t>(width) * 3 + 3) & ~int64_t{3};
  // Every row's pixels inside the image (the last row's padding may be cut).
  if (pixelsAt < BITMAP_FILE_HEADER_SIZE + infoSize || pixelsAt > size) return false;
  // Example: width 5 with 3 rows needs 16*2 + 15 = 47 bytes after pixelsAt.
  if (static_cast<int64_t>(size - pixelsAt) < stride * (rows - 1) + static_cast<int64_t>(width) * 3) return false;
  picture->width = width;
  picture->height = static_cast<int32_t>(rows);
  picture->pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(rows));
  for (int64_t y = 0; y < rows; ++y) {
    // Rows are stored bottom-up unless the height is negative.
    const int64_t stored = height < 0 ? y : rows - 1 - y;
    const uint8_t* src = image + pixelsAt + stored * stride;
    uint32_t* dst = picture->pixels.data() + y * width;
    for (int32_t x = 0; x < width; ++x, src += 3)
      dst[x] = static_cast<uint32_t>(src[0]) | static_cast<uint32_t>(src[1]) << 8 | static_cast<uint32_t>(src[2]) << 16;
  }
  return true;
}

int64_t PreviewWindowProc(plat::WindowHandle window, uint32_t id, uint64_t wParam, int64_t lParam) {
  switch (id) {
    case plat::WM_CREATE: {
      // The picture is cleared before reading, so a failed read or decode leaves it empty and
      // WM_PAINT draws nothing.
      g_previewPicture = PreviewPicture{};
      std::vector<uint8_t> image;
      // A preview that cannot be read or decoded stays black.
      if (ReadPreviewBitmap(&image) == 0) DecodePreviewBitmap(image.data(), image.size(), &g_previewPicture);
      return 0;
    }
    case plat::WM_PAINT: {
      const PreviewPicture& p = g_previewPicture;
      if (!p.pixels.empty()) {
        // The source height is passed negative, the DIB convention for rows stored top-down as the
        // picture holds them.
        plat::StretchDIBits(window, 0, 0, p.width, p.height, 0, 0, p.width, p.height,
                            plat::BlitSource{p.pixels.data(), p.width, -p.height});
      }
      // DefWindowProc still runs after the blit.
      return plat::DefWindowProc(window, id, wParam, lParam);
    }
    case plat::WM_DESTROY:
      // The handle is cleared so ResetAppendedData does not touch a dead window, and the quit
      // message ends RunPreviewLoop.
      g_previewWindow = 0;
      plat::PostQuitMessage(0);
      return 0;
    default:
      return plat::DefWindowProc(window, id, wParam, lParam);
  }
}

void DisableInputMethod(WindowRecord* record) {
  if (record != nullptr) plat::DisableTextInput(record->handle);
}

void ResetAppendedData() {
  g_screensaverMode = 0;
  g_programFileSize = 0;
  g_previewParent = 0;
  // This detaches this file's procedure from a window that still exists.
  if (g_previewWindow != 0) plat::SetWindowProc(g_previewWindow, nullptr);
  g_previewWindow = 0;
  g_previewPicture = PreviewPicture{};
}

}  // namespace vt
