// The input script of headless runs: a text file, named by
// VANTIR_INPUT_SCRIPT, of input events, one a line, each starting with the
// frame before whose message pump it is posted:
//
//   30 key 13 down          virtual key 13 goes down (up: "up")
//   40 mouse 320 240        the cursor moves to client pixel (320, 240) of window 0
//   41 click left           the left button goes down (right, middle), up the next frame, at the
//                           client pixel the last "mouse" line named, wherever the engine has
//                           moved the cursor since (so does a wheel turn)
//   45 wheel -1             the wheel turns one notch towards the user
//   50 drop Z:\a\b.png      a file is dropped (the rest of the line; drops of a frame go together)
//   60 joy 0 x 0 y 32767 buttons 1   pad 0 (axes in -32768..32767; "joy 0 off" unplugs it)
//   90 close 0              the close box of window 0
//   90 answer no            the next message box is answered (yes, no, ok, cancel)
//   90 menu 30002           the menu bar's item of id 30002 is chosen
//   90 popup 30002          the next pop-up menu chooses id 30002 (0: closes it)
//   90 tray right           the tray icon is clicked (left, right, double)
//
// Blank lines and lines starting with '#' are skipped. This module parses;
// the shell posts the events (shell/input_script.h).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class ScriptedInputKind : uint8_t { KEY, MOUSE, BUTTON, WHEEL, DROP, JOYSTICK, CLOSE, ANSWER, MENU, POPUP, TRAY };
enum class ScriptedButton : uint8_t { LEFT, RIGHT, MIDDLE };

struct ScriptedInput {
  uint64_t frame = 0;
  int line = 0;  // 1-based line of the script
  ScriptedInputKind kind = ScriptedInputKind::KEY;
  int32_t key = 0;    // KEY: the virtual key 0..255
  bool down = false;  // KEY, BUTTON
  ScriptedButton button = ScriptedButton::LEFT;
  int32_t x = 0;  // MOUSE: client pixels; JOYSTICK: the axes
  int32_t y = 0;
  int32_t notches = 0;  // WHEEL: away from the user positive
  int32_t slot = 0;     // JOYSTICK: 0..15
  bool connected = true;
  uint32_t buttons = 0;
  int32_t window = 0;              // CLOSE: 0..3
  int32_t answer = 0;              // ANSWER: the button id (IDYES ...)
  uint32_t menuId = 0;             // MENU, POPUP: the item's id
  uint32_t trayMessage = 0;        // TRAY: the mouse message of the click
  std::vector<std::string> names;  // DROP: CP932 names
};

struct InputScriptError {
  int line = 0;
  std::string problem;
};

// Parses a whole script into its events in frame order (a click gives its
// release one frame later). False with the first bad line and what is wrong
// with it.
bool ParseInputScript(std::string_view text, std::vector<ScriptedInput>* events, InputScriptError* error);

// The path in VANTIR_INPUT_SCRIPT, empty when it is not set.
std::string InputScriptPath();
// Reads the script file (a path of the host); false when it cannot be read.
bool ReadInputScriptFile(const std::string& path, std::string* text);

}  // namespace plat
