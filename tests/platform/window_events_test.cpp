// What the window manager's events become: one table of events against the
// messages they give, our own geometry's echo dropped.
#include "platform/desktop/window_events.h"

#include <gtest/gtest.h>

#include <vector>

namespace plat {
namespace {

using K = NativeEventKind;

// One message expected from an event: its id, wParam, lParam and how it is delivered.
struct Expected {
  uint32_t id;
  uint64_t wParam;
  int64_t lParam;
  Delivery delivery;
};

TEST(WindowEventsTest, EventsBecomeTheirMessages) {
  // The window's known client: at (100, 50), 640 x 480, restored, our app
  // active.
  const WindowFacts known{100, 50, 640, 480, false, false, true};
  // Each variant differs from known in a single field, so a case can test a single state change at
  // a time.
  WindowFacts inactive = known;
  inactive.appActive = false;
  WindowFacts zoomed = known;
  zoomed.zoomed = true;
  WindowFacts iconic = known;
  iconic.iconic = true;
  // Focus gained from an inactive app adds WM_ACTIVATEAPP before WM_ACTIVATE; focus lost gives
  // them in the opposite order. The wheel puts wheelY times 120 in wParam's high word: -2 gives
  // -240, which is 0xFF10 in 16 bits, and 1000 gives 120000, clamped to 0x7FFF.
  struct Case {
    const char* what;
    NativeEvent event;
    WindowFacts facts;
    std::vector<Expected> out;
  };
  // A move or resize that matches the known client geometry is the echo of our own change and
  // gives nothing. A real one gives WM_WINDOWPOSCHANGED first, and a resize also posts WM_PAINT,
  // with SIZE_MAXIMIZED when zoomed. Minimise, maximise and restore are undoable system commands,
  // dropped when the window is already in that state. Alt or F10 give WM_SYSKEYDOWN, and no
  // virtual key gives nothing.
  const Case cases[] = {
      {"close box", {.kind = K::CLOSE_BOX}, known, {{WM_SYSCOMMAND, SC_CLOSE, 0, Delivery::SEND}}},
      {"moved by the window manager",
       {.kind = K::MOVED, .x = 120, .y = 60},
       known,
       {{WM_WINDOWPOSCHANGED, 0, 0, Delivery::SEND}, {WM_MOVE, 0, PackPoint(120, 60), Delivery::SEND}}},
      {"our own move coming back", {.kind = K::MOVED, .x = 100, .y = 50}, known, {}},
      {"resized",
       {.kind = K::RESIZED, .x = 800, .y = 600},
       known,
       {{WM_WINDOWPOSCHANGED, 0, 0, Delivery::SEND},
        {WM_SIZE, SIZE_RESTORED, PackPoint(800, 600), Delivery::SEND},
        {WM_PAINT, 0, 0, Delivery::POST}}},
      {"resized while maximised",
       {.kind = K::RESIZED, .x = 1920, .y = 1040},
       zoomed,
       {{WM_WINDOWPOSCHANGED, 0, 0, Delivery::SEND},
        {WM_SIZE, SIZE_MAXIMIZED, PackPoint(1920, 1040), Delivery::SEND},
        {WM_PAINT, 0, 0, Delivery::POST}}},
      {"our own size coming back", {.kind = K::RESIZED, .x = 640, .y = 480}, known, {}},
      {"minimised", {.kind = K::MINIMIZED}, known, {{WM_SYSCOMMAND, SC_MINIMIZE, 0, Delivery::SEND_UNDOABLE}}},
      {"minimised again", {.kind = K::MINIMIZED}, iconic, {}},
      {"maximised", {.kind = K::MAXIMIZED}, known, {{WM_SYSCOMMAND, SC_MAXIMIZE, 0, Delivery::SEND_UNDOABLE}}},
      {"restored from maximised",
       {.kind = K::RESTORED},
       zoomed,
       {{WM_SYSCOMMAND, SC_RESTORE, 0, Delivery::SEND_UNDOABLE}}},
      {"restored while restored", {.kind = K::RESTORED}, known, {}},
      {"exposed", {.kind = K::EXPOSED}, known, {{WM_PAINT, 0, 0, Delivery::POST}}},
      {"focus into the app",
       {.kind = K::FOCUS_GAINED},
       inactive,
       {{WM_ACTIVATEAPP, 1, 0, Delivery::SEND}, {WM_ACTIVATE, WA_ACTIVE, 0, Delivery::SEND}}},
      {"focus within the app", {.kind = K::FOCUS_GAINED}, known, {{WM_ACTIVATE, WA_ACTIVE, 0, Delivery::SEND}}},
      {"focus lost",
       {.kind = K::FOCUS_LOST},
       known,
       {{WM_ACTIVATE, WA_INACTIVE, 0, Delivery::SEND}, {WM_ACTIVATEAPP, 0, 0, Delivery::SEND}}},
      {"mouse moved",
       {.kind = K::MOUSE_MOTION, .x = 5, .y = 7},
       known,
       {{WM_MOUSEMOVE, 0, PackPoint(5, 7), Delivery::POST}}},
      {"left button",
       {.kind = K::BUTTON_DOWN, .x = 1, .y = 2, .button = 1},
       known,
       {{WM_LBUTTONDOWN, 0, PackPoint(1, 2), Delivery::POST}}},
      {"right button is SDL's 3",
       {.kind = K::BUTTON_DOWN, .button = 3},
       known,
       {{WM_RBUTTONDOWN, 0, 0, Delivery::POST}}},
      {"middle button is SDL's 2",
       {.kind = K::BUTTON_DOWN, .button = 2},
       known,
       {{WM_MBUTTONDOWN, 0, 0, Delivery::POST}}},
      {"left button up", {.kind = K::BUTTON_UP, .button = 1}, known, {{WM_LBUTTONUP, 0, 0, Delivery::POST}}},
      {"a side button has no message", {.kind = K::BUTTON_DOWN, .button = 4}, known, {}},
      {"wheel up", {.kind = K::WHEEL, .wheelY = 1}, known, {{WM_MOUSEWHEEL, uint64_t{120} << 16, 0, Delivery::POST}}},
      {"wheel down two",
       {.kind = K::WHEEL, .wheelY = -2},
       known,
       {{WM_MOUSEWHEEL, uint64_t{0xFF10} << 16, 0, Delivery::POST}}},
      {"wheel beyond a word holds",
       {.kind = K::WHEEL, .wheelY = 1000},
       known,
       {{WM_MOUSEWHEEL, uint64_t{0x7FFF} << 16, 0, Delivery::POST}}},
      {"key", {.kind = K::KEY_DOWN, .virtualKey = 0x0D}, known, {{WM_KEYDOWN, 0x0D, 0, Delivery::POST}}},
      {"key with Alt",
       {.kind = K::KEY_DOWN, .virtualKey = 0x41, .altDown = true},
       known,
       {{WM_SYSKEYDOWN, 0x41, 0, Delivery::POST}}},
      {"F10", {.kind = K::KEY_DOWN, .virtualKey = VK_F10}, known, {{WM_SYSKEYDOWN, VK_F10, 0, Delivery::POST}}},
      {"a key without a virtual key", {.kind = K::KEY_DOWN}, known, {}},
      {"a dropped file waits for the drop's end", {.kind = K::DROP_FILE, .text = "/tmp/a"}, known, {}},
      {"terminate", {.kind = K::TERMINATE}, known, {{WM_CLOSE, 0, 0, Delivery::POST}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Window 7 is an arbitrary main window, and every message must carry it.
    const std::vector<RoutedMessage> got = MessagesForEvent(c.event, 7, c.facts);
    // The size is asserted first so that the index loop below never reads past either vector.
    ASSERT_EQ(got.size(), c.out.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].message.window, 7u);
      EXPECT_EQ(got[i].message.id, c.out[i].id) << i;
      EXPECT_EQ(got[i].message.wParam, c.out[i].wParam) << i;
      EXPECT_EQ(got[i].message.lParam, c.out[i].lParam) << i;
      EXPECT_EQ(got[i].delivery, c.out[i].delivery) << i;
    }
  }
  // Without a main window a signal has nowhere to go.
  EXPECT_TRUE(MessagesForEvent({.kind = K::TERMINATE}, 0, known).empty());
}

}  // namespace
}  // namespace plat
