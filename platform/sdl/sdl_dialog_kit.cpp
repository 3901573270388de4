/*
 * Implements the drawing and window helpers that dialogs share. Units turns dialog units into
 * pixels. Font opens one FreeType face through FindFaceFile, picks and caches a fallback face for
 * each character it lacks, and measures or alpha-blends glyphs into a 32-bit canvas. WrapText
 * breaks text with Font::Advance, and the box, frame and button helpers paint with SDL_FillRect. A
 * dialog opens its window and canvas, draws into the canvas, shows it with PresentCanvas and frees
 * both with CloseDialogWindow; Font::Open must succeed before any measuring or drawing, since
 * FaceFor returns face_.
 */
#include "platform/sdl/sdl_dialog_kit.h"

#include "platform/text/fonts.h"

namespace plat::sdl {

Box Units(int x, int y, int w, int h) {
  // Rounds to the nearest pixel: 185 units give 277.5 + 0.5, which truncates to 278, and 4 units
  // give 6.
  auto px = [](int u) { return static_cast<int>(u * PIXELS_PER_UNIT + 0.5); };
  return {px(x), px(y), px(w), px(h)};
}

Font::~Font() {
  // Fallback faces and the main face are freed before the library that owns them; a map entry can
  // hold nullptr for a file that failed to open.
  for (const auto& [key, face] : fallbackFaces_)
    if (face != nullptr) FT_Done_Face(face);
  if (face_ != nullptr) FT_Done_Face(face_);
  if (library_ != nullptr) FT_Done_FreeType(library_);
}

bool Font::Open() {
  if (FT_Init_FreeType(&library_) != 0) return false;
  // The names are tried in order, and the first file that FreeType opens becomes face_; its family
  // is kept so FaceFor can ask for fallbacks near it.
  for (const char* name : {"ＭＳ Ｐゴシック", "sans-serif"}) {
    const FontFile found = FindFaceFile(name, false);
    if (!found.file.empty() && FT_New_Face(library_, found.file.c_str(), found.index, &face_) == 0) {
      family_ = found.family;
      break;
    }
    // Clears face_ after a miss so the check below sees no face when every name fails.
    face_ = nullptr;
  }
  if (face_ == nullptr || FT_Set_Pixel_Sizes(face_, 0, FONT_PIXELS) != 0) return false;
  // FreeType size metrics are 26.6 fixed point, so >> 6 keeps whole pixels: an ascender of 704
  // gives 11. The descender is negative, so ascender minus descender is the full height, plus one
  // pixel.
  ascent_ = static_cast<int>(face_->size->metrics.ascender >> 6);
  lineHeight_ = static_cast<int>((face_->size->metrics.ascender - face_->size->metrics.descender) >> 6) + 1;
  return true;
}

FT_Face Font::FaceFor(char32_t c) {
  // Control characters and characters the main face maps go straight to face_ without touching the
  // cache.
  if (c < 0x20 || FT_Get_Char_Index(face_, c) != 0) return face_;
  // The cache holds every answer, including face_ itself, so the fontconfig lookup runs at most
  // once per character.
  auto known = fallbackOf_.find(c);
  if (known != fallbackOf_.end()) return known->second;
  FT_Face face = face_;
  const FontFile found = FindFallbackFaceFile(family_, false, c);
  if (!found.file.empty()) {
    // Open faces are keyed by file and index, so a file that serves many characters opens once; a
    // failed open stays stored as nullptr and is not retried.
    const auto key = std::make_pair(found.file, found.index);
    auto open = fallbackFaces_.find(key);
    if (open == fallbackFaces_.end()) {
      FT_Face opened = nullptr;
      if (FT_New_Face(library_, found.file.c_str(), found.index, &opened) != 0 ||
          FT_Set_Pixel_Sizes(opened, 0, FONT_PIXELS) != 0) {
        if (opened != nullptr) FT_Done_Face(opened);
        opened = nullptr;
      }
      open = fallbackFaces_.emplace(key, opened).first;
    }
    // The fallback is used only if it really maps c; otherwise face_ draws its missing-glyph
    // shape.
    if (open->second != nullptr && FT_Get_Char_Index(open->second, c) != 0) face = open->second;
  }
  fallbackOf_.emplace(c, face);
  return face;
}

int Font::Advance(char32_t c) {
  FT_Face face = FaceFor(c);
  // A glyph that fails to load counts as zero width.
  if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0) return 0;
  return static_cast<int>(face->glyph->advance.x >> 6);
}

