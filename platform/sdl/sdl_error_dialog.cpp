/*
 * Shows a modal error message in its own SDL window: a scrolling, read-only text box above an edit
 * button and a close button. RunErrorDialog checks video, opens Font, and builds
 * ErrorDialogWindow, which decodes and wraps the text in its constructor, so the font must already
 * be open. Run makes the window and canvas, then loops on SDL_WaitEvent, handing events to
 * MouseDown, MouseUp, DragThumb and Key. It acts on the button they return and repaints everything
 * through Present after each event. Scrolling shares top_, the first line shown, which ScrollBy,
 * DragThumb and Key keep within 0 to MaxTop.
 */
#include "platform/sdl/sdl_error_dialog.h"

#include <SDL.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <string>
#include <vector>

#include "platform/sdl/sdl_support.h"

namespace plat::sdl {
namespace {

// The dialog's layout in dialog units (198 x 185: a read-only text box and
// two buttons below it), drawn at 1.5 pixels per unit, which is what a
// 9-point face at 96 dots per inch gives.
constexpr double PIXELS_PER_UNIT = 1.5;
constexpr int FONT_PIXELS = 12;
// Given in pixels, not dialog units.
constexpr int SCROLL_BAR_WIDTH = 16;
constexpr int TEXT_MARGIN = 3;

struct Box {
  int x, y, w, h;
  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

Box Units(int x, int y, int w, int h) {
  auto px = [](int u) { return static_cast<int>(u * PIXELS_PER_UNIT + 0.5); };
  return {px(x), px(y), px(w), px(h)};
}

// 198 x 185 units give a window of 297 x 278 pixels.
const Box WINDOW = Units(0, 0, 198, 185);
// In pixels this is x 6, y 6, width 284 (283.5 rounded) and height 227 (226.5 rounded).
const Box TEXT_BOX = Units(4, 4, 189, 151);
const Box EDIT_BUTTON = Units(90, 162, 50, 16);
const Box CLOSE_BUTTON = Units(144, 162, 50, 16);

constexpr uint32_t FACE_COLOR = 0xFFF0F0F0;
constexpr uint32_t TEXT_COLOR = 0xFF000000;
constexpr uint32_t GREY_TEXT_COLOR = 0xFFA0A0A0;
constexpr uint32_t BORDER_COLOR = 0xFF7A7A7A;
constexpr uint32_t BUTTON_COLOR = 0xFFE1E1E1;
constexpr uint32_t PRESSED_COLOR = 0xFFCCE4F7;
constexpr uint32_t DEFAULT_BORDER_COLOR = 0xFF0078D7;
constexpr uint32_t TRACK_COLOR = 0xFFE8E8E8;
constexpr uint32_t THUMB_COLOR = 0xFFC1C1C1;

// The code points of a UTF-8 text (a broken sequence gives U+FFFD).
std::u32string Decode(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The count of continuation bytes comes from the lead byte's high bits: 110xxxxx needs 1,
    // 1110xxxx needs 2 and 11110xxx needs 3. A stray continuation byte or a larger lead gives -1.
    const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for 1, 2 or 3 extra bytes.
    char32_t c = extra == 0 ? b : (b & (0x3F >> extra));
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      // A truncated or broken sequence gives one U+FFFD and moves on by a single byte, so the
      // bytes after it are decoded afresh.
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(c);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

// One face found through fontconfig, drawn with FreeType's anti-aliased
// rendering.
class Font {
 public:
  ~Font() {
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }

  bool Open() {
    if (FT_Init_FreeType(&library_) != 0) return false;
    // The dialog's face first, then any face that covers Japanese.
    for (const char* pattern : {"IPAPGothic", ":lang=ja", "sans-serif"}) {
      const std::string file = Match(pattern);
      if (!file.empty() && FT_New_Face(library_, file.c_str(), 0, &face_) == 0) break;
      // Clears face_ after a miss so the check below sees no face when every pattern fails.
      face_ = nullptr;
    }
    if (face_ == nullptr || FT_Set_Pixel_Sizes(face_, 0, FONT_PIXELS) != 0) return false;
    ascent_ = static_cast<int>(face_->size->metrics.ascender >> 6);
    lineHeight_ = static_cast<int>((face_->size->metrics.ascender - face_->size->metrics.descender) >> 6) + 1;
    return true;
  }

  int LineHeight() const { return lineHeight_; }
  int Ascent() const { return ascent_; }

  // Uses only the one face, with no fallback; a glyph that fails to load counts as zero width.
  int Advance(char32_t c) {
    if (FT_Load_Char(face_, c, FT_LOAD_DEFAULT) != 0) return 0;
    return static_cast<int>(face_->glyph->advance.x >> 6);
  }

  int Width(const std::u32string& text) {
    int w = 0;
    for (char32_t c : text) w += Advance(c);
    return w;
  }

  // Draws one character with its origin at (x, baseline), inside clip;
  // returns its advance.
  int Draw(SDL_Surface* target, int x, int baseline, char32_t c, uint32_t color, const Box& clip) {
    if (FT_Load_Char(face_, c, FT_LOAD_RENDER) != 0) return 0;
    const FT_GlyphSlot g = face_->glyph;
    const FT_Bitmap& bm = g->bitmap;
    const int left = x + g->bitmap_left;
    const int top = baseline - g->bitmap_top;
    auto* pixels = static_cast<uint32_t*>(target->pixels);
    const int pitch = target->pitch / 4;
    for (unsigned row = 0; row < bm.rows; ++row) {
      const int py = top + static_cast<int>(row);
      if (py < clip.y || py >= clip.y + clip.h) continue;
      for (unsigned col = 0; col < bm.width; ++col) {
        const int px = left + static_cast<int>(col);
        if (px < clip.x || px >= clip.x + clip.w) continue;
        const unsigned a = bm.buffer[row * static_cast<unsigned>(bm.pitch) + col];
        if (a == 0) continue;
        uint32_t& d = pixels[py * pitch + px];
        uint32_t out = 0xFF000000;
        for (int shift = 0; shift < 24; shift += 8) {
          const unsigned s = (color >> shift) & 0xFF;
          const unsigned t = (d >> shift) & 0xFF;
          // Blends each colour channel by glyph coverage and leaves the result opaque.
          out |= ((s * a + t * (255 - a)) / 255) << shift;
        }
        d = out;
      }
    }
    return static_cast<int>(g->advance.x >> 6);
  }

 private:
  static std::string Match(const char* name) {
    std::string file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
    if (pattern == nullptr) return file;
    // Fontconfig's substitutions run before matching, and FcFontMatch returns its best match, so a
    // name that is not installed can still yield some file.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
      FcChar8* path = nullptr;
      // Only the file is read; Open always asks FreeType for face index 0 within it.
      if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr)
        file = reinterpret_cast<const char*>(path);
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
  }

  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  int ascent_ = 0;
  int lineHeight_ = 0;
};

struct Button {
  Box box;
  std::u32string caption;  // without the '&'
  int mnemonic = -1;       // index of the underlined character
  char32_t key = 0;        // its letter, lower case
  bool shown = true;
  bool enabled = true;
};

Button MakeButton(const Box& box, const char* captionUtf8) {
  Button b;
  b.box = box;
  const std::u32string text = Decode(captionUtf8);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U'&' && i + 1 < text.size()) {
      b.mnemonic = static_cast<int>(b.caption.size());
      b.key = text[i + 1] >= U'A' && text[i + 1] <= U'Z' ? text[i + 1] + 32 : text[i + 1];
      continue;
    }
    b.caption.push_back(text[i]);
  }
  return b;
}

class ErrorDialogWindow {
 public:
  ErrorDialogWindow(Font& font, const std::string& text, EditButton edit)
      : font_(font),
        edit_(MakeButton(EDIT_BUTTON, ERROR_DIALOG_EDIT_CAPTION)),
        close_(MakeButton(CLOSE_BUTTON, ERROR_DIALOG_CLOSE_CAPTION)) {
    // Absent hides the edit button, Enabled enables it, and any other value shows it greyed. Focus
    // starts on edit only when it is enabled.
    edit_.shown = edit != EditButton::Absent;
    edit_.enabled = edit == EditButton::Enabled;
    focus_ = edit_.enabled ? &edit_ : &close_;
    // Wrapping measures with font_, so the font must be open by now.
    Wrap(Decode(text));
  }

