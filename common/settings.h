// The user's settings that the scripts can see: where saves go and the
// free option value of the settings tool.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

inline constexpr size_t SAVE_FOLDER_SIZE = 520;
inline constexpr const char* DEFAULT_SAVE_FOLDER = "save\\";

extern int32_t g_saveLocation;  // 0..3
// The save folder built from the location (CP932, ends in '\'); relative
// for location 0.
extern char g_saveFolder[SAVE_FOLDER_SIZE];
extern int32_t g_userOption;

void ResetSettings();

}  // namespace vt
