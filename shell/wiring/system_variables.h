// The readers of the system variables, which compute a value from engine
// state, and the assignment command, which maps a write of one onto engine
// state. The reader is chosen by the type recorded for the number; a number
// a reader does not list yields 0, 0.0 or the empty text. WireEngine sets
// the readers as the script floor's hook (script/system_variable_readers.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "script/system_variable_readers.h"

namespace vt {

int64_t ReadSystemInteger(int32_t number, int64_t index);
double ReadSystemDouble(int32_t number, int64_t index);
// Writes a NUL-terminated text of at most SYSTEM_TEXT_SIZE bytes with the
// terminator into buffer. Returns 0.
int32_t ReadSystemString(int32_t number, char* buffer, int64_t index);

// Sets the counter of key index `key` by the sign rule: a held key takes
// a value above 0 (else 0), an idle key a value below 0 (else 0). A key
// index outside the table is left alone. Returns the key index.
int64_t StoreSystemInteger(int64_t key, int64_t value);

inline constexpr uint8_t SLOT_LET = 54;

// Slot 54, the assignment instruction: record 1 names the target (its
// operator byte says how the value is applied), record 2 is the value.
int32_t CmdLet();

}  // namespace vt
