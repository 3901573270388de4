// The typewriter: runs the display codes of the message state
// (text/message_state.h) into the target layer, one character after another
// at each code's delay, with the line breaks of text/line_break.h, stops on
// each wait code until an advance or skip key, and holds the task that ended
// the message until every code has run. All of it runs in the scheduler's
// passes on the thread that runs the frames.
#pragma once
#include <cstdint>

namespace vt {

struct TaskContext;
struct ObjectNode;

// Set while characters are shown without their delays (a skip key, or an
// advance key while the text is typing); cleared at a wait code and when the
// codes run out.
extern int32_t g_messageShowAll;
// timeGetTime at which the last character became due.
extern uint32_t g_lastCharTime;

// The message step of a task, made by the scheduler in every pass; acts
// only while the task's waitsForMessage is set.
void StepMessage(TaskContext* ctx);
// Runs codes from codePos until a character must wait, a wait code, or the
// end of the codes. Nothing without a target layer.
void AdvanceMessage();
// 0 when the next character may be shown now (show-all, the first
// character of a message, or its delay since the last has passed: the
// clock then moves on by that delay, so a late frame catches up); -1 when
// it must wait.
int32_t CharDelayElapsed();

// Draws the character of code `code` (its bytes at `character`, one or two)
// at the pen with the code's attributes, moves the pen by its advance and
// returns the advance. The line breaks draw through it too.
int32_t DrawMessageCharacter(int32_t code, const char* character, int32_t byteCount, ObjectNode* target);

// Test hook: told of every character drawn, with its bytes, the pen
// position it was drawn at and its advance.
using MessageDrawObserver = void (*)(const char* character, int32_t byteCount, int32_t x, int32_t y, int32_t advance);
extern MessageDrawObserver g_messageDrawObserver;

// The show-all flag, the character clock and the advance press in use back
// to their start-up values.
void ResetTypewriter();

}  // namespace vt
