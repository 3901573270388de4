// The headless menus: bars are only kept; a pop-up chooses what the test or
// the input script scripted for it, once.
#include "platform/desktop/menus.h"

#include <atomic>

#include "platform/desktop/menus_backend.h"

namespace plat {
namespace detail {
void ResetMenuModel();
}

namespace {
std::atomic<uint32_t> g_popupChoice{0};

uint32_t ScriptedPopup(const detail::MenuTree& menu, int32_t, int32_t, uint32_t) {
  const uint32_t wanted = g_popupChoice.exchange(0);
  return wanted != 0 && detail::TreeHoldsChoosable(menu, wanted) ? wanted : 0;
}

void KeepBar(WindowHandle, uint32_t, const detail::MenuTree&) {}
}  // namespace

const detail::MenusBackend detail::HEADLESS_MENUS = {
    .trackPopup = ScriptedPopup,
    .barChanged = KeepBar,
};

void ScriptPopupChoice(uint32_t id) { g_popupChoice.store(id); }

void ResetMenus() {
  detail::ResetMenuModel();
  g_popupChoice.store(0);
}

}  // namespace plat
