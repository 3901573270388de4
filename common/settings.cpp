/*
 * Holds the save location, the save folder and the user option; ResetSettings restores the same
 * defaults the initialisers give.
 */
#include "common/settings.h"

#include <cstring>

namespace vt {

int32_t g_saveLocation = 0;
char g_saveFolder[SAVE_FOLDER_SIZE] = "save\\";
int32_t g_userOption = 0;

void ResetSettings() {
  g_saveLocation = 0;
  std::strcpy(g_saveFolder, DEFAULT_SAVE_FOLDER);
  g_userOption = 0;
}

}  // namespace vt