  // Runs the dialog until the close button; the edit button runs onEdit and
  // the dialog stays. False when the window could not be made.
  bool Run(const std::string& title, const std::function<void()>& onEdit) {
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WINDOW.w, WINDOW.h,
                               SDL_WINDOW_SHOWN | SDL_WINDOW_ALWAYS_ON_TOP);
    if (window_ == nullptr) return false;
    canvas_ = SDL_CreateRGBSurfaceWithFormat(0, WINDOW.w, WINDOW.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (canvas_ == nullptr) {
      SDL_DestroyWindow(window_);
      return false;
    }
    // The window's id picks this dialog's events out of the shared queue.
    const Uint32 id = SDL_GetWindowID(window_);
    Present();
    bool done = false;
    while (!done) {
      SDL_Event e;
      // A failed wait ends the loop; the window is still freed and Run returns true.
      if (SDL_WaitEvent(&e) == 0) break;
      // The dialog is modal: events of other windows are dropped.
      Button* activated = nullptr;
      switch (e.type) {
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
          // Each wheel notch moves three lines, and a positive (upward) y scrolls toward the top:
          // y = 1 moves top_ back by 3.
          if (e.wheel.windowID == id) ScrollBy(-3 * e.wheel.y);
          break;
        case SDL_KEYDOWN:
          if (e.key.windowID == id) activated = Key(e.key.keysym);
          break;
        default:
          break;
      }
      if (activated == &edit_) {
        if (onEdit) onEdit();
      } else if (activated == &close_) {
        done = true;
      }
      // Repaints after every event, including ones that changed nothing.
      if (!done) Present();
    }
    SDL_FreeSurface(canvas_);
    SDL_DestroyWindow(window_);
    return true;
  }

