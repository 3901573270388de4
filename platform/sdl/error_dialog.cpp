// The real error dialog: a window of ours with the message in a read-only,
// scrolling text box, the edit button (absent, disabled or enabled) and the
// close button. Modal: it returns when the close button is pressed (or the
// program is asked to end); an edit press runs the action and leaves the
// dialog open. Where no dialog can be
// shown (no display, no face) it answers as the headless back end does.
#include "platform/desktop/error_dialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/desktop/error_dialog_backend.h"
#include "platform/sdl/sdl_api.h"
#include "platform/sdl/sdl_dialog_kit.h"
#include "platform/sdl/sdl_support.h"

namespace plat::sdl {
namespace {

// The dialog's layout in dialog units (198 x 185: a read-only text box and
// two buttons below it).
constexpr int SCROLL_BAR_WIDTH = 16;
constexpr int TEXT_MARGIN = 3;

const Box WINDOW = Units(0, 0, 198, 185);
const Box TEXT_BOX = Units(4, 4, 189, 151);
const Box EDIT_BUTTON = Units(90, 162, 50, 16);
const Box CLOSE_BUTTON = Units(144, 162, 50, 16);

constexpr uint32_t TRACK_COLOR = 0xFFE8E8E8;
constexpr uint32_t THUMB_COLOR = 0xFFC1C1C1;

class ErrorDialogWindow {
 public:
  ErrorDialogWindow(Font& font, const std::string& text, EditButton edit)
      : font_(font),
        edit_(MakeButton(EDIT_BUTTON, ERROR_DIALOG_EDIT_CAPTION)),
        close_(MakeButton(CLOSE_BUTTON, ERROR_DIALOG_CLOSE_CAPTION)) {
    edit_.shown = edit != EditButton::ABSENT;
    edit_.enabled = edit == EditButton::ENABLED;
    focus_ = edit_.enabled ? &edit_ : &close_;
    lines_ = WrapText(font_, DecodeUtf8(text), TextArea().w);
  }

  // Runs the dialog until the close button; the edit button runs onEdit and
  // the dialog stays. False when the window could not be made.
  bool Run(const std::string& title, const std::function<void()>& onEdit) {
    if (!OpenDialogWindow(title, WINDOW.w, WINDOW.h, 0, &window_, &canvas_)) return false;
    const Uint32 id = SDL_GetWindowID(window_);
    Present();
    bool done = false;
    bool quitSeen = false;
    while (!done) {
      SDL_Event e;
      if (!WaitDialogEvent(&e)) break;
      // The dialog is modal: events of other windows are dropped.
      Button* activated = nullptr;
      switch (e.type) {
        case SDL_QUIT:
          // The program is asked to end (SIGTERM): as the close button.
          quitSeen = true;
          activated = &close_;
          break;
        case SDL_WINDOWEVENT:
          if (e.window.windowID == id && e.window.event == SDL_WINDOWEVENT_EXPOSED) Present();
          break;  // the dialog has no close item: closing the window does nothing
        case SDL_MOUSEBUTTONDOWN:
          if (e.button.windowID == id && e.button.button == SDL_BUTTON_LEFT) MouseDown(e.button.x, e.button.y);
          break;
        case SDL_MOUSEBUTTONUP:
          if (e.button.windowID == id && e.button.button == SDL_BUTTON_LEFT)
            activated = MouseUp(e.button.x, e.button.y);
          break;
        case SDL_MOUSEMOTION:
          if (e.motion.windowID == id && dragging_) DragThumb(e.motion.y);
          break;
        case SDL_MOUSEWHEEL:
          if (e.wheel.windowID == id) ScrollBy(-3 * e.wheel.y);
          break;
        case SDL_KEYDOWN:
          // Keys are the dialog's whichever of our windows has the keyboard
          // focus (a window manager may leave it on the game's window).
          if (PressesFocus(e.key.keysym.sym))
            answerKey_.Down(e.key);
          else
            activated = Key(e.key.keysym);
          break;
        case SDL_KEYUP:
          if (answerKey_.Up(e.key)) activated = focus_;
          break;
        default:
          break;
      }
      if (activated == &edit_) {
        if (onEdit) onEdit();
      } else if (activated == &close_) {
        done = true;
      }
      if (!done) Present();
    }
    CloseDialogWindow(window_, canvas_);
    if (quitSeen) PassOnQuit();
    return true;
  }

