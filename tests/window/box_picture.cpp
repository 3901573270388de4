// Draws the real back end's message box as the dialog kit draws it, without
// a window, into a PNG file, for the window tests to compare with what a
// window shows:
//
//   box_picture OUT.png FLAGS TEXT
//
// FLAGS is the box's flags as a number (buttons, icon, default button), TEXT
// its text in UTF-8. The faces are those of FONTCONFIG_FILE. Ends with 1
// when the box could not be drawn or written.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sdl/sdl_message_dialog.h"
#include "tools/image_writer.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: box_picture OUT.png FLAGS TEXT\n");
    return 1;
  }
  const auto flags = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 0));
  SDL_Surface* box = plat::sdl::DrawMessageDialog(argv[3], flags);
  if (box == nullptr) {
    std::fprintf(stderr, "box_picture: the box could not be drawn (no face?)\n");
    return 1;
  }
  // ARGB8888 rows in memory are B, G, R, A bytes.
  std::vector<uint8_t> bgra(static_cast<size_t>(box->w) * static_cast<size_t>(box->h) * 4);
  for (int y = 0; y < box->h; ++y)
    std::memcpy(&bgra[static_cast<size_t>(y) * static_cast<size_t>(box->w) * 4],
                static_cast<const uint8_t*>(box->pixels) + static_cast<ptrdiff_t>(y) * box->pitch,
                static_cast<size_t>(box->w) * 4);
  const std::vector<uint8_t> png = vt::tools::WritePngFromBgra(box->w, box->h, bgra, false);
  SDL_FreeSurface(box);
  std::FILE* f = std::fopen(argv[1], "wb");
  const bool written = f != nullptr && std::fwrite(png.data(), 1, png.size(), f) == png.size();
  if (f != nullptr && std::fclose(f) != 0) return 1;
  return written ? 0 : 1;
}
