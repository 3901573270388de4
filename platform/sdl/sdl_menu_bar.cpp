#include "platform/sdl/sdl_menu_bar.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/desktop/menu_bar_layout.h"
#include "platform/desktop/surface_backend.h"
#include "platform/desktop/windows.h"
#include "platform/desktop/windows_backend.h"
#include "platform/sdl/sdl_dialog_kit.h"
#include "platform/sdl/sdl_menu_popup.h"
#include "platform/sdl/sdl_support.h"
#include "platform/text/cp932.h"

namespace plat::sdl {
namespace {

struct Bar {
  WindowHandle window = 0;  // where the choices go
  detail::MenuTree tree;
  std::vector<Button> labels;  // the captions without '&', their letters
  std::vector<MenuBarCell> cells;
  int open = -1;  // the item whose menu is open, drawn highlighted
  int hot = -1;   // the item under the mouse, drawn highlighted
  // The strip as last drawn, for this width and highlighted item.
  SDL_Surface* picture = nullptr;
  int pictureWidth = 0;
  int pictureLit = -1;
};

std::mutex g_mutex;
std::map<uint32_t, Bar> g_bars;  // real windows' bars by native id
Bar g_hostBar;                   // the pseudo-window's bar (full screen)
uint32_t g_hostOwner = 0;        // the native window it is drawn over
std::atomic<uint32_t> g_buttonsHeld{0};

// One face for every bar, opened on first use (main thread).
Font* BarFont() {
  static std::unique_ptr<Font> font;
  static bool tried = false;
  if (!tried) {
    tried = true;
    auto f = std::make_unique<Font>();
    if (f->Open()) font = std::move(f);
  }
  return font.get();
}

void DropPicture(Bar& bar) {
  if (bar.picture != nullptr) SDL_FreeSurface(bar.picture);
  bar.picture = nullptr;
}

// The bar for a tree: its labels measured and laid out.
void Fill(Bar& bar, WindowHandle window, const detail::MenuTree& tree) {
  DropPicture(bar);
  bar.window = window;
  bar.tree = tree;
  bar.open = -1;
  bar.hot = -1;
  bar.labels.clear();
  Font* font = BarFont();
  std::vector<MenuBarEntrySize> sizes;
  for (const auto& e : tree.entries) {
    Button label = MakeButton({0, 0, 0, 0}, Cp932ToUtf8(e.item.text).c_str());
    sizes.push_back({font != nullptr ? font->Width(label.caption) : 0, e.item.separator});
    bar.labels.push_back(std::move(label));
  }
  bar.cells = LayOutMenuBar(sizes);
}

bool FullScreen(SDL_Window* window) {
  return window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

// The bar drawn across the top of a window, with the lock held: its own
// strip, or over its owner the shown pseudo-window's bar. hostShown is
// read before the lock is taken.
Bar* BarOver(uint32_t nativeId, bool hostShown) {
  auto it = g_bars.find(nativeId);
  if (it != g_bars.end()) return &it->second;
  if (hostShown && !g_hostBar.tree.entries.empty() && nativeId != 0 && nativeId == g_hostOwner) return &g_hostBar;
  return nullptr;
}

bool HostShown() {
  WindowHandle host = 0;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    host = g_hostBar.window;
  }
  return host != 0 && IsWindowVisible(host);
}

bool Choosable(const Bar& bar, int index) {
  if (index < 0 || index >= static_cast<int>(bar.tree.entries.size())) return false;
  const MenuItem& item = bar.tree.entries[static_cast<size_t>(index)].item;
  return !item.separator && !item.grayed;
}

// The item drawn highlighted: the one whose menu is open, else the one
// under the mouse that can be chosen.
int Lit(const Bar& bar) {
  if (bar.open >= 0) return bar.open;
  return Choosable(bar, bar.hot) ? bar.hot : -1;
}

void DrawPicture(Bar& bar, int width) {
  DropPicture(bar);
  bar.picture = SDL_CreateRGBSurfaceWithFormat(0, width, MENU_BAR_HEIGHT, 32, SDL_PIXELFORMAT_ARGB8888);
  if (bar.picture == nullptr) return;
  bar.pictureWidth = width;
  bar.pictureLit = Lit(bar);
  FillBox(bar.picture, {0, 0, width, MENU_BAR_HEIGHT}, FACE_COLOR);
  FillBox(bar.picture, {0, MENU_BAR_HEIGHT - 1, width, 1}, BORDER_COLOR);
  Font* font = BarFont();
  if (font == nullptr) return;
  const int baseline = (MENU_BAR_HEIGHT - 1 - font->LineHeight()) / 2 + font->Ascent();
  for (size_t i = 0; i < bar.cells.size(); ++i) {
    const MenuBarCell& c = bar.cells[i];
    const MenuItem& item = bar.tree.entries[i].item;
    if (c.separator) {
      FillBox(bar.picture, {c.left + c.width / 2, 3, 1, MENU_BAR_HEIGHT - 7}, BORDER_COLOR);
      continue;
    }
    const Box box{c.left, 0, c.width, MENU_BAR_HEIGHT - 1};
    if (static_cast<int>(i) == bar.pictureLit) FillBox(bar.picture, box, MENU_HIGHLIGHT_COLOR);
    const uint32_t color = item.grayed ? GREY_TEXT_COLOR : TEXT_COLOR;
    const Button& label = bar.labels[i];
    const int x = c.left + MENU_BAR_ITEM_PADDING;
    font->DrawLine(bar.picture, x, baseline, label.caption, color, box);
    if (label.mnemonic >= 0) {
      const std::u32string before = label.caption.substr(0, static_cast<size_t>(label.mnemonic));
      const int ux = x + font->Width(before);
      const int uw = font->Advance(label.caption[static_cast<size_t>(label.mnemonic)]);
      FillBox(bar.picture, {ux, baseline + 2, uw, 1}, color);
    }
  }
}

// What a click or a letter opened: the menu to run below the item, or the
// item's own id.
struct Opened {
  uint32_t nativeId = 0;
  WindowHandle target = 0;
  int index = -1;
  int left = 0;
  bool hasMenu = false;
  detail::MenuTree menu;
  uint32_t id = 0;
};

// The item of a bar as it is opened, with the lock held; false for an item
// that cannot be chosen.
bool Open(Bar& bar, uint32_t nativeId, int index, Opened* out) {
  if (!Choosable(bar, index)) return false;
  const auto& e = bar.tree.entries[static_cast<size_t>(index)];
  out->nativeId = nativeId;
  out->target = bar.window;
  out->index = index;
  out->left = bar.cells[static_cast<size_t>(index)].left;
  out->hasMenu = !e.submenu.empty();
  if (out->hasMenu) out->menu = e.submenu.front();
  out->id = e.item.id;
  if (out->hasMenu) bar.open = index;
  return true;
}

void SetOpen(uint32_t nativeId, int index) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_bars.find(nativeId);
  Bar& bar = it != g_bars.end() ? it->second : g_hostBar;
  bar.open = index;
  bar.hot = -1;  // lit again when the mouse moves over it
}

// Runs what was opened (the lock not held: the menu is modal) and posts the
// choice.
void RunOpened(const Opened& o) {
  uint32_t chosen = o.id;
  if (o.hasMenu) {
    PresentWindowAgain(o.nativeId);
    int wx = 0, wy = 0;
    if (SDL_Window* window = SDL_GetWindowFromID(o.nativeId)) SDL_GetWindowPosition(window, &wx, &wy);
    chosen = RunPopupMenu(o.menu, wx + o.left, wy + MENU_BAR_HEIGHT);
    SetOpen(o.nativeId, -1);
    PresentWindowAgain(o.nativeId);
  }
  if (chosen != 0 && IsWindow(o.target)) PostMessage(o.target, WM_COMMAND, chosen, 0);
}

// The mouse at (x, y) of a window (x -1: off its bar): the item under it
// is drawn highlighted.
void Hover(uint32_t nativeId, int x, int y) {
  const bool hostShown = HostShown();
  bool changed = false;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    Bar* bar = BarOver(nativeId, hostShown);
    if (bar == nullptr) return;
    const int hot = x < 0 ? -1 : HitMenuBar(bar->cells, x, y, MENU_BAR_HEIGHT);
    changed = Lit(*bar) != (bar->open >= 0 ? bar->open : (Choosable(*bar, hot) ? hot : -1));
    bar->hot = hot;
  }
  if (changed) PresentWindowAgain(nativeId);
}

