/*
 * Copies each given input argument into its setting: keyboard polling directly, joystick polling
 * through an atomic store, and mouse through SetMouseInput.
 */
#include "desktop/commands/input_commands.h"

#include "desktop/input.h"
#include "script/command_arguments.h"

namespace vt {

int32_t CmdInputSettings() {
  if (EvaluateCommandArguments(SLOT_INPUT_SETTINGS) != 0) return -1;
  if (const ArgumentEntry* keys = GivenArgument(0)) g_keyPolling = static_cast<uint8_t>(keys->value);
  if (const ArgumentEntry* pads = GivenArgument(1)) g_joystickPolling.store(static_cast<uint8_t>(pads->value));
  if (const ArgumentEntry* mouse = GivenArgument(2)) SetMouseInput(static_cast<uint8_t>(mouse->value));
  return 0;
}

}  // namespace vt
