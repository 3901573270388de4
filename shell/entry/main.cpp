// The vantir program.
#include <cstdio>
#include <cstring>

#include "platform/backend.h"

int main(int argc, char** argv) {
  plat::SelectBackendFromEnvironment();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("vantir %s\n", VANTIR_VERSION);
      return 0;
    }
  }
  std::printf("vantir %s\n", VANTIR_VERSION);
  return 0;
}
