// Pieces shared by the dialog windows of the real back end: boxes laid out
// in dialog units, one face found through fontconfig and drawn with
// FreeType, filled and framed boxes, push buttons with a mnemonic, and the
// window with the canvas it shows.
#pragma once
#include <ft2build.h>

#include "platform/sdl/sdl_api.h"
#include FT_FREETYPE_H

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/text/utf8.h"

namespace plat::sdl {

// Dialog units are drawn at 1.5 pixels per unit, which is what a 9-point
// face at 96 dots per inch gives.
inline constexpr double PIXELS_PER_UNIT = 1.5;
inline constexpr int FONT_PIXELS = 12;

struct Box {
  int x, y, w, h;
  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// A box given in dialog units, in pixels.
Box Units(int x, int y, int w, int h);

inline constexpr uint32_t FACE_COLOR = 0xFFF0F0F0;
inline constexpr uint32_t TEXT_COLOR = 0xFF000000;
inline constexpr uint32_t GREY_TEXT_COLOR = 0xFFA0A0A0;
inline constexpr uint32_t BORDER_COLOR = 0xFF7A7A7A;
inline constexpr uint32_t BUTTON_COLOR = 0xFFE1E1E1;
inline constexpr uint32_t PRESSED_COLOR = 0xFFCCE4F7;
inline constexpr uint32_t DEFAULT_BORDER_COLOR = 0xFF0078D7;
// The menu item under the mouse, or the bar's item whose menu is open.
inline constexpr uint32_t MENU_HIGHLIGHT_COLOR = 0xFF91C9F7;

// The dialogs' face found through fontconfig (platform/text/fonts.h), drawn with
// FreeType's anti-aliased rendering; a character it lacks comes from the
// face fontconfig falls back to for it.
class Font {
 public:
  Font() = default;
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  ~Font();
  // The face that "ＭＳ Ｐゴシック" leads to (any face that covers Japanese
  // where no IPA face is installed), else any face; false when none could
  // be opened.
  bool Open();
  int LineHeight() const { return lineHeight_; }
  int Ascent() const { return ascent_; }
  int Advance(char32_t c);
  int Width(const std::u32string& text);
  // Draws one character with its origin at (x, baseline), inside clip;
  // returns its advance.
  int Draw(SDL_Surface* target, int x, int baseline, char32_t c, uint32_t color, const Box& clip);
  // Draws a line from its left end at (x, baseline), inside clip.
  void DrawLine(SDL_Surface* target, int x, int baseline, const std::u32string& line, uint32_t color, const Box& clip);

 private:
  // The face that draws c: the dialog's face, else its fallback for c.
  FT_Face FaceFor(char32_t c);

  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  std::string family_;
  std::map<std::pair<std::string, int>, FT_Face> fallbackFaces_;  // by file and index
  std::unordered_map<char32_t, FT_Face> fallbackOf_;
  int ascent_ = 0;
  int lineHeight_ = 0;
};

// The lines of a text at a width in pixels: line feeds end a line (carriage
// returns are dropped); a line too wide breaks after its last blank that
// fits, else before the first character that does not.
std::vector<std::u32string> WrapText(Font& font, const std::u32string& text, int width);

void FillBox(SDL_Surface* canvas, const Box& b, uint32_t color);
void FrameBox(SDL_Surface* canvas, const Box& b, uint32_t color, int thickness = 1);
void DottedFrameBox(SDL_Surface* canvas, const Box& b, uint32_t color);

struct Button {
  Box box;
  std::u32string caption;  // without the '&'
  int mnemonic = -1;       // index of the underlined character
  char32_t key = 0;        // its letter, lower case
  bool shown = true;
  bool enabled = true;
};

// A button whose caption marks its mnemonic with '&'.
Button MakeButton(const Box& box, const char* captionUtf8);
// Draws a button: the focused one (isDefault) with the thick border and the
// focus dots, a pressed one in the pressed colour.
void DrawButton(SDL_Surface* canvas, Font& font, const Button& b, bool isDefault, bool pressed);

// The key that answers a dialog (Enter, Space, Escape) answers on its
// release, after the dialog saw it go down: the whole keystroke stays with
// the dialog. Answered on the press, the release would reach a window that
// is gone, SDL would keep the key down, and the game's window would read it
// held (a wait for a key would end at once). A key already held when the
// dialog opened (its repeats) answers nothing.
class AnswerKey {
 public:
  void Down(const SDL_KeyboardEvent& e) {
    if (e.repeat == 0) armed_ = e.keysym.sym;
  }
  // True when this release ends the keystroke whose press the dialog saw.
  bool Up(const SDL_KeyboardEvent& e) {
    const bool ends = armed_ != 0 && e.keysym.sym == armed_;
    if (ends) armed_ = 0;
    return ends;
  }
  // The key that will answer on its release, else 0.
  SDL_Keycode Held() const { return armed_; }

 private:
  SDL_Keycode armed_ = 0;
};

// A dialog window of w x h pixels, centred and always on top (with any
// further SDL window flags), and an ARGB canvas of its size to draw into;
// false, with nothing left open, when either could not be made.
bool OpenDialogWindow(const std::string& titleUtf8, int w, int h, Uint32 extraFlags, SDL_Window** window,
                      SDL_Surface** canvas);
// Waits for the next event of a dialog's own loop; false when events cannot
// be had. SDL turns SIGTERM and SIGINT into SDL_QUIT only as it pumps
// events, which a wait for the X server's events alone does not do: the
// wait wakes up now and then to pump. A dialog that reads SDL_QUIT closes
// and puts it back for the program's loop, which then ends the program.
bool WaitDialogEvent(SDL_Event* e);
// Puts SDL_QUIT back on the queue for the program's own loop.
void PassOnQuit();

// Shows the canvas in the window.
void PresentCanvas(SDL_Window* window, SDL_Surface* canvas);
void CloseDialogWindow(SDL_Window* window, SDL_Surface* canvas);

}  // namespace plat::sdl
