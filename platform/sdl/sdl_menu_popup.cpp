/*
 * Runs a pop-up menu as a borderless, top-most window with its own event loop, and returns the
 * chosen item's id or 0. Layout turns the menu tree's entries into stacked rows sized to the
 * widest caption. Draw paints those rows. Run reads mouse and key events, moves the selection with
 * Step and hands a pick to Choose. Choose opens a submenu by calling Run again beside the row, one
 * level deeper. Nested menus therefore run as nested loops, and a nonzero id from any level closes
 * every level above it.
 */
#include "platform/sdl/sdl_menu_popup.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/sdl/sdl_api.h"
#include "platform/sdl/sdl_dialog_kit.h"
#include "platform/text/cp932.h"

namespace plat::sdl {
namespace {

constexpr int ITEM_HEIGHT = 22;
constexpr int SEPARATOR_HEIGHT = 8;
constexpr int TEXT_LEFT = 24;   // room for the check mark
constexpr int TEXT_RIGHT = 24;  // room for the submenu's arrow

// Each row points into the menu tree's entries, so the tree must outlive the rows.
struct Row {
  Box box;
  const detail::MenuTree::Entry* entry;
  Button label;  // the caption without '&' and its letter
};

// Separators and grayed items are skipped by the arrow keys, letter keys and clicks.
bool Choosable(const Row& r) { return !r.entry->item.separator && !r.entry->item.grayed; }

uint32_t Run(Font& font, const detail::MenuTree& menu, int x, int y, int depth);

// Lays the rows out; the menu's width in *width.
std::vector<Row> Layout(Font& font, const detail::MenuTree& menu, int* width, int* height) {
  std::vector<Row> rows;
  int w = 80;
  int top = 2;
  for (const auto& e : menu.entries) {
    Row r;
    r.entry = &e;
    const int h = e.item.separator ? SEPARATOR_HEIGHT : ITEM_HEIGHT;
    r.label = MakeButton({0, 0, 0, 0}, Cp932ToUtf8(e.item.text).c_str());
    w = std::max(w, TEXT_LEFT + font.Width(r.label.caption) + TEXT_RIGHT);
    r.box = {2, top, 0, h};
    top += h;
    rows.push_back(r);
  }
  // Every row gets the final width, which is known only after all captions are measured.
  for (Row& r : rows) r.box.w = w;
  *width = w + 4;
  *height = top + 2;
  return rows;
}

void Draw(SDL_Surface* canvas, Font& font, const std::vector<Row>& rows, int selected) {
  FillBox(canvas, {0, 0, canvas->w, canvas->h}, FACE_COLOR);
  FrameBox(canvas, {0, 0, canvas->w, canvas->h}, BORDER_COLOR);
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    if (r.entry->item.separator) {
      FillBox(canvas, {r.box.x + 4, r.box.y + r.box.h / 2, r.box.w - 8, 1}, BORDER_COLOR);
      continue;
    }
    if (static_cast<int>(i) == selected && Choosable(r)) FillBox(canvas, r.box, MENU_HIGHLIGHT_COLOR);
    const uint32_t color = r.entry->item.grayed ? GREY_TEXT_COLOR : TEXT_COLOR;
    // Centres the font's line height in the row, then moves down to the baseline.
    const int baseline = r.box.y + (r.box.h - font.LineHeight()) / 2 + font.Ascent();
    if (r.entry->item.checked) font.Draw(canvas, r.box.x + 6, baseline, U'\u2713', color, r.box);
    font.DrawLine(canvas, r.box.x + TEXT_LEFT, baseline, r.label.caption, color, r.box);
    // The mnemonic is an index into the caption. The underline starts after the width of the text
    // before it and spans that one character's advance.
    if (r.label.mnemonic >= 0) {
      const std::u32string before = r.label.caption.substr(0, static_cast<size_t>(r.label.mnemonic));
      const int ux = r.box.x + TEXT_LEFT + font.Width(before);
      const int uw = font.Advance(r.label.caption[static_cast<size_t>(r.label.mnemonic)]);
      FillBox(canvas, {ux, baseline + 2, uw, 1}, color);
    }
    if (!r.entry->submenu.empty()) font.Draw(canvas, r.box.x + r.box.w - 14, baseline, U'\u25B8', color, r.box);
  }
}

// The next row that can be chosen from `from` in direction step, or from.
int Step(const std::vector<Row>& rows, int from, int step) {
  const int n = static_cast<int>(rows.size());
  for (int k = 1; k <= n; ++k) {
    const int i = ((from + step * k) % n + n) % n;
    if (Choosable(rows[static_cast<size_t>(i)])) return i;
  }
  return from;
}

// An item chosen: its id, or what its submenu gives (0 keeps this menu open).
uint32_t Choose(Font& font, const Row& r, SDL_Window* window, int depth, bool* done) {
  if (!Choosable(r)) return 0;
  if (r.entry->submenu.empty()) {
    *done = true;
    return r.entry->item.id;
  }
  int wx = 0, wy = 0;
  SDL_GetWindowPosition(window, &wx, &wy);
  // The submenu opens at the row's right edge in screen coordinates (window position plus row
  // offset). Only the first submenu tree is used.
  const uint32_t id = Run(font, r.entry->submenu.front(), wx + r.box.x + r.box.w, wy + r.box.y, depth + 1);
  if (id != 0) *done = true;
  return id;
}

uint32_t Run(Font& font, const detail::MenuTree& menu, int x, int y, int depth) {
  // The depth limit bounds how deeply submenus can nest.
  if (menu.entries.empty() || depth > 16) return 0;
  int w = 0, h = 0;
  std::vector<Row> rows = Layout(font, menu, &w, &h);
  SDL_Rect bounds{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &bounds) == 0 && bounds.w > 0) {
    // Keeps the whole menu on the usable display. The std::max keeps clamp's low bound at or below
    // its high bound when the menu is larger than the display, pinning it to the top-left.
    x = std::clamp(x, bounds.x, std::max(bounds.x, bounds.x + bounds.w - w));
    y = std::clamp(y, bounds.y, std::max(bounds.y, bounds.y + bounds.h - h));
  }
  SDL_Window* window = SDL_CreateWindow("", x, y, w, h,
                                        SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP |
                                            SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR);
  if (window == nullptr) return 0;
  SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (canvas == nullptr) {
    SDL_DestroyWindow(window);
    return 0;
  }
  const uint32_t windowId = SDL_GetWindowID(window);
  int selected = -1;
  uint32_t chosen = 0;
  bool done = false;
  bool dirty = true;
  // A button went down while the menu was open: the release of the press
  // that opened it, read only now when the frames were slow, is no click.
  bool pressed = false;
  while (!done) {
    if (dirty) {
      Draw(canvas, font, rows, selected);
      PresentCanvas(window, canvas);
      dirty = false;
    }
    SDL_Event e;
    // A timeout just loops again; nothing is redrawn unless dirty.
    if (SDL_WaitEventTimeout(&e, 100) == 0) continue;
    switch (e.type) {
      case SDL_QUIT:
        // In a submenu, the re-pushed quit reaches the parent's loop, which closes in turn.
        SDL_PushEvent(&e);  // the program's own loop sees it
        done = true;
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.windowID == windowId) {
          int hit = -1;
          for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].box.Contains(e.motion.x, e.motion.y)) hit = static_cast<int>(i);
          // Leaving every row sets the selection to -1, which removes the highlight.
          if (hit != selected) selected = hit, dirty = true;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        pressed = true;
        break;
      case SDL_MOUSEBUTTONUP:
        // A release in another window closes the menu only after a press seen while it was open.
        if (e.button.windowID != windowId) {
          if (pressed) done = true;  // a click outside closes the menu
        } else if (selected >= 0) {
          chosen = Choose(font, rows[static_cast<size_t>(selected)], window, depth, &done);
          dirty = true;
        }
        break;
      case SDL_KEYDOWN: {
        const SDL_Keycode k = e.key.keysym.sym;
        // Left closes only a submenu; its parent gets 0 and stays open.
        if (k == SDLK_ESCAPE || (k == SDLK_LEFT && depth > 0)) {
          done = true;
        } else if (k == SDLK_DOWN || k == SDLK_UP) {
          // With nothing selected, Down starts from -1 and reaches the first choosable row, and Up
          // starts from 0 and wraps to the last.
          selected = Step(rows, selected < 0 ? (k == SDLK_DOWN ? -1 : 0) : selected, k == SDLK_DOWN ? 1 : -1);
          dirty = true;
        } else if ((k == SDLK_RETURN || k == SDLK_KP_ENTER || k == SDLK_RIGHT) && selected >= 0) {
          chosen = Choose(font, rows[static_cast<size_t>(selected)], window, depth, &done);
          dirty = true;
        } else if (k >= SDLK_a && k <= SDLK_z) {
          for (size_t i = 0; i < rows.size(); ++i) {
            // The first choosable row whose letter matches the lowercase keycode is chosen at
            // once.
            if (rows[i].label.key == static_cast<char32_t>(k) && Choosable(rows[i])) {
              selected = static_cast<int>(i);
              chosen = Choose(font, rows[i], window, depth, &done);
              dirty = true;
              break;
            }
          }
        }
        break;
      }
      case SDL_WINDOWEVENT:
        if (e.window.windowID == windowId && e.window.event == SDL_WINDOWEVENT_EXPOSED) dirty = true;
        break;
      default:
        break;
    }
  }
  CloseDialogWindow(window, canvas);
  return chosen;
}

}  // namespace

// If the font cannot be opened, the result is 0, the same as a menu closed without a choice.
uint32_t RunPopupMenu(const detail::MenuTree& menu, int32_t x, int32_t y) {
  Font font;
  if (!font.Open()) return 0;
  return Run(font, menu, x, y, 0);
}

}  // namespace plat::sdl