 private:
  Box TextArea() const {
    return {TEXT_BOX.x + 1 + TEXT_MARGIN, TEXT_BOX.y + 1 + TEXT_MARGIN,
            TEXT_BOX.w - 2 - 2 * TEXT_MARGIN - SCROLL_BAR_WIDTH, TEXT_BOX.h - 2 - 2 * TEXT_MARGIN};
  }
  Box ScrollBar() const {
    return {TEXT_BOX.x + TEXT_BOX.w - 1 - SCROLL_BAR_WIDTH, TEXT_BOX.y + 1, SCROLL_BAR_WIDTH, TEXT_BOX.h - 2};
  }
  int VisibleLines() const { return std::max(1, TextArea().h / font_.LineHeight()); }
  int MaxTop() const { return std::max(0, static_cast<int>(lines_.size()) - VisibleLines()); }
  void ScrollBy(int lines) { top_ = std::clamp(top_ + lines, 0, MaxTop()); }

  Box Thumb() const {
    const Box bar = ScrollBar();
    const int total = std::max(static_cast<int>(lines_.size()), 1);
    const int h = std::max(12, bar.h * std::min(VisibleLines(), total) / total);
    const int maxTop = MaxTop();
    const int y = maxTop == 0 ? bar.y : bar.y + (bar.h - h) * top_ / maxTop;
    return {bar.x + 2, y, bar.w - 4, h};
  }

  void DragThumb(int mouseY) {
    const Box bar = ScrollBar();
    const Box thumb = Thumb();
    const int range = bar.h - thumb.h;
    if (range <= 0) return;
    const int y = std::clamp(mouseY - dragOffset_ - bar.y, 0, range);
    top_ = (y * MaxTop() + range / 2) / range;
  }

  Button* ButtonAt(int x, int y) {
    for (Button* b : {&edit_, &close_})
      if (b->shown && b->enabled && b->box.Contains(x, y)) return b;
    return nullptr;
  }

  void MouseDown(int x, int y) {
    if (Button* b = ButtonAt(x, y)) {
      pressed_ = b;
      focus_ = b;
      return;
    }
    const Box bar = ScrollBar();
    if (!bar.Contains(x, y)) return;
    const Box thumb = Thumb();
    if (thumb.Contains(x, y) || (y >= thumb.y && y < thumb.y + thumb.h)) {
      dragging_ = true;
      dragOffset_ = y - thumb.y;
    } else {
      ScrollBy(y < thumb.y ? -VisibleLines() : VisibleLines());
    }
  }

  Button* MouseUp(int x, int y) {
    dragging_ = false;
    Button* b = pressed_;
    pressed_ = nullptr;
    return b != nullptr && b == ButtonAt(x, y) ? b : nullptr;
  }

  // Enter and Space press the focused button, on their release (in Run).
  static bool PressesFocus(SDL_Keycode key) { return key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_SPACE; }

