#include "platform/sdl/sdl_message_dialog.h"

#include <algorithm>
#include <vector>

#include "platform/desktop/dialogs.h"
#include "platform/sdl/sdl_api.h"
#include "platform/sdl/sdl_dialog_kit.h"
#include "platform/sdl/sdl_support.h"

namespace plat::sdl {

MessageBoxButtons ButtonsOf(uint32_t flags) {
  MessageBoxButtons b;
  auto add = [&b](int id, const char* label) {
    b.ids[b.count] = id;
    b.labels[b.count] = label;
    ++b.count;
  };
  switch (flags & 0xF) {
    case MB_OKCANCEL:
      add(IDOK, "OK");
      add(IDCANCEL, "キャンセル");
      b.escapeId = IDCANCEL;
      break;
    case MB_YESNO:
      add(IDYES, "はい");
      add(IDNO, "いいえ");
      break;
    case MB_YESNOCANCEL:
      add(IDYES, "はい");
      add(IDNO, "いいえ");
      add(IDCANCEL, "キャンセル");
      b.escapeId = IDCANCEL;
      break;
    default:
      add(IDOK, "OK");
      b.escapeId = IDOK;
      break;
  }
  const uint32_t button = flags & 0xF00;
  const int wanted = button == MB_DEFBUTTON3 ? 2 : button == MB_DEFBUTTON2 ? 1 : 0;
  // A default past the last button falls back to the first.
  b.defaultIndex = wanted < b.count ? wanted : 0;
  return b;
}

namespace {

constexpr int MARGIN = 12;
constexpr int ICON_SIZE = 24;
constexpr int ICON_GAP = 10;
constexpr int MAX_TEXT_WIDTH = 420;
constexpr int MIN_WIDTH = 180;
constexpr int BUTTON_GAP = 8;
constexpr int STRIP_MARGIN = 11;
const Box BUTTON_SIZE = Units(0, 0, 50, 14);
constexpr uint32_t TEXT_AREA_COLOR = 0xFFFFFFFF;

// The icon of the flags: a disc and a sign.
struct Icon {
  uint32_t disc;
  uint32_t sign;
  char32_t glyph;
};

bool IconOf(uint32_t flags, Icon* icon) {
  switch (flags & 0xF0) {
    case MB_ICONHAND:
      *icon = {0xFFD0342C, 0xFFFFFFFF, U'×'};
      return true;
    case MB_ICONQUESTION:
      *icon = {0xFF1E6FD9, 0xFFFFFFFF, U'?'};
      return true;
    case MB_ICONEXCLAMATION:
      *icon = {0xFFFFC83D, 0xFF000000, U'!'};
      return true;
    case MB_ICONINFORMATION:
      *icon = {0xFF1E6FD9, 0xFFFFFFFF, U'i'};
      return true;
    default:
      return false;
  }
}

class MessageDialogWindow {
 public:
  MessageDialogWindow(Font& font, const std::string& text, uint32_t flags)
      : font_(font), buttons_(ButtonsOf(flags)), hasIcon_(IconOf(flags, &icon_)) {
    for (int i = 0; i < buttons_.count; ++i) buttonBoxes_.push_back(MakeButton(BUTTON_SIZE, buttons_.labels[i]));
    focus_ = buttons_.defaultIndex;
    lines_ = WrapText(font_, DecodeUtf8(text), MAX_TEXT_WIDTH);
    Layout();
  }

