// The real input: the cursor from the display server (asked on the main
// thread, handed to the others), the keyboard bytes from SDL's key,
// modifier and mouse state through the key table, and the pads through
// SDL's game-controller API (a joystick without a controller mapping is
// read raw: axes 0 and 1, its first 32 buttons). Without a display the
// cursor and the keyboard answer as the headless back end does.
#include "platform/input/input.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/desktop/messages.h"
#include "platform/input/input_backend.h"
#include "platform/input/key_table.h"
#include "platform/sdl/sdl_api.h"
#include "platform/sdl/sdl_menu_bar.h"
#include "platform/sdl/sdl_support.h"
#include "platform/sdl/sdl_x11.h"

namespace plat {
namespace {
// The pointer as the main thread read it last, for the other threads: x in
// the high half, y in the low one.
std::atomic<uint64_t> g_pointer{0};

void KeepPointer(int32_t x, int32_t y) {
  g_pointer.store((static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y));
}

// Where the pointer is now (main thread). Off X11, SDL's global state is
// all there is.
void ReadPointer() {
  int32_t x = 0;
  int32_t y = 0;
  if (!sdl::QueryPointerX11(&x, &y)) {
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    x = gx;
    y = gy;
  }
  KeepPointer(x, y);
}

void SamplePointer() {
  if (sdl::VideoReady() && IsMainThread()) ReadPointer();
}

void DesktopCursorPos(int32_t* x, int32_t* y) {
  if (!sdl::VideoReady()) {
    detail::HEADLESS_INPUT.cursorPos(x, y);
    return;
  }
  if (IsMainThread()) ReadPointer();
  const uint64_t kept = g_pointer.load();
  if (x) *x = static_cast<int32_t>(static_cast<uint32_t>(kept >> 32));
  if (y) *y = static_cast<int32_t>(static_cast<uint32_t>(kept));
}

// VANTIR_KEYBOARD=jis or us chooses the layout; otherwise the key left of
// Return's upper neighbour tells: it types '@' on a JIS board.
KeyboardLayout Layout() {
  static std::once_flag once;
  static KeyboardLayout layout = KeyboardLayout::US;
  std::call_once(once, [] {
    const char* named = std::getenv("VANTIR_KEYBOARD");
    if (named != nullptr && SDL_strcasecmp(named, "jis") == 0) {
      layout = KeyboardLayout::JIS;
    } else if (named != nullptr && SDL_strcasecmp(named, "us") == 0) {
      layout = KeyboardLayout::US;
    } else if (SDL_GetKeyFromScancode(SDL_SCANCODE_LEFTBRACKET) == SDLK_AT) {
      layout = KeyboardLayout::JIS;
    }
  });
  return layout;
}

}  // namespace

KeyboardLayout sdl::KeyboardLayoutInUse() { return Layout(); }

void sdl::PointerWarped(int32_t x, int32_t y) {
  if (IsMainThread())
    ReadPointer();
  else
    KeepPointer(x, y);
}

namespace {
// The presses seen since the last read (LatchKeyDown, LatchButtonDown).
std::mutex g_latchMutex;
bool g_latchedKeys[SDL_NUM_SCANCODES] = {};
Uint32 g_latchedButtons = 0;
}  // namespace

void sdl::LatchKeyDown(int scancode) {
  if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES) return;
  std::lock_guard<std::mutex> lock(g_latchMutex);
  g_latchedKeys[scancode] = true;
}

void sdl::LatchButtonDown(uint8_t button) {
  if (button == 0 || button > 32) return;
  std::lock_guard<std::mutex> lock(g_latchMutex);
  g_latchedButtons |= SDL_BUTTON(button);
}

namespace {
void ClearLatches() {
  std::lock_guard<std::mutex> lock(g_latchMutex);
  std::memset(g_latchedKeys, 0, sizeof g_latchedKeys);
  g_latchedButtons = 0;
}

void SdlKeyboard(uint8_t out[256]) {
  if (!sdl::VideoReady()) {
    detail::HEADLESS_INPUT.keyboardState(out);
    return;
  }
  std::memset(out, 0, 256);
  const KeyboardLayout layout = Layout();
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  std::unique_lock<std::mutex> latches(g_latchMutex);
  for (int scancode = 0; scancode < count && scancode < SCANCODE_COUNT; ++scancode) {
    const bool latched = scancode < SDL_NUM_SCANCODES && g_latchedKeys[scancode];
    if (keys[scancode] == 0 && !latched) continue;
    const uint8_t vk = VirtualKeyOfScancode(scancode, layout);
    if (vk == 0) continue;
    out[vk] |= 0x80;
    if (const uint8_t sideless = SidelessModifier(vk)) out[sideless] |= 0x80;
  }
  const SDL_Keymod mods = SDL_GetModState();
  if (mods & KMOD_CAPS) out[VK_CAPITAL] |= 1;
  if (mods & KMOD_NUM) out[VK_NUMLOCK] |= 1;
  if (mods & KMOD_SCROLL) out[VK_SCROLL] |= 1;
  // SDL's own record of the buttons over its windows, like the keyboard.
  // A press on a menu bar is the bar's, not the game's.
  const Uint32 buttons = (SDL_GetMouseState(nullptr, nullptr) & ~sdl::MenuBarButtonsHeld()) | g_latchedButtons;
  std::memset(g_latchedKeys, 0, sizeof g_latchedKeys);
  g_latchedButtons = 0;
  latches.unlock();
  if (buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) out[VK_LBUTTON] |= 0x80;
  if (buttons & SDL_BUTTON(SDL_BUTTON_RIGHT)) out[VK_RBUTTON] |= 0x80;
  if (buttons & SDL_BUTTON(SDL_BUTTON_MIDDLE)) out[VK_MBUTTON] |= 0x80;
  if (buttons & SDL_BUTTON(SDL_BUTTON_X1)) out[VK_XBUTTON1] |= 0x80;
  if (buttons & SDL_BUTTON(SDL_BUTTON_X2)) out[VK_XBUTTON2] |= 0x80;
}

// SDL resets its own key state when the window loses the focus; the
// presses seen while no window was active are dropped.
void SdlClearKeyboard() { ClearLatches(); }

// ---- Pads ----------------------------------------------------------------

struct PadSlot {
  SDL_GameController* controller = nullptr;
  SDL_Joystick* joystick = nullptr;  // the controller's, or a raw one
  SDL_JoystickID id = -1;
};
// Touched only on the main thread (UpdateJoysticks).
PadSlot g_slots[JOYSTICK_SLOTS];

bool PadsReady() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0; });
  return ready;
}

