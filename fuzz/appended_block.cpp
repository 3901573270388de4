// Reads the bytes as a program file that carries its game: the first four
// bytes (little-endian) are its recorded size, the appended block is looked
// for there, and in screensaver mode its preview bitmap is read and
// decoded. Seeds from our stamping tool: a block with a preview, one
// without, and a preview whose length runs past the end.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "common/program_paths.h"
#include "fuzz/fuzz_support.h"
#include "platform/core/recorded_size.h"
#include "shell/appended_data.h"
#include "tools/bmp_writer.h"
#include "tools/program_stamp.h"

namespace {

const std::string& ProgramFilePath() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("vantir-fuzz-" + std::to_string(getpid()) + ".bin")).string();
  return path;
}

std::vector<uint8_t> Seed(const std::vector<uint8_t>& preview) {
  std::vector<uint8_t> program(64, 0x90);
  vt::WriteLe32(program.data(), 64);
  const std::vector<uint8_t> block = vt::tools::BuildAppendedBlock({'V', 'P', 'F', 0}, preview);
  program.insert(program.end(), block.begin(), block.end());
  return program;
}

std::vector<uint8_t> Preview(int32_t width, int32_t height, bool topDown) {
  vt::tools::BmpDescription bmp;
  bmp.width = width;
  bmp.height = height;
  bmp.topDown = topDown;
  bmp.pixels.assign(static_cast<size_t>(width * height * 4), 0x7F);
  return vt::tools::WriteBmp(bmp);
}

void WriteSeeds(const std::string& folder) {
  fuzz::WriteSeed(folder, "embedded", Seed({}));
  fuzz::WriteSeed(folder, "preview-padded", Seed(Preview(5, 3, false)));
  fuzz::WriteSeed(folder, "preview-top-down", Seed(Preview(4, 2, true)));
  std::vector<uint8_t> past = Seed(Preview(2, 2, false));
  vt::WriteLe32(past.data() + 64 + 8, 100000);
  fuzz::WriteSeed(folder, "preview-past-end", past);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::WriteSeedsIntoEmptyCorpora(*argc, *argv, WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(ProgramFilePath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  fuzz::ResetBetweenRuns();
  vt::g_programFile = ProgramFilePath();
  plat::ScriptRecordedProgramSize(size >= 4 ? vt::ReadLe32(data) : 4);
  if (vt::DetectAppendedData() >= 0 && vt::g_screensaverMode) {
    std::vector<uint8_t> image;
    if (vt::ReadPreviewBitmap(&image) == 0) {
      vt::PreviewPicture picture;
      vt::DecodePreviewBitmap(image.data(), image.size(), &picture);
    }
  }
  vt::PreviewPicture picture;
  vt::DecodePreviewBitmap(data, size, &picture);
  return 0;
}