int Font::Width(const std::u32string& text) {
  int w = 0;
  for (char32_t c : text) w += Advance(c);
  return w;
}

int Font::Draw(SDL_Surface* target, int x, int baseline, char32_t c, uint32_t color, const Box& clip) {
  FT_Face face = FaceFor(c);
  if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) return 0;
  const FT_GlyphSlot g = face->glyph;
  const FT_Bitmap& bm = g->bitmap;
  const int left = x + g->bitmap_left;
  const int top = baseline - g->bitmap_top;
  auto* pixels = static_cast<uint32_t*>(target->pixels);
  // The pitch is in bytes; dividing by 4 gives 32-bit pixels per row, which matches the ARGB
  // canvas that OpenDialogWindow makes.
  const int pitch = target->pitch / 4;
  for (unsigned row = 0; row < bm.rows; ++row) {
    const int py = top + static_cast<int>(row);
    if (py < clip.y || py >= clip.y + clip.h) continue;
    for (unsigned col = 0; col < bm.width; ++col) {
      const int px = left + static_cast<int>(col);
      if (px < clip.x || px >= clip.x + clip.w) continue;
      // The coverage byte runs from 0 to 255.
      const unsigned a = bm.buffer[row * static_cast<unsigned>(bm.pitch) + col];
      if (a == 0) continue;
      uint32_t& d = pixels[py * pitch + px];
      // The result is opaque, and each colour channel is blended by coverage: black text (s=0)
      // over white (t=255) at a=128 gives (255*127)/255 = 127.
      uint32_t out = 0xFF000000;
      for (int shift = 0; shift < 24; shift += 8) {
        const unsigned s = (color >> shift) & 0xFF;
        const unsigned t = (d >> shift) & 0xFF;
        out |= ((s * a + t * (255 - a)) / 255) << shift;
      }
      d = out;
    }
  }
  // The advance is returned even when the glyph was fully clipped, so callers keep moving along
  // the line.
  return static_cast<int>(g->advance.x >> 6);
}

void Font::DrawLine(SDL_Surface* target, int x, int baseline, const std::u32string& line, uint32_t color,
                    const Box& clip) {
  for (char32_t c : line) x += Draw(target, x, baseline, c, color, clip);
}

std::vector<std::u32string> WrapText(Font& font, const std::u32string& text, int width) {
  std::vector<std::u32string> lines;
  std::u32string line;
  int lineWidth = 0;
  // Index in line of the last blank seen since the line began, npos when there is none.
  size_t lastBlank = std::u32string::npos;
  for (char32_t c : text) {
    if (c == U'\r') continue;
    if (c == U'\n') {
      lines.push_back(line);
      line.clear();
      lineWidth = 0;
      lastBlank = std::u32string::npos;
      continue;
    }
    const int w = font.Advance(c);
    // The !line.empty() test puts a character wider than width on a line of its own rather than
    // pushing an empty line before it.
    if (lineWidth + w > width && !line.empty()) {
      std::u32string rest;
      // At 10 px per character and width 40, "ab cd" overflows at 'd': line "ab c" is cut after
      // its blank to "ab ", and "c" moves on, giving "ab " and "cd". When c itself is a blank, the
      // whole line is kept and the blank starts the next line.
      if (lastBlank != std::u32string::npos && c != U' ') {
        rest = line.substr(lastBlank + 1);
        line.resize(lastBlank + 1);
      }
      lines.push_back(line);
      line = rest;
      // The line now holds the moved tail, so its width is measured again.
      lineWidth = font.Width(line);
      lastBlank = std::u32string::npos;
    }
    if (c == U' ') lastBlank = line.size();
    line.push_back(c);
    lineWidth += w;
  }
  // The last line is always pushed: empty text gives one empty line, and a text ending in a line
  // feed gives a trailing empty line.
  lines.push_back(line);
  return lines;
}

void FillBox(SDL_Surface* canvas, const Box& b, uint32_t color) {
  SDL_Rect r{b.x, b.y, b.w, b.h};
  SDL_FillRect(canvas, &r, color);
}

void FrameBox(SDL_Surface* canvas, const Box& b, uint32_t color, int thickness) {
  for (int t = 0; t < thickness; ++t) {
    // Each pass is inset by one pixel, so a thickness of 2 draws two nested rings.
    const Box o{b.x + t, b.y + t, b.w - 2 * t, b.h - 2 * t};
    FillBox(canvas, {o.x, o.y, o.w, 1}, color);
    FillBox(canvas, {o.x, o.y + o.h - 1, o.w, 1}, color);
    FillBox(canvas, {o.x, o.y, 1, o.h}, color);
    FillBox(canvas, {o.x + o.w - 1, o.y, 1, o.h}, color);
  }
}