  bool Run(const std::string& caption, int* answer) {
    if (!OpenDialogWindow(caption, width_, height_, SDL_WINDOW_SKIP_TASKBAR, &window_, &canvas_)) return false;
    const Uint32 id = SDL_GetWindowID(window_);
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);
    Present();
    bool quitSeen = false;
    int chosen = -1;
    while (chosen < 0) {
      SDL_Event e;
      if (!WaitDialogEvent(&e)) break;
      // Modal: pointer and window events of other windows are dropped.
      // Keys are the box's whichever of our windows has the keyboard focus:
      // a window manager may leave it on the owner when the box opens, and
      // an X server without one may give it to no window.
      switch (e.type) {
        case SDL_QUIT:
          // The program is asked to end (SIGTERM): the box closes with the
          // answer that consents to nothing, and the quit goes on to the
          // program's loop.
          quitSeen = true;
          chosen = buttons_.escapeId != 0 ? buttons_.escapeId : IDNO;
          break;
        case SDL_WINDOWEVENT:
          if (e.window.windowID != id) break;
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) chosen = CloseAnswer();
          break;
        case SDL_MOUSEBUTTONDOWN:
          if (e.button.windowID == id && e.button.button == SDL_BUTTON_LEFT) {
            pressed_ = ButtonAt(e.button.x, e.button.y);
            if (pressed_ >= 0) focus_ = pressed_;
          }
          break;
        case SDL_MOUSEBUTTONUP:
          if (e.button.windowID == id && e.button.button == SDL_BUTTON_LEFT) {
            if (pressed_ >= 0 && pressed_ == ButtonAt(e.button.x, e.button.y)) chosen = buttons_.ids[pressed_];
            pressed_ = -1;
          }
          break;
        case SDL_KEYDOWN:
          if (AnswersOnRelease(e.key.keysym.sym))
            answerKey_.Down(e.key);
          else
            MoveFocus(e.key.keysym);
          break;
        case SDL_KEYUP:
          if (answerKey_.Up(e.key)) chosen = e.key.keysym.sym == SDLK_ESCAPE ? CloseAnswer() : buttons_.ids[focus_];
          break;
        default:
          break;
      }
      if (chosen < 0) Present();
    }
    CloseDialogWindow(window_, canvas_);
    if (quitSeen) PassOnQuit();
    if (chosen < 0) return false;
    *answer = chosen;
    return true;
  }

  // The box as it first shows, on a canvas of its own that the caller
  // frees; null when none could be made.
  SDL_Surface* DrawAlone() {
    canvas_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
    if (canvas_ != nullptr) Draw();
    SDL_Surface* drawn = canvas_;
    canvas_ = nullptr;
    return drawn;
  }

