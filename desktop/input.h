// Input: every frame PollInput turns the raw down bytes of the key-state
// table (common/input_state.h, filled by SnapshotInput) into per-key states
// and frame counters through four callbacks, reads the joysticks, runs the
// cursor auto-hide, clears the activity of minimised windows, follows the
// inactive-window pause and starts a requested caption drag. The input
// command switches the keyboard, the joysticks and the mouse on and off.
#pragma once
#include <atomic>
#include <cstdint>

#include "common/input_state.h"
#include "platform/input/input.h"

namespace vt {

// The virtual keys whose states advance each frame, in order.
inline constexpr int POLLED_KEY_COUNT = 117;
extern const uint8_t PolledKeyList[POLLED_KEY_COUNT];

// The four key-state callbacks, indexed by state + bit 7 of the down byte.
using KeyStateCallback = void (*)(int key);
extern KeyStateCallback g_keyStateCallbacks[4];
void KeyUpTick(int key);    // idle, up: counter - 1
void KeyPressed(int key);   // idle, down: counter 1, held, one press more
void KeyReleased(int key);  // held, up: counter -1, idle
void KeyHeldTick(int key);  // held, down: counter + 1
// Fills the callback table (start-up).
void InstallKeyStateCallbacks();
// Runs the callback of a key for this frame.
void AdvanceKeyState(int key);

// The three input switches. The keyboard and the mouse are read from the
// start; the joysticks only once a script switches them on. The joystick
// switch is read by the main thread too (it reads the pads for the frames).
extern uint8_t g_keyPolling;
extern uint8_t g_mouseInput;
extern std::atomic<uint8_t> g_joystickPolling;
// The joystick slots InitJoysticks found (at most 16), the pads read this
// frame, and the positions PollJoysticks last used.
extern int32_t g_joystickCount;
extern uint8_t g_joystickConnected[JOYSTICK_COUNT];
extern plat::JoystickPosition g_joystickRecords[JOYSTICK_COUNT];

// Looks for joystick support (start-up): 1 when joysticks can be read,
// whether or not one is plugged in; 0 otherwise, g_joystickCount then being
// the platform's count (0 or less).
uint8_t InitJoysticks();
// Takes the frame's input (once per frame, on the thread of the frames).
void PollInput();
// The joystick keys of every slot (from PollInput while joysticks are on).
void PollJoysticks();

// Slot 50: argument ids 0 keyboard, 1 joysticks, 2 mouse, each on (non-zero)
// or off. Switching the mouse off hides the cursor, on again shows it.
inline constexpr uint8_t SLOT_INPUT_SETTINGS = 50;
int32_t CmdInputSettings();

// Every switch, joystick and key state back to the start.
void ResetInput();

}  // namespace vt
