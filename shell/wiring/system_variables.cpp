// The readers and writers of the system variables and the key-counter
// store. Readers take their values from the globals of the
// subsystems that own the state; none of them changes anything, except that
// the indirect readers point the evaluator's last reference at the variable
// they read.
#include "shell/wiring/system_variables.h"

#include <cstring>

#include "common/error_format.h"
#include "common/errors.h"
#include "common/frame_state.h"
#include "common/input_state.h"
#include "common/program_paths.h"
#include "common/render_flags.h"
#include "common/screen_state.h"
#include "common/settings.h"
#include "common/sjis.h"
#include "common/system_facts.h"
#include "common/window_record.h"
#include "data/project_config.h"
#include "desktop/window_notices.h"
#include "platform/core/clock.h"
#include "platform/system/memory_status.h"
#include "script/command_arguments.h"
#include "script/command_table.h"
#include "script/compiled_project.h"
#include "script/evaluator.h"
#include "script/expression_plan.h"
#include "script/int_math.h"
#include "script/object_tree.h"
#include "script/script_file.h"
#include "script/script_runtime.h"
#include "script/variables.h"
#include "shell/startup_state.h"
#include "text/message_state.h"

namespace vt {

namespace {

// Returned by ReadSystemDouble for SYS_PI.
constexpr double PI = 3.141592653589793;
// The value that SYS_LAST_SYSTEM_NUMBER reads as.
constexpr int64_t LAST_SYSTEM_VARIABLE = 999;
constexpr int PARAMETER_SLOTS = 17;  // 1..16 used; slot 0 is never filled
// The highest element that InCount and GivenFlag accept, whatever a frame's counts say.
constexpr int MAX_PARAMETERS = 16;
// The cap for MemoryFigure: the largest unsigned 32-bit value.
constexpr uint64_t MEMORY_FIGURE_MAX = 0xFFFFFFFFu;

// The element part of an index: the low 32 bits, taken as signed. For the indirect readers the
// high half holds a variable number, so (1005 << 32) | 3 gives element 3.
inline int32_t Low32(int64_t index) { return static_cast<int32_t>(index); }

// ---- Texts -----------------------------------------------------------------

// Copies a NUL-terminated text of at most `capacity` bytes into a reader's
// buffer, cut at a character to fit.
void CopyText(char* buffer, const char* text, size_t capacity = SYSTEM_TEXT_SIZE) {
  // The buffer is emptied first, so a null text reads as the empty text.
  buffer[0] = '\0';
  if (text == nullptr) return;
  // strnlen stops at capacity when no NUL comes sooner, and the length is then cut to at most
  // SYSTEM_TEXT_SIZE - 1 whatever capacity was given. With SIZE_MAX, the source's own NUL ends the
  // text. The last byte is left for the terminator.
  const size_t length = CutAtCharacter(text, strnlen(text, capacity), SYSTEM_TEXT_SIZE - 1);
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
}

// ---- Running task and its frames ---------------------------------------------

const CallFrame* CurrentCallFrame() {
  const TaskContext* t = g_currentTask;
  // Null when no task runs or when its call depth lies outside 0..TASK_STACK_DEPTH - 1, so readers
  // of parameters and returns then give 0 or the empty text.
  if (t == nullptr || t->callDepth < 0 || t->callDepth >= TASK_STACK_DEPTH) return nullptr;
  return t->callFrames[t->callDepth];
}

// The slot of parameter or return value e when e is one of the `count`
// given (slot 0 stands before them and reads as never filled).
// number lies in the run first..last of system variable numbers.
inline bool InRun(int32_t number, int32_t first, int32_t last) { return number >= first && number <= last; }

// Allows e from 0 to count and at most MAX_PARAMETERS: with count 3, elements 0..3 pass and 4 does
// not. Element 0 reads slot 0 of the arrays.
inline bool InCount(int32_t e, uint8_t count) { return e >= 0 && e <= count && e <= MAX_PARAMETERS; }

// Element 0 the count; element i 1 when value i was given.
int64_t GivenFlag(int32_t e, uint8_t count, const uint8_t* given) {
  // Element 0 gives the count itself. Elements 1..16 read given[e - 1] without a test against
  // count, so with count 2, element 5 still reads given[4]. Any other element is 0.
  if (e == 0) return count;
  return e >= 1 && e <= MAX_PARAMETERS ? given[e - 1] : 0;
}

// Task parameters have no count: any element from 0 to 16 is read while a task runs.
inline bool TaskSlot(int32_t e) { return g_currentTask != nullptr && e >= 0 && e < PARAMETER_SLOTS; }

// ---- Keys ----------------------------------------------------------------------

inline bool ValidKey(int64_t key) { return key >= 0 && key < KEY_STATE_COUNT; }
// An invalid key, including the -1 of a missing joystick, reads as 0.
inline int64_t KeyCounter(int64_t key) { return ValidKey(key) ? g_keyStateTable.counter[key] : 0; }
inline int64_t KeyPresses(int64_t key) { return ValidKey(key) ? g_keyStateTable.presses[key] : 0; }

// Key index of key `offset` (0..35) of joystick j; -1 for no joystick.
inline int64_t JoystickKey(int64_t j, int64_t offset) {
  if (j < 0 || j >= JOYSTICK_COUNT) return -1;
  // Each joystick owns JOYSTICK_KEY_SPAN keys from JOYSTICK_FIRST_KEY: joystick 1, offset 2 is
  // JOYSTICK_FIRST_KEY + JOYSTICK_KEY_SPAN + 2.
  return JOYSTICK_FIRST_KEY + JOYSTICK_KEY_SPAN * j + offset;
}
// Button e mod 32 of joystick e / 32.
inline int64_t JoystickButtonKey(int64_t e) {
  if (e < 0) return -1;
  // e = 70 gives joystick 2, button 6. A joystick number past JOYSTICK_COUNT gives -1 through
  // JoystickKey.
  return JoystickKey(e / 32, JOYSTICK_BUTTON_OFFSET + e % 32);
}

// ---- Local time and memory -----------------------------------------------------

int64_t TimeField(const plat::LocalTime& t, int32_t field) {
  switch (field) {
    case 0:
      return t.year;
    case 1:
      return t.month;
    case 2:
      return t.day;
    case 3:
      return t.dayOfWeek;
    case 4:
      return t.hour;
    case 5:
      return t.minute;
    case 6:
      return t.second;
    case 7:
      return t.milliseconds;
    default:
      return 0;
  }
}

int64_t LocalTimeElement(int32_t e) {
  // Elements 0..7 read the current local time, taken anew on each read. Elements 8..15 read the
  // same fields of g_startTime, so element 12 is the start hour.
  if (e >= 0 && e < 8) return TimeField(plat::GetLocalTime(), e);
  if (e >= 8 && e < 16) return TimeField(g_startTime, e - 8);
  return 0;
}

int64_t ClockElement(int32_t e) {
  // Element 0 is the system millisecond clock. Elements 1..PAUSABLE_CLOCK_COUNT read pausable
  // clocks 0..PAUSABLE_CLOCK_COUNT - 1, so element 1 is clock 0.
  if (e == 0) return plat::TimeGetTime();
  if (e >= 1 && e <= PAUSABLE_CLOCK_COUNT) return PausableClockValue(e - 1);
  return 0;
}

// A memory figure as the 32-bit status reports it: limited to 4 GB - 1.
inline int64_t MemoryFigure(uint64_t bytes) {
  // Eight gigabytes read as 4294967295; figures below the cap pass unchanged.
  return static_cast<int64_t>(bytes > MEMORY_FIGURE_MAX ? MEMORY_FIGURE_MAX : bytes);
}

// ---- Indirect reads --------------------------------------------------------------

// The user variable an index of 50, 51, 52 or 70 refers to; null for a
// number below 1000 or one without a record.
const VariableRecord* ReferredVariable(int64_t index, int32_t* number) {
  // The high 32 bits of the index name the variable and the low 32 bits its element.
  const int64_t n = index >> 32;
  if (n < FIRST_USER_VARIABLE) return nullptr;
  const VariableRecord* v = VariableAt(n);
  // number is written only when a record exists; callers start it at 0.
  if (v != nullptr) *number = static_cast<int32_t>(n);
  return v;
}

// Lets an indirect reference stand where a variable is expected: the
// command that evaluated it writes into the variable referred to.
inline void PointLastReference(int32_t number, int32_t element) {
  g_evaluator.lastReference.variable = number;
  g_evaluator.lastReference.element = element;
}

int64_t IndirectInteger(int64_t index) {
  int32_t n = 0;
  const VariableRecord* v = ReferredVariable(index, &n);
  if (v == nullptr) return 0;
  const int32_t e = Low32(index);
  PointLastReference(n, e);
  // A decimal element goes through TruncToInt64. A text variable reads 0, though the last
  // reference already points at it.
  if (v->type == VARIABLE_INTEGER) return ReadElementInt(n, e);
  if (v->type == VARIABLE_DECIMAL) return TruncToInt64(ReadElementDouble(n, e));
  return 0;
}

double IndirectDecimal(int64_t index) {
  int32_t n = 0;
  const VariableRecord* v = ReferredVariable(index, &n);
  if (v == nullptr) return 0.0;
  const int32_t e = Low32(index);
  PointLastReference(n, e);
  // The integer is widened to double. A text variable reads 0.0 but still becomes the last
  // reference.
  if (v->type == VARIABLE_INTEGER) return static_cast<double>(ReadElementInt(n, e));
  if (v->type == VARIABLE_DECIMAL) return ReadElementDouble(n, e);
  return 0.0;
}

void IndirectText(char* buffer, int64_t index) {
  buffer[0] = '\0';
  int32_t n = 0;
  const VariableRecord* v = ReferredVariable(index, &n);
  if (v == nullptr) return;
  const int32_t e = Low32(index);
  PointLastReference(n, e);
  // ReadElementString gives null for an element out of range and for a
  // variable that holds no texts.
  const char* text = ReadElementString(n, e);
  // Text of any length is taken up to its NUL, then cut to SYSTEM_TEXT_SIZE - 1 by CopyText.
  if (text != nullptr) CopyText(buffer, text, SIZE_MAX);
}

int64_t IndirectType(int64_t index) {
  int32_t n = 0;
  const VariableRecord* v = ReferredVariable(index, &n);
  // Only the type is read. Unlike the other indirect readers, this one leaves the last reference
  // as it was; 0 means there is no such variable.
  return v != nullptr ? v->type : 0;
}

// ---- Writes by number ----------------------------------------------------------------

// The integer system variables that can be assigned; false for the others.
bool StoreSystemVariable(int32_t number, int32_t e, int64_t v) {
  KeyStateTable& keys = g_keyStateTable;
  // Writes a press count only for a key inside the table; other keys are dropped, while the write
  // still counts as done.
  const auto setPresses = [&keys](int64_t key, int64_t value) {
    if (ValidKey(key)) keys.presses[key] = value;
  };
  // The notice flags keep the low byte only, so 257 is stored as 1.
  const uint8_t lowByte = static_cast<uint8_t>(v);
  if (number == SYS_DROPPED_FILE_COUNT) {
    SetDroppedFileCount(v);
  } else if (number == SYS_MAXIMIZE_NOTICE) {
    g_maximizeNotice = lowByte;
  } else if (number == SYS_MINIMIZE_NOTICE) {
    g_minimizeNotice = lowByte;
  } else if (number == SYS_CLOSE_NOTICE) {
    g_closeNotice = lowByte;
  } else if (number == SYS_CAPTION_DOUBLE_CLICK_NOTICE) {
    g_captionDoubleClickNotice = lowByte;
  } else if (number == SYS_LAST_MENU_COMMAND) {
    g_lastMenuCommand = v;
  } else if (number == SYS_KEY_COUNTER) {
    // Here the element is the key. Element 0 or below stores nothing, yet the write still returns
    // true.
    if (e > 0) StoreSystemInteger(e, v);
  } else if (number == SYS_LAST_KEY_DOWN) {
    g_lastKeyDown = static_cast<int32_t>(v);
  } else if (number == SYS_LAST_MOUSE_BUTTON) {
    g_lastMouseButton = static_cast<int32_t>(v);
  } else if (InRun(number, SYS_MAPPED_KEY_COUNTER_FIRST, SYS_MAPPED_KEY_COUNTER_LAST)) {
    // The offset within the run picks an entry of g_keyCodeMap, and that entry is the key whose
    // counter is set.
    StoreSystemInteger(g_keyCodeMap[number - SYS_MAPPED_KEY_COUNTER_FIRST], v);
  } else if (InRun(number, SYS_JOYSTICK_DIRECTION_COUNTER_FIRST, SYS_JOYSTICK_DIRECTION_COUNTER_LAST)) {
    // The element picks the joystick and the offset within the run picks the key inside it. A
    // missing joystick gives key -1, which StoreSystemInteger ignores.
    StoreSystemInteger(JoystickKey(e, number - SYS_JOYSTICK_DIRECTION_COUNTER_FIRST), v);
  } else if (number == SYS_JOYSTICK_BUTTON_COUNTER) {
    StoreSystemInteger(JoystickButtonKey(e), v);
  } else if (InRun(number, SYS_MAPPED_KEY_PRESSES_FIRST, SYS_MAPPED_KEY_PRESSES_LAST + 1)) {
    // 409 (map entry 128) is written but reads as 0.
    setPresses(g_keyCodeMap[number - SYS_MAPPED_KEY_PRESSES_FIRST], v);
  } else if (InRun(number, SYS_JOYSTICK_DIRECTION_PRESSES_FIRST, SYS_JOYSTICK_DIRECTION_PRESSES_LAST)) {
    setPresses(JoystickKey(e, number - SYS_JOYSTICK_DIRECTION_PRESSES_FIRST), v);
  } else if (number == SYS_JOYSTICK_BUTTON_PRESSES) {
    setPresses(JoystickButtonKey(e), v);
  } else {
    // False tells the caller that this number cannot be assigned as an integer.
    return false;
  }
  return true;
}

// Replaces a current folder, cut at a character to the folder's buffer.
void SetFolder(char* folder, const char* text, size_t length) {
  length = CutAtCharacter(text, length, PATH_BUFFER_SIZE - 1);
  // memmove lets the text lie in the folder's own buffer.
  std::memmove(folder, text, length);
  folder[length] = '\0';
}

// Replaces one of the message buffers (a value text always fits).
void SetMessageBuffer(char* buffer, const char* text, size_t length) {
  length = CutAtCharacter(text, length, MESSAGE_BUFFER_SIZE - 1);
  std::memmove(buffer, text, length);
  buffer[length] = '\0';
}

bool StoreSystemText(int32_t number, const char* text, size_t length) {
  switch (number) {
    // Each case cuts the text to its buffer's size without splitting a character; numbers not
    // listed return false.
    case SYS_MESSAGE_TEXT:
      SetMessageBuffer(g_messageState.text, text, length);
      return true;
    case SYS_MESSAGE_CODES:
      SetMessageBuffer(g_messageState.codes, text, length);
      return true;
    case SYS_LAYER_FOLDER:
      SetFolder(g_layerFolder, text, length);
      return true;
    case SYS_MENU_FOLDER:
      SetFolder(g_menuFolder, text, length);
      return true;
    default:
      return false;
  }
}

}  // namespace

bool WriteSystemInteger(int32_t number, int32_t element, int64_t value) {
  // True when number is one of the assignable integers; element is used only by the key and
  // joystick numbers.
  return StoreSystemVariable(number, element, value);
}

bool WriteSystemText(int32_t number, const char* text, size_t length) { return StoreSystemText(number, text, length); }

int64_t ReadSystemInteger(int32_t number, int64_t index) {
  // Most numbers ignore the element; the indirect readers get the whole index to split into
  // variable and element.
  const int32_t e = Low32(index);
  const TaskContext* task = g_currentTask;
  switch (number) {
    case SYS_LOCAL_TIME:
      return LocalTimeElement(e);
    case SYS_CLOCKS:
      return ClockElement(e);
    case SYS_OS_CODE:
      return g_osCode;
    case SYS_DIRECTX_VERSION:
      return g_directXVersion;
    case SYS_SOUND_ENABLED:
      return g_projectConfig.soundEnabled > 0 ? 1 : 0;
    case SYS_TOTAL_MEMORY:
      return MemoryFigure(plat::GetMemoryStatus().totalPhysical);
    case SYS_MEMORY_LOAD:
      return plat::GetMemoryStatus().loadPercent;
    case SYS_AVAILABLE_MEMORY:
      return MemoryFigure(plat::GetMemoryStatus().availablePhysical);
    case SYS_READ_ONLY_FOLDER:
      // Byte flags are read as signed, so a stored 0xFF reads as -1; the notice flags below read
      // the same way.
      return static_cast<int8_t>(g_readOnlyFolder);
    case SYS_DEVELOPMENT_MODE:
      return static_cast<int8_t>(g_projectConfig.developmentMode);
    case SYS_ARGUMENT_COUNT:
      return g_argumentCount;
    case SYS_DROPPED_FILE_COUNT:
      // The count is taken as unsigned 32-bit, so it never reads negative.
      return static_cast<uint32_t>(DroppedFileCount());
    case SYS_LOOP_COUNTER:
      return InnermostLoopCounter();
    case SYS_LAST_SYSTEM_NUMBER:
      return LAST_SYSTEM_VARIABLE;
    case SYS_INDIRECT_INTEGER:
      return IndirectInteger(index);
    case SYS_INT_PARAMS: {
      const CallFrame* f = CurrentCallFrame();
      // Element 0 of intParams is read too; elements past paramCount or past 16 read 0.
      return f != nullptr && InCount(e, f->paramCount) ? f->intParams[e] : 0;
    }
    case SYS_PARAMS_GIVEN: {
      const CallFrame* f = CurrentCallFrame();
      return f != nullptr ? GivenFlag(e, f->paramCount, f->paramGiven) : 0;
    }
    case SYS_INT_RETURNS: {
      const CallFrame* f = CurrentCallFrame();
      return f != nullptr && InCount(e, f->returnCount) ? f->intReturns[e] : 0;
    }
    case SYS_RETURNS_GIVEN: {
      const CallFrame* f = CurrentCallFrame();
      return f != nullptr ? GivenFlag(e, f->returnCount, f->returnGiven) : 0;
    }
    case SYS_TASK_INT_PARAMS:
      return TaskSlot(e) ? task->intParams[e] : 0;
    case SYS_INDIRECT_TYPE:
      return IndirectType(index);
    case SYS_ENGINE_VERSION:
      return ENGINE_VERSION;
    case SYS_FRAME_COUNTER:
      return static_cast<int64_t>(g_frameCounter);
    case SYS_PASS_STAMP:
      return static_cast<int64_t>(g_passStamp);
    case SYS_PAUSABLE_CLOCK:
      return PausableClockValue(0);
    case SYS_SAVE_LOCATION:
      return g_saveLocation;
    case SYS_GPU_COMPOSE:
      return static_cast<int8_t>(g_gpuCompose);
    case SYS_DESKTOP_DEPTH:
      return g_desktopDepth;
    case SYS_DESKTOP_WIDTH:
      return g_desktopWidth;
    case SYS_DESKTOP_HEIGHT:
      return g_desktopHeight;
    case SYS_MAXIMIZE_NOTICE:
      return static_cast<int8_t>(g_maximizeNotice);
    case SYS_MINIMIZE_NOTICE:
      return static_cast<int8_t>(g_minimizeNotice);
    case SYS_CLOSE_NOTICE:
      return static_cast<int8_t>(g_closeNotice);
    case SYS_CAPTION_DOUBLE_CLICK_NOTICE:
      return static_cast<int8_t>(g_captionDoubleClickNotice);
    case SYS_USER_OPTION:
      return g_userOption;
    case SYS_SCRIPT_INDEX_VALUE:
      return static_cast<int32_t>(g_scriptIndexValue);
    case SYS_TASK_COUNT:
      // 0 until the task root exists.
      return g_taskRoot != nullptr ? g_taskRoot->childCount : 0;
    case SYS_LAST_MENU_COMMAND:
      return g_lastMenuCommand;
    case SYS_CURSOR_X:
      // The cursor position of window record 0.
      return g_windows[0].cursorX;
    case SYS_CURSOR_Y:
      return g_windows[0].cursorY;
    case SYS_KEY_COUNTER:
      // Here the element is the key, and key 0 reads 0 just as an invalid key does.
      return e > 0 ? KeyCounter(e) : 0;
    case SYS_LAST_KEY_DOWN:
      return g_lastKeyDown;
    case SYS_LAST_MOUSE_BUTTON:
      return g_lastMouseButton;
    case SYS_JOYSTICK_BUTTON_COUNTER:
      return KeyCounter(JoystickButtonKey(e));
    case SYS_JOYSTICK_BUTTON_PRESSES:
      return KeyPresses(JoystickButtonKey(e));
    case SYS_JOYSTICK_BUTTON_KEY:
      // The same sum as JoystickButtonKey, worked without its range tests: e = 33 gives
      // JOYSTICK_FIRST_KEY + JOYSTICK_BUTTON_OFFSET + JOYSTICK_KEY_SPAN + 1.
      return JOYSTICK_FIRST_KEY + JOYSTICK_BUTTON_OFFSET + int64_t{JOYSTICK_KEY_SPAN} * (e / 32) + e % 32;
    default:
      break;
  }
  // Runs of numbers: the offset of number within its run picks a window, a key-map entry or a
  // joystick key, and e picks the joystick where there is one. A number in no case and no run
  // reads 0.
  if (InRun(number, SYS_WINDOW_CURSOR_X_FIRST, SYS_WINDOW_CURSOR_X_LAST))
    return g_windows[number - SYS_WINDOW_CURSOR_X_FIRST].cursorX;
  if (InRun(number, SYS_WINDOW_CURSOR_Y_FIRST, SYS_WINDOW_CURSOR_Y_LAST))
    return g_windows[number - SYS_WINDOW_CURSOR_Y_FIRST].cursorY;
  if (InRun(number, SYS_MAPPED_KEY_COUNTER_FIRST, SYS_MAPPED_KEY_COUNTER_LAST))
    return KeyCounter(g_keyCodeMap[number - SYS_MAPPED_KEY_COUNTER_FIRST]);
  if (InRun(number, SYS_JOYSTICK_DIRECTION_COUNTER_FIRST, SYS_JOYSTICK_DIRECTION_COUNTER_LAST))
    return KeyCounter(JoystickKey(e, number - SYS_JOYSTICK_DIRECTION_COUNTER_FIRST));
  if (InRun(number, SYS_MAPPED_KEY_PRESSES_FIRST, SYS_MAPPED_KEY_PRESSES_LAST))
    return KeyPresses(g_keyCodeMap[number - SYS_MAPPED_KEY_PRESSES_FIRST]);
  if (InRun(number, SYS_JOYSTICK_DIRECTION_PRESSES_FIRST, SYS_JOYSTICK_DIRECTION_PRESSES_LAST))
    return KeyPresses(JoystickKey(e, number - SYS_JOYSTICK_DIRECTION_PRESSES_FIRST));
  if (InRun(number, SYS_MAPPED_KEY_INDEX_FIRST, SYS_MAPPED_KEY_INDEX_LAST))
    return g_keyCodeMap[number - SYS_MAPPED_KEY_INDEX_FIRST];
  // The key index itself for direction offset number - SYS_JOYSTICK_DIRECTION_KEY_FIRST of
  // joystick e, with no test of the joystick's range.
  if (InRun(number, SYS_JOYSTICK_DIRECTION_KEY_FIRST, SYS_JOYSTICK_DIRECTION_KEY_LAST))
    return JOYSTICK_FIRST_KEY + int64_t{JOYSTICK_KEY_SPAN} * e + (number - SYS_JOYSTICK_DIRECTION_KEY_FIRST);
  return 0;
}

double ReadSystemDouble(int32_t number, int64_t index) {
  const int32_t e = Low32(index);
  // Only these five numbers have decimal values; the rest read 0.0.
  switch (number) {
    case SYS_PI:
      return PI;
    case SYS_INDIRECT_DECIMAL:
      return IndirectDecimal(index);
    case SYS_DECIMAL_PARAMS: {
      const CallFrame* f = CurrentCallFrame();
      return f != nullptr && InCount(e, f->paramCount) ? f->decimalParams[e] : 0.0;
    }
    case SYS_DECIMAL_RETURNS: {
      const CallFrame* f = CurrentCallFrame();
      return f != nullptr && InCount(e, f->returnCount) ? f->decimalReturns[e] : 0.0;
    }
    case SYS_TASK_DECIMAL_PARAMS:
      return TaskSlot(e) ? g_currentTask->decimalParams[e] : 0.0;
    default:
      return 0.0;
  }
}

int32_t ReadSystemString(int32_t number, char* buffer, int64_t index) {
  const int32_t e = Low32(index);
  // Emptied first, so numbers without a text, and reads that fail, give the empty text; the result
  // is 0 in every case.
  buffer[0] = '\0';
  switch (number) {
    case SYS_COMMAND_LINE:
      if (e >= 0 && e < COMMAND_LINE_SLOTS) CopyText(buffer, g_commandLine[e], SIZE_MAX);
      break;
    case SYS_DROPPED_FILE:
      // An element with no dropped file reports ERROR_INDEX_OUT_OF_RANGE; the read itself still
      // returns 0.
      if (!CopyDroppedFileName(e, buffer, SYSTEM_TEXT_SIZE)) ReportScriptError(ERROR_INDEX_OUT_OF_RANGE, 1);
      break;
    case SYS_INDIRECT_TEXT:
      IndirectText(buffer, index);
      break;
    case SYS_TEXT_PARAMS: {
      const CallFrame* f = CurrentCallFrame();
      if (f != nullptr && InCount(e, f->paramCount)) CopyText(buffer, f->stringParams[e], SIZE_MAX);
      break;
    }
    case SYS_TEXT_RETURNS: {
      const CallFrame* f = CurrentCallFrame();
      if (f != nullptr && InCount(e, f->returnCount)) CopyText(buffer, f->stringReturns[e], SIZE_MAX);
      break;
    }
    case SYS_TASK_TEXT_PARAMS:
      if (TaskSlot(e)) CopyText(buffer, g_currentTask->stringParams[e], SIZE_MAX);
      break;
    case SYS_PROGRAM_FOLDER:
      CopyText(buffer, g_programFolder, PROGRAM_PATH_SIZE);
      break;
    case SYS_WORKING_FOLDER:
      CopyText(buffer, g_workingFolder, PROGRAM_PATH_SIZE);
      break;
    case SYS_SAVE_FOLDER:
      CopyText(buffer, g_saveFolder, SAVE_FOLDER_SIZE);
      break;
    case SYS_APP_DATA_FOLDER:
      CopyText(buffer, g_appDataFolder, PROGRAM_PATH_SIZE);
      break;
    case SYS_DOCUMENTS_FOLDER:
      CopyText(buffer, g_documentsFolder, PROGRAM_PATH_SIZE);
      break;
    case SYS_MESSAGE_TEXT:
      CopyText(buffer, g_messageState.text, MESSAGE_BUFFER_SIZE);
      break;
    case SYS_MESSAGE_CODES:
      CopyText(buffer, g_messageState.codes, MESSAGE_BUFFER_SIZE);
      break;
    case SYS_TASK_NAME:
      // The name of the current task's node; empty when none is set.
      if (g_currentTaskNode != nullptr) CopyText(buffer, g_currentTaskNode->name, SIZE_MAX);
      break;
    case SYS_BYTE_TEXT:
      // One byte from the element's low 8 bits: e = 65 gives the one-byte text 0x41, and e = 0
      // gives the empty text.
      buffer[0] = static_cast<char>(e);
      buffer[1] = '\0';
      break;
    case SYS_LAYER_FOLDER:
      CopyText(buffer, g_layerFolder, PATH_BUFFER_SIZE);
      break;
    case SYS_SOUND_FOLDER:
      CopyText(buffer, g_soundFolder, PATH_BUFFER_SIZE);
      break;
    case SYS_TASK_FOLDER:
      CopyText(buffer, g_taskFolder, PATH_BUFFER_SIZE);
      break;
    case SYS_MENU_FOLDER:
      CopyText(buffer, g_menuFolder, PATH_BUFFER_SIZE);
      break;
    default:
      break;
  }
  return 0;
}

int64_t StoreSystemInteger(int64_t key, int64_t value) {
  // An invalid key, such as the -1 of a missing joystick, writes nothing and comes back unchanged.
  if (!ValidKey(key)) return key;
  KeyStateTable& keys = g_keyStateTable;
  // A held key keeps only a zero or positive count, and a key that is not held keeps only a zero
  // or negative one. Writing -3 to a held key stores 0, and writing 5 to a released key stores 0.
  if (keys.state[key] == KEY_HELD)
    keys.counter[key] = value > 0 ? value : 0;
  else
    keys.counter[key] = value < 0 ? value : 0;
  // Returns the key, not the value.
  return key;
}

}  // namespace vt