 private:
  // Sizes the window to the text and the buttons, within the usable part of
  // the display; lines that do not fit are not shown.
  void Layout() {
    const int lineHeight = font_.LineHeight();
    int textWidth = 1;
    for (const auto& line : lines_) textWidth = std::max(textWidth, font_.Width(line));
    textX_ = MARGIN + (hasIcon_ ? ICON_SIZE + ICON_GAP : 0);
    const int n = buttons_.count;
    const int buttonsWidth = n * BUTTON_SIZE.w + (n - 1) * BUTTON_GAP;
    width_ = std::max({textX_ + textWidth + MARGIN, buttonsWidth + 2 * MARGIN, MIN_WIDTH});
    const int stripHeight = BUTTON_SIZE.h + 2 * STRIP_MARGIN;
    SDL_Rect usable{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int maxLines = std::max(1, (usable.h - 64 - stripHeight - 2 * MARGIN) / lineHeight);
    if (static_cast<int>(lines_.size()) > maxLines) lines_.resize(static_cast<size_t>(maxLines));
    const int textHeight = static_cast<int>(lines_.size()) * lineHeight;
    const int contentHeight = std::max(textHeight, hasIcon_ ? ICON_SIZE : 0);
    textY_ = MARGIN + (contentHeight - textHeight) / 2;
    stripY_ = contentHeight + 2 * MARGIN;
    height_ = stripY_ + stripHeight;
    int x = width_ - MARGIN - buttonsWidth;
    for (Button& b : buttonBoxes_) {
      b.box.x = x;
      b.box.y = stripY_ + STRIP_MARGIN;
      x += BUTTON_SIZE.w + BUTTON_GAP;
    }
  }

  // What the close box and Escape answer; -1 when the box cannot be closed
  // that way (Yes/No).
  int CloseAnswer() const { return buttons_.escapeId != 0 ? buttons_.escapeId : -1; }

  int ButtonAt(int x, int y) const {
    for (int i = 0; i < buttons_.count; ++i)
      if (buttonBoxes_[static_cast<size_t>(i)].box.Contains(x, y)) return i;
    return -1;
  }

  // Enter and Space press the focused button, Escape closes the box.
  static bool AnswersOnRelease(SDL_Keycode key) {
    return key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_SPACE || key == SDLK_ESCAPE;
  }

  // Tab and the arrows move the focus between the buttons.
  void MoveFocus(const SDL_Keysym& key) {
    const int n = buttons_.count;
    switch (key.sym) {
      case SDLK_TAB:
        focus_ = (key.mod & KMOD_SHIFT) != 0 ? (focus_ + n - 1) % n : (focus_ + 1) % n;
        break;
      case SDLK_LEFT:
        focus_ = std::max(0, focus_ - 1);
        break;
      case SDLK_RIGHT:
        focus_ = std::min(n - 1, focus_ + 1);
        break;
      default:
        break;
    }
  }

  void DrawIcon() {
    const int r = ICON_SIZE / 2;
    const int cx = MARGIN + r;
    const int cy = MARGIN + r;
    auto* pixels = static_cast<uint32_t*>(canvas_->pixels);
    const int pitch = canvas_->pitch / 4;
    for (int y = -r; y < r; ++y)
      for (int x = -r; x < r; ++x) {
        // Sample at the pixel's centre so that the disc is symmetric.
        const int dx = 2 * x + 1;
        const int dy = 2 * y + 1;
        if (dx * dx + dy * dy <= 4 * r * r) pixels[(cy + y) * pitch + cx + x] = icon_.disc;
      }
    const Box clip{cx - r, cy - r, ICON_SIZE, ICON_SIZE};
    const int w = font_.Advance(icon_.glyph);
    const int baseline = cy - font_.LineHeight() / 2 + font_.Ascent();
    font_.Draw(canvas_, cx - w / 2, baseline, icon_.glyph, icon_.sign, clip);
  }

  void Present() {
    Draw();
    PresentCanvas(window_, canvas_);
  }

  void Draw() {
    FillBox(canvas_, {0, 0, width_, stripY_}, TEXT_AREA_COLOR);
    FillBox(canvas_, {0, stripY_, width_, height_ - stripY_}, FACE_COLOR);
    if (hasIcon_) DrawIcon();
    const Box area{textX_, textY_, width_ - textX_ - MARGIN, stripY_ - textY_};
    const int lineHeight = font_.LineHeight();
    for (size_t k = 0; k < lines_.size(); ++k)
      font_.DrawLine(canvas_, textX_, textY_ + static_cast<int>(k) * lineHeight + font_.Ascent(), lines_[k], TEXT_COLOR,
                     area);
    for (int i = 0; i < buttons_.count; ++i)
      DrawButton(canvas_, font_, buttonBoxes_[static_cast<size_t>(i)], i == focus_,
                 i == pressed_ || (i == focus_ && answerKey_.Held() != 0 && answerKey_.Held() != SDLK_ESCAPE));
  }

  Font& font_;
  MessageBoxButtons buttons_;
  std::vector<Button> buttonBoxes_;
  Icon icon_{};
  bool hasIcon_;
  int focus_ = 0;
  int pressed_ = -1;
  AnswerKey answerKey_;
  std::vector<std::u32string> lines_;
  int textX_ = MARGIN;
  int textY_ = MARGIN;
  int stripY_ = 0;
  int width_ = 0;
  int height_ = 0;
  SDL_Window* window_ = nullptr;
  SDL_Surface* canvas_ = nullptr;
};

}  // namespace

bool RunMessageDialog(const std::string& captionUtf8, const std::string& textUtf8, uint32_t flags, int* answer) {
  if (!DialogsVisible()) return false;
  Font font;
  if (!font.Open()) return false;
  MessageDialogWindow dialog(font, textUtf8, flags);
  return dialog.Run(captionUtf8, answer);
}

SDL_Surface* DrawMessageDialog(const std::string& textUtf8, uint32_t flags) {
  Font font;
  if (!font.Open()) return nullptr;
  MessageDialogWindow dialog(font, textUtf8, flags);
  return dialog.DrawAlone();
}

}  // namespace plat::sdl
