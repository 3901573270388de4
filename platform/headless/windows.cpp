// The headless windows: nothing is made on a screen. Creation is recorded
// and fails while a test says so; the geometry is the shared part's, with
// the frame of a common desktop theme (a sizing frame 8 pixels thick, a
// fixed frame 3, a caption 23 pixels high, nothing around a pop-up or a
// window without caption and sizing frame), and
// the work area is the scripted desktop.
#include "platform/desktop/windows.h"

#include <mutex>

#include "platform/core/record.h"
#include "platform/desktop/display.h"
#include "platform/desktop/windows_backend.h"
#include "platform/text/cp932.h"

namespace plat {
namespace {
std::mutex g_mutex;
bool g_failCreation = false;

constexpr int32_t SIZING_BORDER = 8;
constexpr int32_t FIXED_BORDER = 3;
constexpr int32_t CAPTION_HEIGHT = 23;

bool RecordCreation(const WindowCreateParams& params, const Rect& client, uint32_t* nativeId) {
  bool fail = false;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    fail = g_failCreation;
  }
  std::string where;
  if (client.left != USE_DEFAULT_POSITION)
    where = " at=" + std::to_string(client.left) + "," + std::to_string(client.top);
  Record("CreateWindow", "class=" + Cp932ToUtf8(params.className) + " title=" + Cp932ToUtf8(params.title) + " size=" +
                             std::to_string(params.clientWidth) + "x" + std::to_string(params.clientHeight) + where +
                             " style=" + std::to_string(params.style) + " exstyle=" + std::to_string(params.exStyle) +
                             (params.visible ? " visible" : " hidden") + (fail ? " failed" : ""));
  *nativeId = 0;
  return !fail;
}

void NoWindow(uint32_t) {}
void NoShow(uint32_t, bool) {}
// No screen: the known origin stands.
void KnownOrigin(uint32_t, int32_t*, int32_t*) {}
void NoGeometry(uint32_t, const Rect&) {}
void NoStyle(uint32_t, uint32_t, uint32_t) {}
void NoShowState(uint32_t, int32_t) {}

Rect ThemeFrame(uint32_t style, uint32_t) {
  // A pop-up, or a window without caption and sizing frame, has no frame.
  if ((style & WS_CAPTION) != WS_CAPTION && (style & WS_THICKFRAME) == 0) return {};
  const int32_t border = (style & WS_THICKFRAME) != 0 ? SIZING_BORDER : FIXED_BORDER;
  const int32_t caption = (style & WS_CAPTION) == WS_CAPTION ? CAPTION_HEIGHT : 0;
  return {border, border + caption, border, border};
}

bool DesktopWorkArea(Rect* rect) {
  DisplayMode mode;
  if (!DesktopMode(&mode) || mode.width <= 0 || mode.height <= 0) return false;
  if (rect) *rect = {0, 0, mode.width, mode.height};
  return true;
}

void NoTitle(uint32_t, const std::string&) {}
// Every request of the window command can be carried out (and is recorded
// by the shared part).
bool AnyZOrder(uint32_t, ZOrder, uint32_t) { return true; }
bool AnyFlash(uint32_t) { return true; }
bool AnyShape(uint32_t, const std::vector<Rect>*) { return true; }
void NoTextInput(uint32_t) {}

// The preview inside a foreign window: a window of the preview's common
// size, failing while creation fails.
bool ForeignChild(uint64_t, const WindowCreateParams&, uint32_t* nativeId, int32_t* width, int32_t* height) {
  *nativeId = 0;
  *width = PREVIEW_WIDTH;
  *height = PREVIEW_HEIGHT;
  std::lock_guard<std::mutex> lock(g_mutex);
  return !g_failCreation;
}

void NoEvents(std::vector<NativeEvent>*) {}
void NoScreenSaver(bool) {}
// The move is recorded by the shared part; nothing follows a pointer here.
bool RecordedMove(uint32_t, int32_t, int32_t) { return true; }
bool AlwaysDisplay() { return true; }
}  // namespace

const detail::WindowsBackend detail::HEADLESS_WINDOWS = {
    .create = RecordCreation,
    .destroy = NoWindow,
    .show = NoShow,
    .clientOrigin = KnownOrigin,
    .raise = NoWindow,
    .setClientRect = NoGeometry,
    .setStyle = NoStyle,
    .setShowState = NoShowState,
    .frameOf = ThemeFrame,
    .workArea = DesktopWorkArea,
    .systemMenu = true,
    .screenSaver = NoScreenSaver,
    .setTitle = NoTitle,
    .zOrder = AnyZOrder,
    .flash = AnyFlash,
    .shape = AnyShape,
    .stopTextInput = NoTextInput,
    .createForeignChild = ForeignChild,
    .pollEvents = NoEvents,
    .moveWithPointer = RecordedMove,
    .displayFound = AlwaysDisplay,
};

void ScriptWindowCreationFailure(bool fail) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_failCreation = fail;
}

}  // namespace plat
