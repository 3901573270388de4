// System variables (numbers 0..999): reading one computes its value from
// engine state. The reader is chosen by the type recorded for the number; a
// number a reader does not list yields 0, 0.0 or the empty text.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

inline constexpr int32_t FIRST_USER_VARIABLE = 1000;
inline constexpr size_t SYSTEM_TEXT_SIZE = 4096;

int64_t ReadSystemInteger(int32_t number, int64_t index);
double ReadSystemDouble(int32_t number, int64_t index);
// Writes a NUL-terminated text of at most SYSTEM_TEXT_SIZE bytes with the
// terminator into buffer. Returns 0.
int32_t ReadSystemString(int32_t number, char* buffer, int64_t index);

}  // namespace vt
