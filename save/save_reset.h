// The reset of the save floor: the numbered buffers and the memory slots
// empty, the working memory of the formats freed. Called by ResetEngine
// (shell/engine_reset.h).
#pragma once

namespace vt {

void ResetSave();

}  // namespace vt
