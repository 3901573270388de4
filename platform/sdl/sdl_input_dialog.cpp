#include "platform/sdl/sdl_input_dialog.h"

#include <algorithm>
#include <vector>

#include "platform/desktop/dialogs.h"
#include "platform/sdl/sdl_api.h"
#include "platform/sdl/sdl_dialog_kit.h"
#include "platform/sdl/sdl_support.h"
#include "platform/text/cp932.h"

namespace plat::sdl {
namespace {

// The dialog's layout in dialog units: 155 x 84, the label over the edit
// field, OK below them.
const Box WINDOW = Units(0, 0, 155, 84);
const Box LABEL = Units(7, 6, 141, 26);
const Box EDIT = Units(7, 36, 141, 14);
const Box OK_BUTTON = Units(52, 60, 50, 16);
constexpr int EDIT_MARGIN = 3;

class InputDialogWindow {
 public:
  InputDialogWindow(Font& font, const std::string& label, std::string_view initialCp932, int32_t limitBytes)
      : font_(font), ok_(MakeButton(OK_BUTTON, "OK")), limit_(limitBytes) {
    text_ = DecodeUtf8(Cp932ToUtf8(initialCp932));
    cursor_ = text_.size();
    WrapLabel(DecodeUtf8(label));
  }

  bool Run(const std::string& caption, std::string* outCp932) {
    if (!OpenDialogWindow(caption, WINDOW.w, WINDOW.h, 0, &window_, &canvas_)) return false;
    const Uint32 id = SDL_GetWindowID(window_);
    SDL_Rect inputArea{EDIT.x, EDIT.y, EDIT.w, EDIT.h};
    SDL_SetTextInputRect(&inputArea);
    SDL_StartTextInput();
    Present();
    bool done = false;
    bool quitSeen = false;
    while (!done) {
      SDL_Event e;
      if (!WaitDialogEvent(&e)) break;
      // Modal: events of other windows are dropped; the close box does
      // nothing.
      switch (e.type) {
        case SDL_QUIT:
          // The program is asked to end (SIGTERM): the text stands as typed.
          quitSeen = done = true;
          break;
        case SDL_WINDOWEVENT:
          if (e.window.windowID == id && e.window.event == SDL_WINDOWEVENT_EXPOSED) Present();
          break;
        case SDL_TEXTINPUT:
          // Keys and text are the box's whichever of our windows has the
          // keyboard focus (a window manager may leave it on the owner).
          Insert(DecodeUtf8(e.text.text));
          break;
        case SDL_KEYDOWN:
          if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)
            answerKey_.Down(e.key);
          else
            Key(e.key.keysym);
          break;
        case SDL_KEYUP:
          done = answerKey_.Up(e.key);
          break;
        case SDL_MOUSEBUTTONDOWN:
          if (e.button.windowID == id && e.button.button == SDL_BUTTON_LEFT) {
            if (ok_.box.Contains(e.button.x, e.button.y)) pressed_ = true;
            if (EDIT.Contains(e.button.x, e.button.y)) PlaceCursor(e.button.x);
          }
          break;
        case SDL_MOUSEBUTTONUP:
          if (e.button.windowID == id && e.button.button == SDL_BUTTON_LEFT) {
            done = pressed_ && ok_.box.Contains(e.button.x, e.button.y);
            pressed_ = false;
          }
          break;
        default:
          break;
      }
      if (!done) Present();
    }
    SDL_StopTextInput();
    CloseDialogWindow(window_, canvas_);
    if (quitSeen) PassOnQuit();
    *outCp932 = std::string(CutCp932(Utf8ToCp932(EncodeUtf8(text_)), INPUT_BOX_TEXT_SIZE - 1));
    return true;
  }

 private:
  // The CP932 size of the text with `more` inserted at the cursor.
  size_t Cp932SizeWith(const std::u32string& more) const {
    std::u32string candidate = text_;
    candidate.insert(cursor_, more);
    return Utf8ToCp932(EncodeUtf8(candidate)).size();
  }

  // Inserts typed or pasted characters one by one while they fit the limit
  // (and the text buffer); line breaks and control characters are dropped.
  void Insert(const std::u32string& typed) {
    const size_t limit =
        limit_ > 0 ? std::min<size_t>(static_cast<size_t>(limit_), INPUT_BOX_TEXT_SIZE - 1) : INPUT_BOX_TEXT_SIZE - 1;
    for (char32_t c : typed) {
      if (c < 0x20 || c == 0x7F) continue;
      if (Cp932SizeWith(std::u32string(1, c)) > limit) break;
      text_.insert(cursor_, 1, c);
      ++cursor_;
    }
  }