int32_t SdlJoystickSlots() { return PadsReady() ? JOYSTICK_SLOTS : 0; }

void ClosePad(PadSlot& slot) {
  if (slot.controller != nullptr)
    SDL_GameControllerClose(slot.controller);
  else if (slot.joystick != nullptr)
    SDL_JoystickClose(slot.joystick);
  slot = PadSlot{};
}

// Pads unplugged free their slots; new pads take the first free ones.
void FollowHotPlug() {
  for (PadSlot& slot : g_slots)
    if (slot.joystick != nullptr && !SDL_JoystickGetAttached(slot.joystick)) ClosePad(slot);
  const int devices = SDL_NumJoysticks();
  for (int device = 0; device < devices; ++device) {
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
    bool known = false;
    for (const PadSlot& slot : g_slots) known = known || (slot.joystick != nullptr && slot.id == id);
    if (known) continue;
    PadSlot* free = nullptr;
    for (PadSlot& slot : g_slots) {
      if (slot.joystick == nullptr) {
        free = &slot;
        break;
      }
    }
    if (free == nullptr) return;
    if (SDL_IsGameController(device)) {
      free->controller = SDL_GameControllerOpen(device);
      if (free->controller != nullptr) free->joystick = SDL_GameControllerGetJoystick(free->controller);
    } else {
      free->joystick = SDL_JoystickOpen(device);
    }
    if (free->joystick != nullptr)
      free->id = SDL_JoystickInstanceID(free->joystick);
    else
      *free = PadSlot{};
  }
}

JoystickPosition ReadPad(const PadSlot& slot) {
  JoystickPosition p;
  if (slot.controller != nullptr) {
    p.x = AxisToJoystickValue(SDL_GameControllerGetAxis(slot.controller, SDL_CONTROLLER_AXIS_LEFTX));
    p.y = AxisToJoystickValue(SDL_GameControllerGetAxis(slot.controller, SDL_CONTROLLER_AXIS_LEFTY));
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX && b < 32; ++b)
      if (SDL_GameControllerGetButton(slot.controller, static_cast<SDL_GameControllerButton>(b))) p.buttons |= 1u << b;
    return p;
  }
  if (SDL_JoystickNumAxes(slot.joystick) > 0) p.x = AxisToJoystickValue(SDL_JoystickGetAxis(slot.joystick, 0));
  if (SDL_JoystickNumAxes(slot.joystick) > 1) p.y = AxisToJoystickValue(SDL_JoystickGetAxis(slot.joystick, 1));
  const int buttons = SDL_JoystickNumButtons(slot.joystick);
  for (int b = 0; b < buttons && b < 32; ++b)
    if (SDL_JoystickGetButton(slot.joystick, b)) p.buttons |= 1u << b;
  return p;
}

void ReadSdlPads(JoystickPosition out[JOYSTICK_SLOTS], uint8_t connected[JOYSTICK_SLOTS]) {
  for (int j = 0; j < JOYSTICK_SLOTS; ++j) {
    out[j] = JoystickPosition{};
    connected[j] = 0;
  }
  if (!PadsReady()) return;
  SDL_GameControllerUpdate();
  FollowHotPlug();
  for (int j = 0; j < JOYSTICK_SLOTS; ++j) {
    if (g_slots[j].joystick == nullptr) continue;
    out[j] = ReadPad(g_slots[j]);
    connected[j] = 1;
  }
}
}  // namespace

const detail::InputBackend detail::SDL_INPUT = {
    .cursorPos = DesktopCursorPos,
    .sampleCursor = SamplePointer,
    .keyboardState = SdlKeyboard,
    .clearKeyboard = SdlClearKeyboard,
    .joystickSlots = SdlJoystickSlots,
    .readJoysticks = ReadSdlPads,
};

}  // namespace plat
