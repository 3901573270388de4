// The real back end's pop-up menu on SDL's dummy video driver, fed with
// queued events: the release of the right button that opened the menu,
// read only once the menu is up (slow frames), leaves it open; a click
// outside (press and release) still closes it. Built with SDL only.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/desktop/menus_backend.h"
#include "platform/sdl/sdl_menu_popup.h"

namespace plat {
namespace {

constexpr uint32_t NEXT = 30002;
constexpr uint32_t OTHER_WINDOW = 4242;  // an id no pop-up window has

detail::MenuTree GameMenu() {
  detail::MenuTree menu;
  for (const auto& [text, id] :
       std::vector<std::pair<const char*, uint32_t>>{{"Next(&N)", NEXT}, {"Full(&F)", 30003}}) {
    detail::MenuTree::Entry e;
    e.item.text = text;
    e.item.id = id;
    menu.entries.push_back(e);
  }
  return menu;
}

SDL_Event Button(uint32_t type, uint32_t windowId) {
  SDL_Event e{};
  e.type = type;
  e.button.windowID = windowId;
  e.button.button = SDL_BUTTON_RIGHT;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

SDL_Event Key(SDL_Keycode key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  e.key.state = SDL_PRESSED;
  return e;
}

class PopupReleaseTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  void TearDown() override { SDL_Quit(); }
};

TEST_F(PopupReleaseTest, OnlyAWholeClickOutsideClosesTheMenu) {
  const struct {
    const char* what;
    std::vector<SDL_Event> queued;
    uint32_t chosen;
  } cases[] = {
      {"the opening release, then the item's letter", {Button(SDL_MOUSEBUTTONUP, OTHER_WINDOW), Key(SDLK_n)}, NEXT},
      {"a click outside, then the letter",
       {Button(SDL_MOUSEBUTTONDOWN, OTHER_WINDOW), Button(SDL_MOUSEBUTTONUP, OTHER_WINDOW), Key(SDLK_n)},
       0},
      {"Escape", {Key(SDLK_ESCAPE), Key(SDLK_n)}, 0},
  };
  for (const auto& c : cases) {
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (SDL_Event e : c.queued) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    EXPECT_EQ(sdl::RunPopupMenu(GameMenu(), 10, 10), c.chosen) << c.what;
  }
}

}  // namespace
}  // namespace plat