  // The other keys: focus, scrolling, copying, mnemonics.
  Button* Key(const SDL_Keysym& key) {
    switch (key.sym) {
      case SDLK_TAB:
        if (edit_.shown && edit_.enabled) focus_ = focus_ == &edit_ ? &close_ : &edit_;
        return nullptr;
      case SDLK_LEFT:
      case SDLK_RIGHT:
        if (edit_.shown && edit_.enabled) focus_ = key.sym == SDLK_LEFT ? &edit_ : &close_;
        return nullptr;
      case SDLK_UP:
        ScrollBy(-1);
        return nullptr;
      case SDLK_DOWN:
        ScrollBy(1);
        return nullptr;
      case SDLK_PAGEUP:
        ScrollBy(-VisibleLines());
        return nullptr;
      case SDLK_PAGEDOWN:
        ScrollBy(VisibleLines());
        return nullptr;
      case SDLK_HOME:
        top_ = 0;
        return nullptr;
      case SDLK_END:
        top_ = MaxTop();
        return nullptr;
      default:
        break;
    }
    if ((key.mod & KMOD_CTRL) != 0 && (key.sym == SDLK_c || key.sym == SDLK_a)) {
      // The text control is read-only but its text can be copied.
      std::string all;
      for (const auto& line : lines_) {
        all += EncodeUtf8(line);
        all += '\n';
      }
      SDL_SetClipboardText(all.c_str());
      return nullptr;
    }
    for (Button* b : {&edit_, &close_})
      if (b->shown && b->enabled && static_cast<char32_t>(key.sym) == b->key) return b;
    return nullptr;
  }

  void Fill(const Box& b, uint32_t color) { FillBox(canvas_, b, color); }
  void Frame(const Box& b, uint32_t color) { FrameBox(canvas_, b, color); }

  void DrawButton(const Button& b) {
    sdl::DrawButton(canvas_, font_, b, &b == focus_ && b.enabled,
                    &b == pressed_ || (&b == focus_ && answerKey_.Held() != 0));
  }

  void Present() {
    Fill(WINDOW, FACE_COLOR);
    Fill(TEXT_BOX, 0xFFFFFFFF);
    Frame(TEXT_BOX, BORDER_COLOR);
    const Box area = TextArea();
    const int lineHeight = font_.LineHeight();
    for (int k = 0; k < VisibleLines() + 1 && top_ + k < static_cast<int>(lines_.size()); ++k) {
      int x = area.x;
      const int baseline = area.y + k * lineHeight + font_.Ascent();
      for (char32_t c : lines_[static_cast<size_t>(top_ + k)])
        x += font_.Draw(canvas_, x, baseline, c, TEXT_COLOR, area);
    }
    Fill(ScrollBar(), TRACK_COLOR);
    if (MaxTop() > 0) Fill(Thumb(), THUMB_COLOR);
    DrawButton(edit_);
    DrawButton(close_);
    PresentCanvas(window_, canvas_);
  }

  Font& font_;
  Button edit_;
  Button close_;
  Button* focus_ = nullptr;
  Button* pressed_ = nullptr;
  sdl::AnswerKey answerKey_;
  std::vector<std::u32string> lines_;
  int top_ = 0;
  bool dragging_ = false;
  int dragOffset_ = 0;
  SDL_Window* window_ = nullptr;
  SDL_Surface* canvas_ = nullptr;
};

// False when no dialog could be shown.
bool RunDrawnDialog(const std::string& titleUtf8, const std::string& textUtf8, EditButton edit,
                    const std::function<void()>& onEdit) {
  if (!DialogsVisible()) return false;
  Font font;
  if (!font.Open()) return false;
  ErrorDialogWindow dialog(font, textUtf8, edit);
  return dialog.Run(titleUtf8, onEdit);
}
}  // namespace
}  // namespace plat::sdl

namespace plat {
namespace {
void ShowErrorDialog(WindowHandle owner, const std::string& titleUtf8, const std::string& textUtf8, EditButton edit,
                     const std::function<void()>& onEdit) {
  if (sdl::RunDrawnDialog(titleUtf8, detail::WithoutCarriageReturns(textUtf8), edit, onEdit)) return;
  detail::HEADLESS_ERROR_DIALOG.run(owner, titleUtf8, textUtf8, edit, onEdit);
}
}  // namespace

const detail::ErrorDialogBackend detail::SDL_ERROR_DIALOG = {
    .run = ShowErrorDialog,
};

}  // namespace plat
