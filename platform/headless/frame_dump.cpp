// The headless frame dump: every presented frame as a line of frames.txt
// and a PNG file in the folder VANTIR_FRAME_DUMP names, so whole games can
// be checked by the hashes of their frames and their pictures looked at.
#include <png.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/desktop/surface_backend.h"
#include "platform/files/files.h"
#include "platform/system/process.h"

namespace plat {
namespace {

std::mutex g_dumpMutex;
uint64_t g_framesDumped = 0;  // the number of the last dumped frame

// Makes the folder and the folders above it.
bool MakeFolders(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i != path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// The picture as an 8-bit RGB PNG file; false when it could not be written.
bool WriteRgbPng(const std::string& path, const uint8_t* bgra, int32_t width, int32_t height) {
  std::FILE* f = OpenHostStream(path, "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // Rows are built before the long jump can happen, so nothing with a
  // destructor lives across it.
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * 3 * static_cast<size_t>(height));
  for (size_t i = 0, n = static_cast<size_t>(width) * static_cast<size_t>(height); i < n; ++i) {
    rgb[3 * i] = bgra[4 * i + 2];
    rgb[3 * i + 1] = bgra[4 * i + 1];
    rgb[3 * i + 2] = bgra[4 * i];
  }
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) rows[static_cast<size_t>(y)] = &rgb[static_cast<size_t>(y) * width * 3];
  volatile bool ok = false;
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0 && ok;
}

}  // namespace

void detail::DumpHeadlessFrame(const uint8_t* bgra, int32_t width, int32_t height) {
  const char* folder = std::getenv("VANTIR_FRAME_DUMP");
  if (folder == nullptr || *folder == '\0') return;
  std::lock_guard<std::mutex> lock(g_dumpMutex);
  const std::string dir = PathFromStartFolder(folder);
  if (!MakeFolders(dir)) return;
  const uint64_t number = ++g_framesDumped;
  const size_t bytes = static_cast<size_t>(width) * 4 * static_cast<size_t>(height);
  uLong crc = crc32(0L, Z_NULL, 0);
  for (size_t done = 0; done < bytes;) {
    const size_t step = std::min<size_t>(bytes - done, 1u << 30);
    crc = crc32(crc, bgra + done, static_cast<uInt>(step));
    done += step;
  }
  // The first frame of a run starts the list again.
  std::FILE* list = OpenHostStream(dir + "/frames.txt", number == 1 ? "w" : "a");
  if (list != nullptr) {
    std::fprintf(list, "%06" PRIu64 " %" PRIu32 " %" PRId32 " %" PRId32 " %08lx\n", number, TimeGetTime(), width,
                 height, static_cast<unsigned long>(crc));
    std::fclose(list);
  }
  const char* png = std::getenv("VANTIR_FRAME_DUMP_PNG");
  if (png != nullptr && std::strcmp(png, "0") == 0) return;
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%06" PRIu64 ".png", number);
  WriteRgbPng(dir + name, bgra, width, height);
}

bool detail::FrameDumpWanted() {
  const char* folder = std::getenv("VANTIR_FRAME_DUMP");
  return folder != nullptr && *folder != '\0';
}

void detail::ResetFrameDump() {
  std::lock_guard<std::mutex> lock(g_dumpMutex);
  g_framesDumped = 0;
}

}  // namespace plat
