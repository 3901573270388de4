#include "shell/input_script.h"

#include <mutex>
#include <string>
#include <vector>

#include "common/window_record.h"
#include "platform/core/backend.h"
#include "platform/core/console.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/drops.h"
#include "platform/desktop/menus.h"
#include "platform/desktop/messages.h"
#include "platform/desktop/tray.h"
#include "platform/desktop/windows.h"
#include "platform/input/input.h"
#include "platform/input/input_script.h"
#include "shell/main_loop.h"

namespace vt {
namespace {

std::mutex g_scriptMutex;
std::vector<plat::ScriptedInput> g_events;
size_t g_nextEvent = 0;
// The cursor as the script last put it, in client pixels of window 0, and
// whether the script has put it anywhere yet.
int32_t g_cursorX = 0;
int32_t g_cursorY = 0;
bool g_cursorPlaced = false;
uint64_t g_buttonsHeld = 0;  // MK_* bits
// The snapshot that must reach the frames before the next events are
// posted (0: none).
uint64_t g_awaitedSnapshot = 0;

constexpr int64_t KEY_DOWN_PARAM = 1;         // one stroke
constexpr int64_t KEY_UP_PARAM = 0xC0000001;  // released, was down

struct ButtonMessages {
  uint32_t down;
  uint32_t up;
  uint8_t virtualKey;
  uint64_t bit;
};

ButtonMessages MessagesOf(plat::ScriptedButton button) {
  switch (button) {
    case plat::ScriptedButton::RIGHT:
      return {plat::WM_RBUTTONDOWN, plat::WM_RBUTTONUP, plat::VK_RBUTTON, plat::MK_RBUTTON};
    case plat::ScriptedButton::MIDDLE:
      return {plat::WM_MBUTTONDOWN, plat::WM_MBUTTONUP, plat::VK_MBUTTON, plat::MK_MBUTTON};
    case plat::ScriptedButton::LEFT:
      break;
  }
  return {plat::WM_LBUTTONDOWN, plat::WM_LBUTTONUP, plat::VK_LBUTTON, plat::MK_LBUTTON};
}

// The screen position of a client position of a window.
void ClientToScreen(plat::WindowHandle window, int32_t* x, int32_t* y) {
  int32_t ox = 0;
  int32_t oy = 0;
  plat::ScreenToClient(window, &ox, &oy);  // minus the client origin
  *x -= ox;
  *y -= oy;
}

// The player's hand holds the mouse where the script last put it: a press
// or a wheel turn happens at that client point of window 0, though the
// engine may have moved the cursor since (leaving full screen puts it in the
// middle of the monitor, beside a window that went to the monitor's corner)
// or moved the window under it. Without this the frames would read the
// press far outside the window, where presses do not count, while its
// message says it is inside.
void PointerToScriptedPlace(plat::WindowHandle window) {
  if (!g_cursorPlaced) return;
  int32_t sx = g_cursorX;
  int32_t sy = g_cursorY;
  ClientToScreen(window, &sx, &sy);
  int32_t x = 0;
  int32_t y = 0;
  plat::GetCursorPos(&x, &y);
  if (x != sx || y != sy) plat::SetCursorPos(sx, sy);
}

void Post(const plat::ScriptedInput& e) {
  const plat::WindowHandle main = MainWindow().handle;
  switch (e.kind) {
    case plat::ScriptedInputKind::KEY:
      plat::ScriptKey(static_cast<uint8_t>(e.key), e.down);
      plat::PostMessage(main, e.down ? plat::WM_KEYDOWN : plat::WM_KEYUP, static_cast<uint64_t>(e.key),
                        e.down ? KEY_DOWN_PARAM : KEY_UP_PARAM);
      break;
    case plat::ScriptedInputKind::MOUSE: {
      g_cursorX = e.x;
      g_cursorY = e.y;
      g_cursorPlaced = true;
      int32_t sx = e.x;
      int32_t sy = e.y;
      ClientToScreen(main, &sx, &sy);
      plat::SetCursorPos(sx, sy);
      plat::PostMessage(main, plat::WM_MOUSEMOVE, g_buttonsHeld, plat::PackPoint(e.x, e.y));
      break;
    }
    case plat::ScriptedInputKind::BUTTON: {
      const ButtonMessages m = MessagesOf(e.button);
      PointerToScriptedPlace(main);
      plat::ScriptKey(m.virtualKey, e.down);
      g_buttonsHeld = e.down ? (g_buttonsHeld | m.bit) : (g_buttonsHeld & ~m.bit);
      plat::PostMessage(main, e.down ? m.down : m.up, g_buttonsHeld, plat::PackPoint(g_cursorX, g_cursorY));
      break;
    }
    case plat::ScriptedInputKind::WHEEL: {
      // The delta in the high word; the position in screen pixels.
      const auto delta = static_cast<uint16_t>(static_cast<int16_t>(e.notches * plat::WHEEL_DELTA));
      PointerToScriptedPlace(main);
      int32_t sx = g_cursorX;
      int32_t sy = g_cursorY;
      ClientToScreen(main, &sx, &sy);
      plat::PostMessage(main, plat::WM_MOUSEWHEEL, static_cast<uint64_t>(delta) << 16 | g_buttonsHeld,
                        plat::PackPoint(sx, sy));
      break;
    }
    case plat::ScriptedInputKind::DROP:
      plat::PostDroppedFiles(main, e.names);
      break;
    case plat::ScriptedInputKind::JOYSTICK:
      plat::ScriptJoystick(e.slot, e.connected, e.x, e.y, e.buttons);
      break;
    case plat::ScriptedInputKind::CLOSE:
      plat::PostMessage(g_windows[e.window].handle, plat::WM_SYSCOMMAND, plat::SC_CLOSE, 0);
      break;
    case plat::ScriptedInputKind::ANSWER:
      plat::ScriptMessageBoxAnswer(e.answer);
      break;
    case plat::ScriptedInputKind::MENU:
      if (!plat::ChooseMenuBarItem(e.menuId))
        plat::WriteErrorLine("vantir: input script line " + std::to_string(e.line) + ": no menu bar has item " +
                             std::to_string(e.menuId));
      break;
    case plat::ScriptedInputKind::POPUP:
      plat::ScriptPopupChoice(e.menuId);
      break;
    case plat::ScriptedInputKind::TRAY:
      if (!plat::ClickTrayIcon(e.trayMessage))
        plat::WriteErrorLine("vantir: input script line " + std::to_string(e.line) + ": there is no tray icon");
      break;
  }
}

}  // namespace

bool LoadInputScript() {
  const std::string path = plat::InputScriptPath();
  if (path.empty() || !plat::IsHeadless()) return true;
  std::string text;
  if (!plat::ReadInputScriptFile(path, &text)) {
    plat::WriteErrorLine("vantir: the input script " + path + " cannot be read");
    return false;
  }
  std::vector<plat::ScriptedInput> events;
  plat::InputScriptError error;
  if (!plat::ParseInputScript(text, &events, &error)) {
    plat::WriteErrorLine("vantir: input script " + path + ", line " + std::to_string(error.line) + ": " +
                         error.problem);
    return false;
  }
  std::lock_guard<std::mutex> lock(g_scriptMutex);
  g_events = std::move(events);
  g_nextEvent = 0;
  return true;
}

void PostScriptedInput(uint64_t nextFrame) {
  std::lock_guard<std::mutex> lock(g_scriptMutex);
  // One frame's events at a time, and only once a frame has taken the
  // input that followed the last ones: a press and its release never reach
  // the frames in one snapshot, however far the frames of a script thread
  // run ahead of this loop.
  if (g_awaitedSnapshot != 0 && InputSnapshotApplied() < g_awaitedSnapshot) return;
  if (g_nextEvent >= g_events.size() || g_events[g_nextEvent].frame > nextFrame) return;
  const uint64_t frame = g_events[g_nextEvent].frame;
  while (g_nextEvent < g_events.size() && g_events[g_nextEvent].frame == frame) Post(g_events[g_nextEvent++]);
  g_awaitedSnapshot = InputSnapshotsTaken() + 1;
}

void ResetInputScript() {
  std::lock_guard<std::mutex> lock(g_scriptMutex);
  g_events.clear();
  g_nextEvent = 0;
  g_cursorX = g_cursorY = 0;
  g_cursorPlaced = false;
  g_buttonsHeld = 0;
  g_awaitedSnapshot = 0;
}

}  // namespace vt
