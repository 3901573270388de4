// The commands of the variable store: the three declarations, the variable
// operation (conversions, substrings, case and width, resize, insert,
// remove, reset) and the variable query.
#pragma once
#include <cstdint>

namespace vt {

inline constexpr uint8_t SLOT_DECLARE_DECIMAL = 26;
inline constexpr uint8_t SLOT_DECLARE_INTEGER = 51;
inline constexpr uint8_t SLOT_DECLARE_STRING = 90;
inline constexpr uint8_t SLOT_VARIABLE_OPERATION = 100;
inline constexpr uint8_t SLOT_VARIABLE_INFO = 101;

// Declarations, by argument position: the first operand is the variable
// with its bracketed sizes (evaluated in declaration mode), the second the
// initial value. 0, or -1 when the declaration failed.
int32_t CmdDeclareInteger();
int32_t CmdDeclareDecimal();
int32_t CmdDeclareString();

// Argument id 0 names the source element, id 1 the destination element.
int32_t CmdVariableOperation();
int32_t CmdVariableInfo();

}  // namespace vt