 private:
  Box TextArea() const {
    // The text area sits inside the 1-pixel border and the margin, with room left for the scroll
    // bar: 284 - 2 - 6 - 16 = 260 wide and 227 - 2 - 6 = 219 high.
    return {TEXT_BOX.x + 1 + TEXT_MARGIN, TEXT_BOX.y + 1 + TEXT_MARGIN,
            TEXT_BOX.w - 2 - 2 * TEXT_MARGIN - SCROLL_BAR_WIDTH, TEXT_BOX.h - 2 - 2 * TEXT_MARGIN};
  }
  Box ScrollBar() const {
    return {TEXT_BOX.x + TEXT_BOX.w - 1 - SCROLL_BAR_WIDTH, TEXT_BOX.y + 1, SCROLL_BAR_WIDTH, TEXT_BOX.h - 2};
  }
  // At least 1 keeps paging and thumb sizing from working with zero; at a line height of 15, 219 /
  // 15 gives 14.
  int VisibleLines() const { return std::max(1, TextArea().h / font_.LineHeight()); }
  // With 20 lines and 14 visible, top_ can run from 0 to 6.
  int MaxTop() const { return std::max(0, static_cast<int>(lines_.size()) - VisibleLines()); }
  void ScrollBy(int lines) { top_ = std::clamp(top_ + lines, 0, MaxTop()); }

