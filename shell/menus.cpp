/*
 * Makes and frees the menu item record that a menu node carries. The record and its caption buffer
 * are two separate heap blocks, and they are freed together.
 */
#include "shell/menus.h"

#include <cstdlib>
#include <cstring>

#include "common/sjis.h"
#include "layers/memory.h"
#include "runtime/errors.h"
#include "runtime/object_tree.h"

namespace vt {

MenuItemRecord* AttachNameRecord(ObjectNode* node, const char* text) {
  if (node == nullptr) return nullptr;
  auto* record = static_cast<MenuItemRecord*>(AllocateZeroed(sizeof(MenuItemRecord)));
  char* caption = record != nullptr ? static_cast<char*>(AllocateZeroed(MENU_CAPTION_SIZE)) : nullptr;
  // A failed record allocation also ends here, since the caption is then never allocated; freeing
  // a null record does nothing.
  if (caption == nullptr) {
    std::free(record);
    ReportError(ERROR_OUT_OF_MEMORY, 1);
    return nullptr;
  }
  // A longer text is cut at the last whole character that fits.
  size_t n = 0;
  if (text != nullptr) {
    const char* p = text;
    while (*p != '\0') {
      const char* next = SjisNext(p);
      // A character that would end past byte 260 stops the copy, so a double-byte character is
      // never split; for example, with 259 bytes copied, a following two-byte character is
      // dropped.
      if (static_cast<size_t>(next - text) > MENU_CAPTION_SIZE - 1) break;
      p = next;
    }
    n = static_cast<size_t>(p - text);
    std::memcpy(caption, text, n);
  }
  caption[n] = '\0';
  record->caption = caption;
  record->visible = 1;
  record->enabled = 256;
  record->checked = 0;
  record->commandId = 0;
  node->payload = record;
  return record;
}

void FreeNameRecord(MenuItemRecord* record) {
  if (record == nullptr) return;
  std::free(record->caption);
  std::free(record);
}

}  // namespace vt
