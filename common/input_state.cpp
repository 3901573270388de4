/*
 * Defines the zero-filled key-state table and its reset.
 */
#include "common/input_state.h"

namespace vt {

KeyStateTable g_keyStateTable = {};

void ResetKeyStates() { g_keyStateTable = {}; }

}  // namespace vt