// Whether a point of a window lies on a bar drawn over it, with the lock
// held: the bar, else null.
Bar* BarAt(uint32_t nativeId, int x, int y, bool hostShown) {
  Bar* bar = BarOver(nativeId, hostShown);
  return bar != nullptr && x >= 0 && SplitWindowPoint(x, y, MENU_BAR_HEIGHT).onStrip ? bar : nullptr;
}

}  // namespace

int32_t MenuStripHeight(uint32_t nativeId) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_bars.count(nativeId) != 0 ? MENU_BAR_HEIGHT : 0;
}

uint32_t MenuBarButtonsHeld() { return g_buttonsHeld.load(); }

void SetMenuBar(WindowHandle window, uint32_t nativeId, const detail::MenuTree& tree) {
  if (nativeId == 0) {
    const uint32_t owner = detail::NativeWindowId(detail::OwnerWindow(window));
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      if (tree.entries.empty()) {
        DropPicture(g_hostBar);
        g_hostBar = Bar{};
        g_hostOwner = 0;
      } else {
        Fill(g_hostBar, window, tree);
        g_hostOwner = owner;
      }
    }
    detail::MarkAllCanvasesChanged();
    return;
  }
  SDL_Window* sdlWindow = DialogsVisible() ? SDL_GetWindowFromID(nativeId) : nullptr;
  if (sdlWindow == nullptr) return;
  const int32_t newStrip = tree.entries.empty() ? 0 : MENU_BAR_HEIGHT;
  int32_t oldStrip = 0;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_bars.find(nativeId);
    if (it != g_bars.end()) {
      oldStrip = MENU_BAR_HEIGHT;
      if (newStrip == 0) {
        DropPicture(it->second);
        g_bars.erase(it);
      }
    }
    if (newStrip != 0) Fill(g_bars[nativeId], window, tree);
  }
  if (oldStrip != newStrip && !FullScreen(sdlWindow)) {
    int w = 0, h = 0;
    SDL_GetWindowSize(sdlWindow, &w, &h);
    SDL_SetWindowSize(sdlWindow, w, ClientHeightOfNative(h, oldStrip) + newStrip);
    // The window's top edge stays: the client area moved by the strip.
    SDL_Event moved{};
    moved.type = SDL_WINDOWEVENT;
    moved.window.windowID = nativeId;
    moved.window.event = SDL_WINDOWEVENT_MOVED;
    SDL_GetWindowPosition(sdlWindow, &moved.window.data1, &moved.window.data2);
    SDL_PushEvent(&moved);
  }
  detail::MarkCanvasChanged(window);
}

