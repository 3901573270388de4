// The system variables' numbers (0..999) and the hook through which the
// script floor reads them. Their values are computed from the state of the
// floors above, so the readers live there and are set by the engine's
// wiring; until then every system variable reads 0, 0.0 or the empty text.
//
// The element index arrives as 64 bits. For numbers 50, 51, 52 and 70 (the
// indirect reads, SYS_INDIRECT_*) it packs a reference: the variable
// referred to in the upper 32 bits, its element in the lower 32. Every other
// number uses the lower 32 bits.
#pragma once
#include <cstddef>
#include <cstdint>

#include "script/script_runtime.h"

namespace vt {

// The system variables by number. A _FIRST/_LAST pair is a run of numbers
// read by position (a window, a key of the key code map, a joystick
// direction); every number not named here reads 0, 0.0 or the empty text.
enum SystemVariable : int32_t {
  SYS_LOCAL_TIME = 0,  // elements 0..7 now, 8..15 the start time
  SYS_CLOCKS = 1,      // element 0 the time, 1..4 the pausable clocks
  SYS_OS_CODE = 2,
  SYS_DIRECTX_VERSION = 3,
  SYS_SOUND_ENABLED = 4,
  SYS_TOTAL_MEMORY = 5,
  SYS_MEMORY_LOAD = 6,
  SYS_AVAILABLE_MEMORY = 7,
  SYS_READ_ONLY_FOLDER = 9,
  SYS_PI = 10,
  SYS_DEVELOPMENT_MODE = 11,
  SYS_COMMAND_LINE = 12,
  SYS_ARGUMENT_COUNT = 13,
  SYS_DROPPED_FILE = 14,
  SYS_DROPPED_FILE_COUNT = 15,
  SYS_LOOP_COUNTER = 48,
  SYS_LAST_SYSTEM_NUMBER = 49,  // reads 999
  // The indirect reads: the index packs the referred variable and element.
  SYS_INDIRECT_INTEGER = 50,
  SYS_INDIRECT_DECIMAL = 51,
  SYS_INDIRECT_TEXT = 52,
  SYS_INT_PARAMS = 53,
  SYS_DECIMAL_PARAMS = 54,
  SYS_TEXT_PARAMS = 55,
  SYS_PARAMS_GIVEN = 56,
  SYS_INT_RETURNS = 60,
  SYS_DECIMAL_RETURNS = 61,
  SYS_TEXT_RETURNS = 62,
  SYS_RETURNS_GIVEN = 63,
  SYS_TASK_INT_PARAMS = 67,
  SYS_TASK_DECIMAL_PARAMS = 68,
  SYS_TASK_TEXT_PARAMS = 69,
  SYS_INDIRECT_TYPE = 70,
  SYS_PROGRAM_FOLDER = 103,
  SYS_WORKING_FOLDER = 104,
  SYS_SAVE_FOLDER = 105,
  SYS_APP_DATA_FOLDER = 106,
  SYS_DOCUMENTS_FOLDER = 107,
  SYS_ENGINE_VERSION = 108,
  SYS_FRAME_COUNTER = 109,
  SYS_PASS_STAMP = 110,
  SYS_PAUSABLE_CLOCK = 111,
  SYS_SAVE_LOCATION = 112,
  SYS_GPU_COMPOSE = 113,
  SYS_DESKTOP_DEPTH = 114,
  SYS_DESKTOP_WIDTH = 115,
  SYS_DESKTOP_HEIGHT = 116,
  SYS_MAXIMIZE_NOTICE = 117,
  SYS_MINIMIZE_NOTICE = 118,
  SYS_CLOSE_NOTICE = 119,
  SYS_CAPTION_DOUBLE_CLICK_NOTICE = 120,
  SYS_USER_OPTION = 121,
  SYS_MESSAGE_TEXT = 122,
  SYS_MESSAGE_CODES = 123,
  SYS_SCRIPT_INDEX_VALUE = 124,
  SYS_TASK_NAME = 125,
  SYS_TASK_COUNT = 126,
  SYS_BYTE_TEXT = 127,  // the one-byte text whose byte is the element index
  SYS_LAYER_FOLDER = 128,
  SYS_SOUND_FOLDER = 129,
  SYS_TASK_FOLDER = 130,
  SYS_MENU_FOLDER = 131,
  SYS_LAST_MENU_COMMAND = 132,
  SYS_CURSOR_X = 133,  // of window 0
  SYS_WINDOW_CURSOR_X_FIRST = 134,
  SYS_WINDOW_CURSOR_X_LAST = 137,
  SYS_CURSOR_Y = 138,
  SYS_WINDOW_CURSOR_Y_FIRST = 139,
  SYS_WINDOW_CURSOR_Y_LAST = 142,
  SYS_KEY_COUNTER = 144,  // of the key index given as the element
  SYS_LAST_KEY_DOWN = 145,
  SYS_LAST_MOUSE_BUTTON = 146,
  SYS_MAPPED_KEY_COUNTER_FIRST = 147,
  SYS_MAPPED_KEY_COUNTER_LAST = 275,
  SYS_JOYSTICK_DIRECTION_COUNTER_FIRST = 276,
  SYS_JOYSTICK_DIRECTION_COUNTER_LAST = 279,
  SYS_JOYSTICK_BUTTON_COUNTER = 280,
  SYS_MAPPED_KEY_PRESSES_FIRST = 281,
  SYS_MAPPED_KEY_PRESSES_LAST = 408,  // the assignment also writes 409
  SYS_JOYSTICK_DIRECTION_PRESSES_FIRST = 410,
  SYS_JOYSTICK_DIRECTION_PRESSES_LAST = 413,
  SYS_JOYSTICK_BUTTON_PRESSES = 414,
  SYS_MAPPED_KEY_INDEX_FIRST = 415,
  SYS_MAPPED_KEY_INDEX_LAST = 542,
  SYS_JOYSTICK_DIRECTION_KEY_FIRST = 543,
  SYS_JOYSTICK_DIRECTION_KEY_LAST = 546,
  SYS_JOYSTICK_BUTTON_KEY = 547,
};

inline constexpr int32_t FIRST_USER_VARIABLE = 1000;
inline constexpr size_t SYSTEM_TEXT_SIZE = 4096;

// The readers. The text reader writes a NUL-terminated text of at most
// SYSTEM_TEXT_SIZE bytes with the terminator into buffer and returns 0.
struct SystemVariableReaders {
  int64_t (*integer)(int32_t number, int64_t index);
  double (*decimal)(int32_t number, int64_t index);
  int32_t (*text)(int32_t number, char* buffer, int64_t index);
};

// The readers in use; a null field sets the one that reads nothing.
extern SystemVariableReaders g_systemVariableReaders;
void SetSystemVariableReaders(const SystemVariableReaders& readers);

// The counter of the running task's innermost loop; 0 outside a loop.
[[gnu::always_inline]] inline int64_t InnermostLoopCounter() {
  const TaskContext* t = g_currentTask;
  if (t == nullptr || t->loopDepth <= 0 || t->loopDepth > TASK_STACK_DEPTH) return 0;
  const LoopFrame* f = t->loopFrames[t->loopDepth - 1];
  return f != nullptr ? f->counter : 0;
}

// The loop counter is the script's own state, read here without the hook:
// it is the system variable read most in loops.
inline int64_t SystemInteger(int32_t number, int64_t index) {
  if (number == SYS_LOOP_COUNTER) return InnermostLoopCounter();
  return g_systemVariableReaders.integer(number, index);
}
inline double SystemDouble(int32_t number, int64_t index) { return g_systemVariableReaders.decimal(number, index); }
inline int32_t SystemText(int32_t number, char* buffer, int64_t index) {
  return g_systemVariableReaders.text(number, buffer, index);
}

}  // namespace vt
