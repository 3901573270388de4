// The readers of the system variables, which compute a value from engine
// state, and their writers, which map an assignment of one onto engine
// state. The reader is chosen by the type recorded for the number; a number
// a reader does not list yields 0, 0.0 or the empty text. WireEngine sets
// the readers and writers as the script floor's hooks
// (script/system_variable_readers.h, script/assignment.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "script/assignment.h"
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

// The writers the assignment instruction (script/assignment.h) stores
// system variables with: false for a number that takes no assignment.
bool WriteSystemInteger(int32_t number, int32_t element, int64_t value);
bool WriteSystemText(int32_t number, const char* text, size_t length);

}  // namespace vt
