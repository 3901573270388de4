// The task-context text: a task's position and its open blocks, calls and
// loops as printable bytes, which a string variable can hold (and a save
// file keep) and the task-start command can put back into a task.
//
// Layout: the raw bytes 01 02 .. 08; the block depth B and B block frames
// (saved loop depth, start, end); the call depth K and K call frames (saved
// block depth, saved loop depth, return position, return file); the loop
// depth L and L loop frames (saved block depth, start, end, counter, count);
// the task's first message word, its next instruction, the length N of its
// script file's name and the name. Every number is written as hexadecimal
// nibbles, most significant first, each nibble as a letter 'a' + nibble: a
// byte takes 2 letters, a 32-bit value 8 (counters and counts keep their low
// 32 bits).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/script_runtime.h"

namespace vt {

inline constexpr size_t TASK_TEXT_HEADER_SIZE = 8;
inline constexpr size_t TASK_TEXT_BLOCK_FRAME_SIZE = 18;
inline constexpr size_t TASK_TEXT_CALL_FRAME_SIZE = 20;
inline constexpr size_t TASK_TEXT_LOOP_FRAME_SIZE = 34;

// The length of the text of a task with these depths and a script file name
// of nameLength bytes: 38 + 18B + 20K + 34L + N.
size_t TaskContextTextLength(int blockDepth, int callDepth, int loopDepth, size_t nameLength);

// Writes the text of ctx into *out (replacing what it held). The length of
// the text, or -1 when either pointer is null.
int64_t SerializeTaskContext(std::string* out, const TaskContext* ctx);

// Puts the text's frames and position into ctx. The text is checked whole
// before anything changes: the header, every section against the length,
// every letter, depths and saved depths of at most 63, return files that
// the script list has, a name of the script list (compared without regard
// to ASCII case) and a next instruction inside that file, which is loaded
// when needed. A damaged text reports 900000, an unknown name 102130 (both
// with the quit flag, without location), and the task is left unchanged.
// Returns the bytes read, 0 after a report, -1 when either pointer is null.
int64_t RestoreTaskContext(const char* text, size_t length, TaskContext* ctx);

}  // namespace vt
