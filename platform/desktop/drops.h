// Dropped files: WM_DROPFILES carries a DropHandle for the names dropped
// together (CP932, drive form). The input script posts drops through it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop/messages.h"

namespace plat {

// Index DROP_COUNT asks for the count; any other index copies that name
// into out (cut to size - 1 bytes, NUL after) and returns its full length,
// 0 when there is no such name.
using DropHandle = uint32_t;
inline constexpr uint32_t DROP_COUNT = 0xFFFFFFFFu;
uint32_t DragQueryFile(DropHandle drop, uint32_t index, char* out, uint32_t size);
// Frees the drop's names.
void DragFinish(DropHandle drop);
// Posts WM_DROPFILES with these names to the window.
bool PostDroppedFiles(WindowHandle window, const std::vector<std::string>& namesCp932);

void ResetDrops();

}  // namespace plat