void DottedFrameBox(SDL_Surface* canvas, const Box& b, uint32_t color) {
  // Every second pixel is set, along the edges only.
  for (int x = b.x; x < b.x + b.w; x += 2) {
    FillBox(canvas, {x, b.y, 1, 1}, color);
    FillBox(canvas, {x, b.y + b.h - 1, 1, 1}, color);
  }
  for (int y = b.y; y < b.y + b.h; y += 2) {
    FillBox(canvas, {b.x, y, 1, 1}, color);
    FillBox(canvas, {b.x + b.w - 1, y, 1, 1}, color);
  }
}

Button MakeButton(const Box& box, const char* captionUtf8) {
  Button b;
  b.box = box;
  const std::u32string text = DecodeUtf8(captionUtf8);
  for (size_t i = 0; i < text.size(); ++i) {
    // '&' followed by a character marks that character: "&Close" gives caption "Close", mnemonic 0
    // and key 'c'. ASCII capitals become lower case by adding 32, and a final '&' stays in the
    // caption.
    if (text[i] == U'&' && i + 1 < text.size()) {
      b.mnemonic = static_cast<int>(b.caption.size());
      b.key = text[i + 1] >= U'A' && text[i + 1] <= U'Z' ? text[i + 1] + 32 : text[i + 1];
      continue;
    }
    b.caption.push_back(text[i]);
  }
  return b;
}

void DrawButton(SDL_Surface* canvas, Font& font, const Button& b, bool isDefault, bool pressed) {
  if (!b.shown) return;
  FillBox(canvas, b.box, pressed ? PRESSED_COLOR : BUTTON_COLOR);
  FrameBox(canvas, b.box, isDefault ? DEFAULT_BORDER_COLOR : BORDER_COLOR, isDefault ? 2 : 1);
  // The focus dots sit 3 pixels inside the border.
  if (isDefault) DottedFrameBox(canvas, {b.box.x + 3, b.box.y + 3, b.box.w - 6, b.box.h - 6}, TEXT_COLOR);
  const uint32_t color = b.enabled ? TEXT_COLOR : GREY_TEXT_COLOR;
  // The caption is centred across the box, and its line box is centred vertically, with the
  // baseline one ascent below its top.
  int x = b.box.x + (b.box.w - font.Width(b.caption)) / 2;
  const int baseline = b.box.y + (b.box.h - font.LineHeight()) / 2 + font.Ascent();
  for (size_t i = 0; i < b.caption.size(); ++i) {
    const int advance = font.Draw(canvas, x, baseline, b.caption[i], color, b.box);
    // The mnemonic is underlined 2 pixels below the baseline, as wide as that character's advance.
    if (static_cast<int>(i) == b.mnemonic) FillBox(canvas, {x, baseline + 2, advance, 1}, color);
    x += advance;
  }
}

bool OpenDialogWindow(const std::string& titleUtf8, int w, int h, Uint32 extraFlags, SDL_Window** window,
                      SDL_Surface** canvas) {
  *window = SDL_CreateWindow(titleUtf8.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                             SDL_WINDOW_SHOWN | SDL_WINDOW_ALWAYS_ON_TOP | extraFlags);
  if (*window == nullptr) return false;
  *canvas = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  // Destroying the window on a canvas failure means a false return leaves nothing open.
  if (*canvas == nullptr) {
    SDL_DestroyWindow(*window);
    *window = nullptr;
    return false;
  }
  return true;
}

bool WaitDialogEvent(SDL_Event* e) {
  constexpr int PUMP_MS = 100;
  // Returns false only once the events subsystem is no longer initialised; each 100 ms timeout
  // just goes round the loop again.
  while (SDL_WasInit(SDL_INIT_EVENTS) != 0)
    if (SDL_WaitEventTimeout(e, PUMP_MS) != 0) return true;
  return false;
}

void PassOnQuit() {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

void PresentCanvas(SDL_Window* window, SDL_Surface* canvas) {
  // When the window has no surface, nothing is shown.
  if (SDL_Surface* surface = SDL_GetWindowSurface(window)) {
    SDL_BlitSurface(canvas, nullptr, surface, nullptr);
    SDL_UpdateWindowSurface(window);
  }
}

void CloseDialogWindow(SDL_Window* window, SDL_Surface* canvas) {
  SDL_FreeSurface(canvas);
  SDL_DestroyWindow(window);
}

}  // namespace plat::sdl
