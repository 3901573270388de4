// Task commands: scripts start, restart, reorder and end tasks by name,
// ask about a task and about the compiled script files. Task names are
// paths resolved against the current task folder; a name ending in '/'
// names a group, which these commands refuse.
#pragma once
#include <cstdint>

namespace vt {

inline constexpr uint8_t SLOT_SCRIPT_FILE_INFO = 92;
inline constexpr uint8_t SLOT_TASK_START = 93;
inline constexpr uint8_t SLOT_TASK_END = 94;
inline constexpr uint8_t SLOT_TASK_INFO = 95;

// Ids of the task-start arguments.
inline constexpr int TASK_START_NAME = 0;
inline constexpr int TASK_START_RUN_FLAG_1 = 1;
inline constexpr int TASK_START_RUN_FLAG_2 = 2;
inline constexpr int TASK_START_ORDER = 3;           // with its assignment operator
inline constexpr int TASK_START_FIRST_INT = 4;       // integer parameters 1..10
inline constexpr int TASK_START_FIRST_DECIMAL = 14;  // decimal parameters 1..10
inline constexpr int TASK_START_PARAMETERS = 10;
inline constexpr int TASK_START_LABEL = 34;
inline constexpr int TASK_START_CONTEXT = 35;  // a task-context text to restore
inline constexpr int TASK_START_RERUN = 37;    // another scheduler pass in this frame

// Ids of the task-information arguments: the name, the destination, then
// the queries (the first present of the order below decides).
inline constexpr int TASK_INFO_NAME = 0;
inline constexpr int TASK_INFO_DESTINATION = 1;
inline constexpr int TASK_INFO_EXISTS = 2;
inline constexpr int TASK_INFO_RUN_FLAG_1 = 3;
inline constexpr int TASK_INFO_RUN_FLAG_2 = 4;
inline constexpr int TASK_INFO_ORDER = 5;
inline constexpr int TASK_INFO_FILE_NAME = 6;
inline constexpr int TASK_INFO_FILE_NUMBER = 7;
inline constexpr int TASK_INFO_LINE = 8;
inline constexpr int TASK_INFO_OUTER_FILE_NAME = 9;
inline constexpr int TASK_INFO_OUTER_FILE_NUMBER = 10;
inline constexpr int TASK_INFO_OUTER_LINE = 11;
inline constexpr int TASK_INFO_MESSAGE_WORD_1 = 12;
inline constexpr int TASK_INFO_MESSAGE_WORD_2 = 13;
inline constexpr int TASK_INFO_BLOCK_DEPTH = 16;
inline constexpr int TASK_INFO_CALL_DEPTH = 17;
inline constexpr int TASK_INFO_LOOP_DEPTH = 18;
inline constexpr int TASK_INFO_CONTEXT = 19;

// Ids of the script-file information arguments.
inline constexpr int SCRIPT_INFO_NAME = 0;
inline constexpr int SCRIPT_INFO_COUNT = 1;
inline constexpr int SCRIPT_INFO_VALUE = 2;
inline constexpr int SCRIPT_INFO_EMOTE = 3;
inline constexpr int SCRIPT_INFO_FILE = 4;  // 1-based file index
inline constexpr int SCRIPT_INFO_DESTINATION = 5;

int32_t CmdTaskStart();
int32_t CmdTaskEnd();
int32_t CmdTaskInfo();
int32_t CmdScriptFileInfo();

}  // namespace vt