  // Lines at the text area's width: line feeds end a line; a line too wide
  // breaks after its last blank that fits, else before the first character
  // that does not.
  void Wrap(const std::u32string& text) {
    const int width = TextArea().w;
    std::u32string line;
    int lineWidth = 0;
    size_t lastBlank = std::u32string::npos;
    for (char32_t c : text) {
      if (c == U'\r') continue;
      if (c == U'\n') {
        lines_.push_back(line);
        line.clear();
        lineWidth = 0;
        lastBlank = std::u32string::npos;
        continue;
      }
      const int w = font_.Advance(c);
      if (lineWidth + w > width && !line.empty()) {
        std::u32string rest;
        if (lastBlank != std::u32string::npos && c != U' ') {
          rest = line.substr(lastBlank + 1);
          line.resize(lastBlank + 1);
        }
        lines_.push_back(line);
        line = rest;
        lineWidth = font_.Width(line);
        lastBlank = std::u32string::npos;
      }
      if (c == U' ') lastBlank = line.size();
      line.push_back(c);
      lineWidth += w;
    }
    lines_.push_back(line);
  }

  Box Thumb() const {
    const Box bar = ScrollBar();
    const int total = std::max(static_cast<int>(lines_.size()), 1);
    // The thumb's height is in proportion to the visible share of the lines, never under 12 px: 14
    // of 20 lines on a 225 px bar gives 157.
    const int h = std::max(12, bar.h * std::min(VisibleLines(), total) / total);
    const int maxTop = MaxTop();
    // The thumb moves linearly with top_: with top_ 3 of 6, it sits (225 - 157) * 3 / 6 = 34 px
    // down the bar.
    const int y = maxTop == 0 ? bar.y : bar.y + (bar.h - h) * top_ / maxTop;
    return {bar.x + 2, y, bar.w - 4, h};
  }

  void DragThumb(int mouseY) {
    const Box bar = ScrollBar();
    const Box thumb = Thumb();
    const int range = bar.h - thumb.h;
    if (range <= 0) return;
    // dragOffset_ keeps the point where the thumb was grabbed under the mouse; the offset is
    // clamped to the bar's travel.
    const int y = std::clamp(mouseY - dragOffset_ - bar.y, 0, range);
    // Rounds to the nearest line: with a range of 68, MaxTop 6 and y 34, (204 + 34) / 68 gives 3.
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
    // A press anywhere in the thumb's vertical span within the bar starts a drag; a press above or
    // below it pages by one screen.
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
    // A button fires only if the release lands on the same button that was pressed, so releasing
    // elsewhere cancels it. Any left release ends a thumb drag.
    return b != nullptr && b == ButtonAt(x, y) ? b : nullptr;
  }

  Button* Key(const SDL_Keysym& key) {
    switch (key.sym) {
      case SDLK_RETURN:
      case SDLK_KP_ENTER:
      case SDLK_SPACE:
        // Enter and Space fire the focused button on the key press.
        return focus_;
      case SDLK_TAB:
        // Focus moves only while edit is usable; otherwise it stays on close.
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
    // Ctrl+C and Ctrl+A both copy all of the text. It comes from the wrapped lines, so a line feed
    // is written at each wrap point as well.
    if ((key.mod & KMOD_CTRL) != 0 && (key.sym == SDLK_c || key.sym == SDLK_a)) {
      // The text control is read-only but its text can be copied.
      std::string all;
      for (const auto& line : lines_) {
        for (char32_t c : line) AppendUtf8(&all, c);
        all += '\n';
      }
      SDL_SetClipboardText(all.c_str());
      return nullptr;
    }
    for (Button* b : {&edit_, &close_})
      if (b->shown && b->enabled && static_cast<char32_t>(key.sym) == b->key) return b;
    return nullptr;
  }

  static void AppendUtf8(std::string* out, char32_t c) {
    // Encodes by code point range into one to four UTF-8 bytes.
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (c >> 6)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (c >> 12)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (c >> 18)));
      out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }

