// The bridge to the motion-animation plug-in (what of it exists so far).
#pragma once
#include <cstdint>

namespace vt {

// Set once the plug-in's wrapper library is loaded and its entries fetched;
// every motion operation does nothing while it is 0. Scripts read it through
// the script-file information command.
extern uint8_t g_emoteAvailable;

}  // namespace vt
