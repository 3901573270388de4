// The vantir program.
#include "platform/core/backend.h"
#include "shell/entry.h"

int main(int argc, char** argv) {
  plat::StartPlatform();
  return vt::ProgramMain(argc, argv);
}
