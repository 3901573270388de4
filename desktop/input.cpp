#include "desktop/input.h"

#include <algorithm>
#include <atomic>

#include "common/cursor.h"
#include "common/frame_state.h"
#include "common/screen_state.h"
#include "common/window_record.h"
#include "desktop/cursor.h"
#include "desktop/screen_modes.h"
#include "desktop/window_notices.h"
#include "platform/core/clock.h"
#include "platform/desktop/messages.h"
#include "platform/desktop/windows.h"
#include "script/script_runtime.h"

namespace vt {

// clang-format off
const uint8_t PolledKeyList[POLLED_KEY_COUNT] = {
    8, 9, 13, 16, 17, 18, 19, 27,
    32, 33, 34, 35, 36, 37, 38, 39, 40,
    44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57,
    65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90,
    96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115,
    116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135,
    144, 145,
    160, 161, 162, 163, 164, 165,
    186, 187, 188, 189, 190, 191, 192,
    219, 220, 221, 222,
    226,
};
// clang-format on

KeyStateCallback g_keyStateCallbacks[4] = {KeyUpTick, KeyPressed, KeyReleased, KeyHeldTick};

uint8_t g_keyPolling = 1;
uint8_t g_mouseInput = 1;
std::atomic<uint8_t> g_joystickPolling{0};
uint8_t g_joystickAvailable = 0;
int32_t g_joystickCount = 0;
uint8_t g_joystickConnected[JOYSTICK_COUNT] = {};
plat::JoystickPosition g_joystickRecords[JOYSTICK_COUNT];

namespace {

constexpr uint8_t DOWN = 0x80;
constexpr int ANY_KEY = 0;
constexpr int MOUSE_MOVED_KEY = 7;
constexpr int WHEEL_UP_KEY = 5;
constexpr int WHEEL_DOWN_KEY = 6;
// The mouse keys: left, right, the virtual key 3, middle, wheel up, wheel
// down, moved.
constexpr int MOUSE_FIRST_KEY = 1;
constexpr int MOUSE_LAST_KEY = 7;

inline uint8_t Down(bool down) { return down ? DOWN : 0; }

bool Held(int key) { return g_keyStateTable.state[key] == KEY_HELD; }

// Step 1: the mouse keys. A press while the cursor is beyond the margin
// around the window never starts; a button held from inside stays held.
void PollMouseKeys(uint8_t moved, int16_t wheel) {
  KeyStateTable& keys = g_keyStateTable;
  if (g_activeWindow >= 0 && g_activeWindow < WINDOW_COUNT) {
    if (g_windows[g_activeWindow].cursorFarOutside) {
      for (int key : {1, 2, 4, 5, 6, 7})
        if (keys.counter[key] <= 0) keys.down[key] = 0;
    } else {
      if (wheel > 0) keys.down[WHEEL_UP_KEY] = DOWN;
      if (wheel < 0) keys.down[WHEEL_DOWN_KEY] = DOWN;
      keys.down[MOUSE_MOVED_KEY] = moved;
    }
  }
  for (int key = MOUSE_FIRST_KEY; key <= MOUSE_LAST_KEY; ++key) AdvanceKeyState(key);
}

// Step 3: the polled keys, then key 0, down while any of them is.
void PollKeyboard() {
  uint8_t any = 0;
  for (uint8_t key : PolledKeyList) {
    AdvanceKeyState(key);
    any |= g_keyStateTable.down[key] & DOWN;
  }
  g_keyStateTable.down[ANY_KEY] = any;
  AdvanceKeyState(ANY_KEY);
}

// Step 5: the cursor auto-hide on the main window's record.
void RunCursorAutoHide() {
  if (!g_cursorAutoHide) return;
  WindowRecord& main = MainWindow();
  if (!main.autoHideArmed && Held(ANY_KEY)) {
    main.autoHideArmed = 1;
    main.autoHideStart = plat::TimeGetTime();
  }
  // The difference of the two times, so that the clock's wrap after 49.7
  // days neither hides the cursor at once nor never.
  if (main.autoHideArmed && g_cursorShown.load(std::memory_order_relaxed)) {
    const int64_t elapsedMs = static_cast<uint32_t>(g_framePacer.frameTimeMs - main.autoHideStart);
    if (elapsedMs > g_cursorAutoHideDelay) RequestCursorHidden();
  }
  const bool show = main.cursorFarOutside || (g_fullScreen && g_menuHostShown) ||
                    (Held(MOUSE_MOVED_KEY) && main.showCursorOnMove) ||
                    ((Held(1) || Held(2) || Held(4)) && main.showCursorOnButton) ||
                    ((Held(WHEEL_UP_KEY) || Held(WHEEL_DOWN_KEY)) && main.showCursorOnWheel);
  if (show) {
    main.autoHideArmed = 0;
    RequestCursorShown();
  }
}

// Step 7: a minimised window is not active. The record belongs to the main
// thread, which the window procedure writes it on; its handle is read here
// atomically, since the main thread clears it when the window is destroyed.
void ClearIconicActivity() {
  for (WindowRecord& w : g_windows) {
    const plat::WindowHandle handle = std::atomic_ref<plat::WindowHandle>(w.handle).load(std::memory_order_acquire);
    if (handle == 0 || !plat::IsIconic(handle)) continue;
    WindowRecord* record = &w;
    plat::RunOnMainThread([record] { record->active = 0; });
  }
}

// Step 9: the caption drag that a click on the drag layer asked for.
void StartRequestedDrag() {
  const uint8_t window = g_dragRequestWindow.exchange(0);
  if (window == 0 || window > WINDOW_COUNT) return;
  plat::PostMessage(g_windows[window - 1].handle, plat::WM_NCLBUTTONDOWN, plat::HTCAPTION,
                    g_dragRequestPosition.load());
}

}  // namespace

void KeyUpTick(int key) { g_keyStateTable.counter[key] -= 1; }

void KeyPressed(int key) {
  g_keyStateTable.counter[key] = 1;
  g_keyStateTable.state[key] = KEY_HELD;
  g_keyStateTable.presses[key] += 1;
}

void KeyReleased(int key) {
  g_keyStateTable.counter[key] = -1;
  g_keyStateTable.state[key] = KEY_IDLE;
}

void KeyHeldTick(int key) { g_keyStateTable.counter[key] += 1; }

void InstallKeyStateCallbacks() {
  g_keyStateCallbacks[0] = KeyUpTick;
  g_keyStateCallbacks[1] = KeyPressed;
  g_keyStateCallbacks[2] = KeyReleased;
  g_keyStateCallbacks[3] = KeyHeldTick;
}

void AdvanceKeyState(int key) {
  if (key < 0 || key >= KEY_STATE_COUNT) return;
  // A state other than idle or held (a script cannot make one) counts as
  // its held bit.
  const int index = (g_keyStateTable.state[key] & KEY_HELD) | (g_keyStateTable.down[key] >> 7);
  if (KeyStateCallback callback = g_keyStateCallbacks[index]) callback(key);
}

uint8_t InitJoysticks() {
  const int32_t slots = plat::JoystickSlots();
  if (slots <= 0) {
    g_joystickCount = slots;
    return 0;
  }
  g_joystickCount = std::min(slots, JOYSTICK_COUNT);
  for (plat::JoystickPosition& record : g_joystickRecords) record = plat::JoystickPosition{};
  return 1;
}

void PollJoysticks() {
  if (!g_joystickAvailable) return;
  std::fill(std::begin(g_joystickConnected), std::end(g_joystickConnected), 0);
  const int32_t count = std::min(g_joystickCount, JOYSTICK_COUNT);
  for (int32_t j = 0; j < count; ++j) {
    // A pad that cannot be read (unplugged) reads as centred without
    // buttons, so that nothing it held stays held.
    plat::JoystickPosition& p = g_joystickRecords[j];
    if (plat::GetJoystickPosition(j, &p)) g_joystickConnected[j] = 1;
    uint8_t* down = g_keyStateTable.down + JOYSTICK_FIRST_KEY + JOYSTICK_KEY_SPAN * j;
    down[0] = Down(p.y < plat::JOYSTICK_CENTRE);
    down[1] = Down(p.y > plat::JOYSTICK_CENTRE);
    down[2] = Down(p.x < plat::JOYSTICK_CENTRE);
    down[3] = Down(p.x > plat::JOYSTICK_CENTRE);
    for (int b = 0; b < 32; ++b) down[JOYSTICK_BUTTON_OFFSET + b] = Down((p.buttons >> b) & 1);
    const int first = JOYSTICK_FIRST_KEY + JOYSTICK_KEY_SPAN * j;
    for (int key = first; key < first + JOYSTICK_KEY_SPAN; ++key) AdvanceKeyState(key);
  }
}

void PollInput() {
  // What the window procedure noted since the last frame is taken always.
  const uint8_t moved = g_mouseMoved.exchange(0);
  const int16_t wheel = g_wheelDelta.exchange(0);
  if (g_mouseInput) PollMouseKeys(moved, wheel);
  if (g_keyPolling) PollKeyboard();
  if (g_joystickPolling.load(std::memory_order_relaxed)) PollJoysticks();
  RunCursorAutoHide();
  ApplyCursorRequest();
  ClearIconicActivity();
  UpdateInactivePause();
  StartRequestedDrag();
}

void SetMouseInput(uint8_t on) {
  if (g_mouseInput == 1 && on == 0) {
    RequestCursorHidden();
  } else if (g_mouseInput == 0 && on == 1) {
    g_cursorRequest.store(CURSOR_REQUEST_SHOW);
    g_cursorShown.store(1);
  }
  g_mouseInput = on;
}

void ResetInput() {
  InstallKeyStateCallbacks();
  g_keyPolling = 1;
  g_mouseInput = 1;
  g_joystickPolling.store(0);
  g_joystickAvailable = 0;
  g_joystickCount = 0;
  std::fill(std::begin(g_joystickConnected), std::end(g_joystickConnected), 0);
  for (plat::JoystickPosition& record : g_joystickRecords) record = plat::JoystickPosition{};
}

}  // namespace vt