void DrawMenuStrip(SDL_Renderer* renderer, SDL_Window* window, uint32_t nativeId) {
  const bool hostShown = HostShown();
  std::lock_guard<std::mutex> lock(g_mutex);
  Bar* bar = BarOver(nativeId, hostShown);
  if (bar == nullptr) return;
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  if (width <= 0) return;
  if (bar->picture == nullptr || bar->pictureWidth != width || bar->pictureLit != Lit(*bar)) DrawPicture(*bar, width);
  if (bar->picture == nullptr) return;
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, bar->picture);
  if (texture == nullptr) return;
  const SDL_Rect where{0, 0, width, MENU_BAR_HEIGHT};
  SDL_RenderCopy(renderer, texture, nullptr, &where);
  SDL_DestroyTexture(texture);
}

bool MenuBarTakesEvent(const SDL_Event& e) {
  Opened opened;
  bool open = false;
  switch (e.type) {
    case SDL_MOUSEMOTION: {
      // The item under the mouse lights up. Over a strip the mouse is
      // outside the client area; over the full-screen bar the game still
      // follows it (it shows and hides the bar by where the mouse is).
      const bool onStrip = SplitWindowPoint(e.motion.x, e.motion.y, MENU_BAR_HEIGHT).onStrip;
      Hover(e.motion.windowID, onStrip ? e.motion.x : -1, e.motion.y);
      std::lock_guard<std::mutex> lock(g_mutex);
      return onStrip && g_bars.count(e.motion.windowID) != 0;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_LEAVE) Hover(e.window.windowID, -1, -1);
      return false;
    case SDL_MOUSEBUTTONDOWN: {
      const bool hostShown = HostShown();
      std::lock_guard<std::mutex> lock(g_mutex);
      if (BarAt(e.button.windowID, e.button.x, e.button.y, hostShown) == nullptr) return false;
      g_buttonsHeld.fetch_or(SDL_BUTTON(e.button.button));
      return true;
    }
    case SDL_MOUSEBUTTONUP: {
      // The release of a press on a bar is the bar's wherever it happens.
      const uint32_t mask = SDL_BUTTON(e.button.button);
      if ((g_buttonsHeld.fetch_and(~mask) & mask) == 0) return false;
      const bool hostShown = HostShown();
      std::lock_guard<std::mutex> lock(g_mutex);
      Bar* bar = BarAt(e.button.windowID, e.button.x, e.button.y, hostShown);
      if (bar != nullptr && e.button.button == SDL_BUTTON_LEFT)
        open = Open(*bar, e.button.windowID, HitMenuBar(bar->cells, e.button.x, e.button.y, MENU_BAR_HEIGHT), &opened);
      break;
    }
    case SDL_KEYDOWN: {
      const SDL_Keycode k = e.key.keysym.sym;
      if ((e.key.keysym.mod & KMOD_ALT) == 0 || (e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0 || k < SDLK_a ||
          k > SDLK_z)
        return false;
      const bool hostShown = HostShown();
      std::lock_guard<std::mutex> lock(g_mutex);
      Bar* bar = BarOver(e.key.windowID, hostShown);
      if (bar == nullptr) return false;
      for (size_t i = 0; i < bar->labels.size() && !open; ++i)
        if (bar->labels[i].key == static_cast<char32_t>(k))
          open = Open(*bar, e.key.windowID, static_cast<int>(i), &opened);
      if (!open) return false;
      break;
    }
    default:
      return false;
  }
  if (open) RunOpened(opened);
  return true;
}

void ForgetMenuBar(uint32_t nativeId) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_bars.find(nativeId);
  if (it == g_bars.end()) return;
  DropPicture(it->second);
  g_bars.erase(it);
}

}  // namespace plat::sdl
