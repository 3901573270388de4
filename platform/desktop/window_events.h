// What the window manager reports, as the window layer reads it from the
// real back end, and the messages each report becomes. The mapping is a
// pure function, so that every case is tested without a display.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop/messages.h"

namespace plat {

enum class NativeEventKind : uint8_t {
  CLOSE_BOX,  // the close box or the window manager's close
  MOVED,      // x, y: the client origin on the screen
  RESIZED,    // x, y: the client size
  MINIMIZED,  // after the fact
  MAXIMIZED,  // after the fact
  RESTORED,   // after the fact
  EXPOSED,    // the window must be drawn again
  FOCUS_GAINED,
  FOCUS_LOST,
  MOUSE_MOTION,  // x, y: client position
  BUTTON_DOWN,   // button: 1 left, 2 middle, 3 right; x, y: client position
  BUTTON_UP,
  WHEEL,      // wheelY: steps away from the user positive
  KEY_DOWN,   // virtualKey (0: a key without one), altDown
  DROP_FILE,  // text: the host path, UTF-8
  DROP_COMPLETE,
  TERMINATE,  // the process was asked to end (SIGTERM, SIGINT)
};

struct NativeEvent {
  NativeEventKind kind = NativeEventKind::EXPOSED;
  uint32_t nativeId = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t button = 0;
  int32_t wheelY = 0;
  uint32_t virtualKey = 0;
  bool altDown = false;
  std::string text = {};
};

// What the window layer knows of the window when the event arrives.
struct WindowFacts {
  int32_t clientX = 0;  // client origin on the screen
  int32_t clientY = 0;
  int32_t clientWidth = 0;
  int32_t clientHeight = 0;
  bool zoomed = false;
  bool iconic = false;
  bool appActive = false;  // one of our windows had the focus
};

// How a message reaches the procedure: sent at once (state the procedure
// must see before anything else happens), or posted behind the queue
// (input). An undoable WM_SYSCOMMAND reports a change already made: when
// the procedure swallows it (no default processing), the change is undone.
enum class Delivery : uint8_t { SEND, POST, SEND_UNDOABLE };

struct RoutedMessage {
  Message message;
  Delivery delivery = Delivery::SEND;
};

// The messages for one event of the given window. Geometry equal to the
// facts is our own change coming back and gives nothing. Drops give
// nothing here (the caller gathers the names and posts one WM_DROPFILES);
// TERMINATE gives WM_CLOSE to the window passed (the main window).
std::vector<RoutedMessage> MessagesForEvent(const NativeEvent& event, WindowHandle window, const WindowFacts& facts);

}  // namespace plat