  void Fill(const Box& b, uint32_t color) {
    SDL_Rect r{b.x, b.y, b.w, b.h};
    SDL_FillRect(canvas_, &r, color);
  }
  void Frame(const Box& b, uint32_t color, int thickness = 1) {
    for (int t = 0; t < thickness; ++t) {
      const Box o{b.x + t, b.y + t, b.w - 2 * t, b.h - 2 * t};
      Fill({o.x, o.y, o.w, 1}, color);
      Fill({o.x, o.y + o.h - 1, o.w, 1}, color);
      Fill({o.x, o.y, 1, o.h}, color);
      Fill({o.x + o.w - 1, o.y, 1, o.h}, color);
    }
  }
  void DottedFrame(const Box& b, uint32_t color) {
    for (int x = b.x; x < b.x + b.w; x += 2) {
      Fill({x, b.y, 1, 1}, color);
      Fill({x, b.y + b.h - 1, 1, 1}, color);
    }
    for (int y = b.y; y < b.y + b.h; y += 2) {
      Fill({b.x, y, 1, 1}, color);
      Fill({b.x + b.w - 1, y, 1, 1}, color);
    }
  }

  void DrawButton(const Button& b) {
    if (!b.shown) return;
    // Only an enabled button that has focus gets the thick border and the dots.
    const bool isDefault = &b == focus_ && b.enabled;
    Fill(b.box, &b == pressed_ ? PRESSED_COLOR : BUTTON_COLOR);
    Frame(b.box, isDefault ? DEFAULT_BORDER_COLOR : BORDER_COLOR, isDefault ? 2 : 1);
    if (isDefault) DottedFrame({b.box.x + 3, b.box.y + 3, b.box.w - 6, b.box.h - 6}, TEXT_COLOR);
    const uint32_t color = b.enabled ? TEXT_COLOR : GREY_TEXT_COLOR;
    int x = b.box.x + (b.box.w - font_.Width(b.caption)) / 2;
    const int baseline = b.box.y + (b.box.h - font_.LineHeight()) / 2 + font_.Ascent();
    for (size_t i = 0; i < b.caption.size(); ++i) {
      const int advance = font_.Draw(canvas_, x, baseline, b.caption[i], color, b.box);
      if (static_cast<int>(i) == b.mnemonic) Fill({x, baseline + 2, advance, 1}, color);
      x += advance;
    }
  }

  void Present() {
    Fill(WINDOW, FACE_COLOR);
    Fill(TEXT_BOX, 0xFFFFFFFF);
    Frame(TEXT_BOX, BORDER_COLOR);
    const Box area = TextArea();
    const int lineHeight = font_.LineHeight();
    // One line more than fits is drawn, so a partly visible bottom line shows, clipped to the
    // area.
    for (int k = 0; k < VisibleLines() + 1 && top_ + k < static_cast<int>(lines_.size()); ++k) {
      int x = area.x;
      const int baseline = area.y + k * lineHeight + font_.Ascent();
      for (char32_t c : lines_[static_cast<size_t>(top_ + k)])
        x += font_.Draw(canvas_, x, baseline, c, TEXT_COLOR, area);
    }
    Fill(ScrollBar(), TRACK_COLOR);
    // The thumb appears only when there is something to scroll.
    if (MaxTop() > 0) Fill(Thumb(), THUMB_COLOR);
    DrawButton(edit_);
    DrawButton(close_);
    if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
      SDL_BlitSurface(canvas_, nullptr, surface, nullptr);
      SDL_UpdateWindowSurface(window_);
    }
  }

  Font& font_;
  Button edit_;
  Button close_;
  Button* focus_ = nullptr;
  Button* pressed_ = nullptr;
  std::vector<std::u32string> lines_;
  int top_ = 0;
  bool dragging_ = false;
  int dragOffset_ = 0;
  SDL_Window* window_ = nullptr;
  SDL_Surface* canvas_ = nullptr;
};

}  // namespace

bool RunErrorDialog(const std::string& titleUtf8, const std::string& textUtf8, EditButton edit,
                    const std::function<void()>& onEdit) {
  // Returns false, showing nothing, when video is not ready or no face opens.
  if (!VideoReady()) return false;
  Font font;
  if (!font.Open()) return false;
  ErrorDialogWindow dialog(font, textUtf8, edit);
  // font is declared first, so it outlives the dialog that holds a reference to it.
  return dialog.Run(titleUtf8, onEdit);
}

}  // namespace plat::sdl
