// The vantir program.
#include "platform/backend.h"
#include "shell/entry.h"

// The backend is chosen from the environment before ProgramMain starts the platform.
int main(int argc, char** argv) {
  plat::SelectBackendFromEnvironment();
  return vt::ProgramMain(argc, argv);
}
