/*
 * Reads the compiled project config block and applies it to g_projectConfig, the main window
 * record and g_projectCaption, checking the screen size, the caption length and the own-thread
 * flag first. LoadProjectConfig reads the file and passes the block to LoadProjectConfigFromBlock,
 * which frees it on every path. A result of 1 means a setting was refused after its own report.
 * Only -1, a short or damaged block, leads to the damaged-file report.
 */
#include "data/project_config.h"

#include <cstdlib>
#include <cstring>

#include "common/errors.h"
#include "common/screen_state.h"
#include "common/window_record.h"
#include "data/compiled_file.h"

namespace vt {

ProjectConfig g_projectConfig = {};
char g_projectCaption[PROJECT_CAPTION_MAX + 1] = {};

namespace {

constexpr size_t CAPTION_OFFSET = 78;

// The fields after the size, stored once the size and caption are accepted.
void StoreSettings(ByteReader& in) {
  ProjectConfig& c = g_projectConfig;
  in.Seek(28);
  for (auto& e : c.imageProbeOrder) e = in.U8();
  in.Seek(36);
  for (auto& e : c.soundProbeOrder) e = in.U8();
  in.Seek(44);
  // These four fields are u32 in the block, but only their low bytes are kept.
  c.developmentMode = static_cast<uint8_t>(in.U32());
  c.soundEnabled = static_cast<uint8_t>(in.U32());
  c.resizable = static_cast<uint8_t>(in.U32());
  c.mainWindowMode = static_cast<uint8_t>(in.U32());
}

int32_t Apply(ByteReader& in) {
  ProjectConfig& c = g_projectConfig;
  in.Seek(16);
  int32_t width = in.I32();
  int32_t height = in.I32();
  const uint8_t visible = static_cast<uint8_t>(in.U32());
  // Width and height both 0 mean the desktop size. Otherwise the width must be 128..8192 and the
  // height 16..8192, so 640x8 is refused.
  if (width == 0 && height == 0) {
    width = g_desktopWidth;
    height = g_desktopHeight;
  } else if (width < 128 || width > 8192 || height < 16 || height > 8192) {
    ReportError(ERROR_SCREEN_SETTING, 1);
    return 1;
  }
  c.screenWidth = width;
  c.screenHeight = height;
  c.mainWindowVisible = visible;
  MainWindow().logicalWidth = width;
  MainWindow().logicalHeight = height;
  MainWindow().visible = visible;

  in.Seek(76);
  const uint16_t captionLength = in.U16();
  if (captionLength > PROJECT_CAPTION_MAX) {
    ReportError(ERROR_CAPTION_TOO_LONG, 1);
    return 1;
  }
  const uint8_t* caption = in.Bytes(captionLength);
  // A null from Bytes counts as a damaged block: -1 makes the caller report the file.
  if (caption == nullptr) return -1;
  std::memcpy(g_projectCaption, caption, captionLength);
  g_projectCaption[captionLength] = '\0';
  // An empty caption is stored as one space, so the caption text is never empty.
  if (captionLength == 0) std::strcpy(g_projectCaption, " ");

  in.Seek(40);
  const uint32_t ownThread = in.U32();
  if (ownThread > 1) {
    ReportError(ERROR_SCREEN_SETTING, 1);
    return 1;
  }
  c.framesOnOwnThread = static_cast<uint8_t>(ownThread);
  StoreSettings(in);
  return 0;
}

}  // namespace

int32_t LoadProjectConfig() {
  uint32_t size = 0;
  uint8_t* block = ReadCompiledFile(PROJECT_CONFIG_FILE, &size);
  if (block == nullptr) return -1;
  return LoadProjectConfigFromBlock(block, size);
}

int32_t LoadProjectConfigFromBlock(uint8_t* block, uint32_t size) {
  ByteReader in{block, size};
  // Every field up to the caption length must be there, and the caption's
  // bytes after it.
  int32_t result = size < CAPTION_OFFSET ? -1 : Apply(in);
  std::free(block);
  if (result == -1) ReportDamagedFile(PROJECT_CONFIG_FILE);
  return result;
}

void ResetProjectConfig() {
  g_projectConfig = ProjectConfig{};
  std::memset(g_projectCaption, 0, sizeof g_projectCaption);
}

}  // namespace vt
