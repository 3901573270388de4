// The assignment instruction: record 1 names the target (its operator byte
// says how the value is applied), record 2 is the value. User variables are
// written here; a system variable (a number below FIRST_USER_VARIABLE) is
// written through the writers the engine's wiring sets, since its state
// belongs to the floors above.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

inline constexpr uint8_t SLOT_LET = 54;

// Slot 54, the assignment instruction.
int32_t CmdLet();

struct ScriptPlans;  // script/expression_plan.h

// The handler a file's step table takes for an assignment that was
// compiled when the file loaded (in place of CmdLet): the compiled form
// when the plans apply, else CmdLet.
int32_t CmdLetCompiled();
// Puts CmdLetCompiled in the step entries (`handlers`, one per
// instruction) of the assignments `plans` has compiled whose entry is
// CmdLet.
void InstallCompiledAssignments(const ScriptPlans& plans, int32_t (**handlers)());

// The writers of the assignable system variables: false for a number (or
// element) that takes no assignment, which the instruction reports.
struct SystemVariableWriters {
  bool (*integer)(int32_t number, int32_t element, int64_t value);
  bool (*text)(int32_t number, const char* text, size_t length);
};
// Sets the writers; a null field sets the one that takes nothing (the
// state before the wiring).
void SetSystemVariableWriters(const SystemVariableWriters& writers);

}  // namespace vt
