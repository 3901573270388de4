// The real back end's cursor position on a virtual X server (run by
// own_server.sh): it follows the pointer however it moves there (XTest motion as
// a device makes, a warp by another program, a warp of ours), at once on
// the main thread, and on another thread once the main thread has pumped
// its messages (at once after a warp of ours). SDL's own global state
// stays where the last device motion left it after a warp.
#include <gtest/gtest.h>

#include <thread>
#include <utility>

#include "platform/core/backend.h"
#include "platform/desktop/cursor.h"
#include "platform/desktop/messages.h"
#include "platform/input/input.h"

// Last: Xlib's macros (None, Status, ...) would break the other headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

enum class Move { XTEST, FOREIGN_WARP, OUR_WARP };

class PointerTest : public testing::Test {
 protected:
  void SetUp() override {
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr) << "no X server: run by tests/window/own_server.sh";
    plat::SelectBackend(plat::Backend::REAL);
    ASSERT_FALSE(plat::IsHeadless()) << "built without the real back end";
    plat::MarkMainThread();
  }
  void TearDown() override {
    plat::SelectBackend(plat::Backend::HEADLESS);
    if (display_ != nullptr) XCloseDisplay(display_);
  }

  // Moves the pointer; the X server has done it when this returns.
  void MoveTo(Move how, int32_t x, int32_t y) {
    switch (how) {
      case Move::XTEST:
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        break;
      case Move::FOREIGN_WARP:
        XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, x, y);
        break;
      case Move::OUR_WARP:
        plat::MoveCursor(x, y);
        break;
    }
    XSync(display_, False);
  }

  static std::pair<int32_t, int32_t> OnMainThread() {
    int32_t x = -1;
    int32_t y = -1;
    plat::GetCursorPos(&x, &y);
    return {x, y};
  }

  static std::pair<int32_t, int32_t> OnOtherThread() {
    std::pair<int32_t, int32_t> seen{-1, -1};
    std::thread reader([&] { plat::GetCursorPos(&seen.first, &seen.second); });
    reader.join();
    return seen;
  }

  Display* display_ = nullptr;
};

TEST_F(PointerTest, TheCursorFollowsEveryWayThePointerMoves) {
  const struct {
    const char* what;
    Move how;
    int32_t x, y;
  } cases[] = {
      {"XTest motion", Move::XTEST, 100, 200},
      {"another program's warp", Move::FOREIGN_WARP, 700, 30},
      {"a warp of ours", Move::OUR_WARP, 512, 384},
      {"another program's warp after ours", Move::FOREIGN_WARP, 301, 6},
      {"XTest motion after a warp", Move::XTEST, 20, 700},
      {"a warp of ours after XTest", Move::OUR_WARP, 900, 100},
  };
  OnMainThread();  // SDL's video is up before the first move
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::pair<int32_t, int32_t> place{c.x, c.y};
    MoveTo(c.how, c.x, c.y);
    // Our own warp is known everywhere at once; any other move from the
    // main thread's next pump.
    if (c.how == Move::OUR_WARP) {
      EXPECT_EQ(OnOtherThread(), place);
    }
    plat::PeekMessage(nullptr, false);
    EXPECT_EQ(OnOtherThread(), place);
    EXPECT_EQ(OnMainThread(), place);
  }
}

}  // namespace