  // The editing keys (Enter answers on its release, in Run).
  void Key(const SDL_Keysym& key) {
    switch (key.sym) {
      case SDLK_BACKSPACE:
        if (cursor_ > 0) text_.erase(--cursor_, 1);
        break;
      case SDLK_DELETE:
        if (cursor_ < text_.size()) text_.erase(cursor_, 1);
        break;
      case SDLK_LEFT:
        if (cursor_ > 0) --cursor_;
        break;
      case SDLK_RIGHT:
        if (cursor_ < text_.size()) ++cursor_;
        break;
      case SDLK_HOME:
        cursor_ = 0;
        break;
      case SDLK_END:
        cursor_ = text_.size();
        break;
      case SDLK_v:
        if ((key.mod & KMOD_CTRL) != 0) {
          if (char* clip = SDL_GetClipboardText()) {
            Insert(DecodeUtf8(clip));
            SDL_free(clip);
          }
        }
        break;
      default:
        break;
    }
  }

  Box TextArea() const { return {EDIT.x + EDIT_MARGIN, EDIT.y + 1, EDIT.w - 2 * EDIT_MARGIN, EDIT.h - 2}; }

  int WidthTo(size_t n) { return font_.Width(text_.substr(0, n)); }

  void PlaceCursor(int mouseX) {
    const int x = mouseX - TextArea().x + scroll_;
    cursor_ = 0;
    while (cursor_ < text_.size() && WidthTo(cursor_ + 1) - font_.Advance(text_[cursor_]) / 2 <= x) ++cursor_;
  }

  // Lines of the label at its width: line feeds end a line, a line too wide
  // breaks before the first character that does not fit.
  void WrapLabel(const std::u32string& text) {
    std::u32string line;
    int width = 0;
    for (char32_t c : text) {
      if (c == U'\r') continue;
      if (c == U'\n') {
        lines_.push_back(line);
        line.clear();
        width = 0;
        continue;
      }
      const int w = font_.Advance(c);
      if (width + w > LABEL.w && !line.empty()) {
        lines_.push_back(line);
        line.clear();
        width = 0;
      }
      line.push_back(c);
      width += w;
    }
    lines_.push_back(line);
  }

  void Present() {
    FillBox(canvas_, WINDOW, FACE_COLOR);
    const int lineHeight = font_.LineHeight();
    const int visible = std::max(1, LABEL.h / lineHeight);
    const int shown = std::min(visible, static_cast<int>(lines_.size()));
    int y = LABEL.y + (LABEL.h - shown * lineHeight) / 2;
    for (int k = 0; k < shown; ++k, y += lineHeight) {
      const std::u32string& line = lines_[static_cast<size_t>(k)];
      int x = LABEL.x + (LABEL.w - font_.Width(line)) / 2;
      for (char32_t c : line) x += font_.Draw(canvas_, x, y + font_.Ascent(), c, TEXT_COLOR, LABEL);
    }
    FillBox(canvas_, EDIT, 0xFFFFFFFF);
    FrameBox(canvas_, EDIT, BORDER_COLOR);
    // Scroll sideways so that the cursor stays inside the field.
    const Box area = TextArea();
    const int cursorX = WidthTo(cursor_);
    if (cursorX - scroll_ > area.w - 1) scroll_ = cursorX - area.w + 1;
    if (cursorX < scroll_) scroll_ = cursorX;
    const int baseline = area.y + (area.h - lineHeight) / 2 + font_.Ascent();
    int x = area.x - scroll_;
    for (char32_t c : text_) x += font_.Draw(canvas_, x, baseline, c, TEXT_COLOR, area);
    FillBox(canvas_, {area.x + cursorX - scroll_, area.y + 1, 1, area.h - 2}, TEXT_COLOR);
    DrawButton(canvas_, font_, ok_, true, pressed_ || answerKey_.Held() != 0);
    PresentCanvas(window_, canvas_);
  }

  Font& font_;
  Button ok_;
  int32_t limit_;
  std::u32string text_;
  size_t cursor_ = 0;
  int scroll_ = 0;
  bool pressed_ = false;
  AnswerKey answerKey_;
  std::vector<std::u32string> lines_;
  SDL_Window* window_ = nullptr;
  SDL_Surface* canvas_ = nullptr;
};

}  // namespace

bool RunInputDialog(const std::string& captionUtf8, const std::string& labelUtf8, std::string_view initialCp932,
                    int32_t limitBytes, std::string* outCp932) {
  if (!DialogsVisible()) return false;
  Font font;
  if (!font.Open()) return false;
  InputDialogWindow dialog(font, labelUtf8, initialCp932, limitBytes);
  return dialog.Run(captionUtf8, outCp932);
}

}  // namespace plat::sdl
