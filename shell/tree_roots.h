// The four roots of the object tree as start-up makes them, once the window
// records exist: the layer root with "W0" (the main window's layer, the size
// of its logical screen, shown by the main window), the task root with the
// empty-named group and the main task "SYSTEM", the sound root with "S0" and
// the menu root with "M0". Each payload kind's owner gives the tree the
// release of its payloads here.
#pragma once

namespace vt {

// Frees any trees there are, then makes the four roots and their children;
// the current folders get their start values.
void CreateTreeRoots();

}  // namespace vt
