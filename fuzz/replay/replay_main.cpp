// Replays the inputs kept in one folder through a fuzz target's entry point,
// in name order, without libFuzzer: the regression test of the crash inputs
// the fuzzers found (fuzz/crashes/<target>/<what>.bin). Linked with one
// target's source; a crash, an abort or a sanitizer report fails the test. A
// missing or empty folder replays nothing and passes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  std::vector<fs::path> inputs;
  std::error_code error;
  if (fs::is_directory(argv[1], error)) {
    for (const fs::directory_entry& entry : fs::directory_iterator(argv[1]))
      if (entry.is_regular_file()) inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());

  // Only the program's name: the target writes no seeds.
  int initArgc = 1;
  char* initArgv[] = {argv[0], nullptr};
  char** initArgvPointer = initArgv;
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&initArgc, &initArgvPointer);

  for (const fs::path& path : inputs) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A block of exactly the input's size, so that a read past it is caught.
    const std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), data.get());
    std::printf("replaying %s\n", path.filename().c_str());
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(data.get(), bytes.size());
  }
  std::printf("replayed %zu inputs from %s\n", inputs.size(), argv[1]);
  return 0;
}
