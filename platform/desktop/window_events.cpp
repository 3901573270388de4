/*
 * Translates one window-manager report into the window messages a procedure would receive, tagging
 * each with how it is to be delivered. MessagesForEvent compares the event against the facts the
 * caller already holds, so a report that matches them, or a state already in force, yields
 * nothing. The three small builders fix the delivery kind. ButtonMessage maps the back end's
 * button numbers onto the down and up message pairs.
 */
#include "platform/desktop/window_events.h"

namespace plat {
namespace {
// Sent messages are dispatched at once, Post ones go behind the queue, and Undoable always builds
// a WM_SYSCOMMAND whose lParam is zero.
RoutedMessage Send(WindowHandle w, uint32_t id, uint64_t wParam, int64_t lParam) {
  return {Message{w, id, wParam, lParam}, Delivery::SEND};
}
RoutedMessage Post(WindowHandle w, uint32_t id, uint64_t wParam, int64_t lParam) {
  return {Message{w, id, wParam, lParam}, Delivery::POST};
}
RoutedMessage Undoable(WindowHandle w, uint32_t command) {
  return {Message{w, WM_SYSCOMMAND, command, 0}, Delivery::SEND_UNDOABLE};
}

// Button numbers other than 1, 2 or 3 return 0. The caller treats 0 as meaning no message.
uint32_t ButtonMessage(int32_t button, bool down) {
  switch (button) {
    case 1:
      return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case 2:
      return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    case 3:
      return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    default:
      return 0;
  }
}
}  // namespace

std::vector<RoutedMessage> MessagesForEvent(const NativeEvent& e, WindowHandle w, const WindowFacts& facts) {
  std::vector<RoutedMessage> out;
  switch (e.kind) {
    case NativeEventKind::CLOSE_BOX:
      out.push_back(Send(w, WM_SYSCOMMAND, SC_CLOSE, 0));
      break;
    case NativeEventKind::MOVED:
      // A move to the origin the facts already hold is the window layer's own change being echoed
      // back, so it yields no messages.
      if (e.x == facts.clientX && e.y == facts.clientY) break;
      out.push_back(Send(w, WM_WINDOWPOSCHANGED, 0, 0));
      out.push_back(Send(w, WM_MOVE, 0, PackPoint(e.x, e.y)));
      break;
    case NativeEventKind::RESIZED: {
      if (e.x == facts.clientWidth && e.y == facts.clientHeight) break;
      // Minimised takes precedence over maximised. For example, iconic and zoomed both true gives
      // SIZE_MINIMIZED.
      const uint64_t kind = facts.iconic ? SIZE_MINIMIZED : facts.zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED;
      out.push_back(Send(w, WM_WINDOWPOSCHANGED, 0, 0));
      out.push_back(Send(w, WM_SIZE, kind, PackPoint(e.x, e.y)));
      out.push_back(Post(w, WM_PAINT, 0, 0));
      break;
    }
    case NativeEventKind::MINIMIZED:
      // These messages go only when the state is new. The caller undoes the change if the
      // procedure swallows the command.
      if (!facts.iconic) out.push_back(Undoable(w, SC_MINIMIZE));
      break;
    case NativeEventKind::MAXIMIZED:
      if (!facts.zoomed) out.push_back(Undoable(w, SC_MAXIMIZE));
      break;
    case NativeEventKind::RESTORED:
      if (facts.zoomed || facts.iconic) out.push_back(Undoable(w, SC_RESTORE));
      break;
    case NativeEventKind::EXPOSED:
      out.push_back(Post(w, WM_PAINT, 0, 0));
      break;
    case NativeEventKind::FOCUS_GAINED:
      // WM_ACTIVATEAPP comes before WM_ACTIVATE on gain and after it on loss, and only when the
      // application-wide flag actually flips.
      if (!facts.appActive) out.push_back(Send(w, WM_ACTIVATEAPP, 1, 0));
      out.push_back(Send(w, WM_ACTIVATE, WA_ACTIVE, 0));
      break;
    case NativeEventKind::FOCUS_LOST:
      out.push_back(Send(w, WM_ACTIVATE, WA_INACTIVE, 0));
      if (facts.appActive) out.push_back(Send(w, WM_ACTIVATEAPP, 0, 0));
      break;
    case NativeEventKind::MOUSE_MOTION:
      out.push_back(Post(w, WM_MOUSEMOVE, 0, PackPoint(e.x, e.y)));
      break;
    case NativeEventKind::BUTTON_DOWN:
    case NativeEventKind::BUTTON_UP:
      if (const uint32_t id = ButtonMessage(e.button, e.kind == NativeEventKind::BUTTON_DOWN); id != 0)
        out.push_back(Post(w, id, 0, PackPoint(e.x, e.y)));
      break;
    case NativeEventKind::WHEEL: {
      if (e.wheelY == 0) break;
      // Each step becomes 120 units, clamped to the int16 range and then placed in the high word.
      // For example, wheelY 2 gives 240<<16 = 15728640. wheelY -1 gives -120, which as uint16 is
      // 65416, so wParam is 4287102976. wheelY 300 gives 36000, which clamps to 32767.
      const int64_t delta = static_cast<int64_t>(e.wheelY) * 120;
      const int16_t word = static_cast<int16_t>(delta < -32768 ? -32768 : delta > 32767 ? 32767 : delta);
      out.push_back(Post(w, WM_MOUSEWHEEL, static_cast<uint64_t>(static_cast<uint16_t>(word)) << 16, 0));
      break;
    }
    case NativeEventKind::KEY_DOWN:
      if (e.virtualKey == 0) break;
      // Alt held, F10 or the Alt key itself produces the system-key message instead.
      out.push_back(Post(w,
                         (e.altDown || e.virtualKey == VK_F10 || e.virtualKey == VK_MENU) ? WM_SYSKEYDOWN : WM_KEYDOWN,
                         e.virtualKey, 0));
      break;
    case NativeEventKind::DROP_FILE:
    case NativeEventKind::DROP_COMPLETE:
      break;
    case NativeEventKind::TERMINATE:
      // A zero handle means there is no main window, so nothing is posted.
      if (w != 0) out.push_back(Post(w, WM_CLOSE, 0, 0));
      break;
  }
  return out;
}

}  // namespace plat
