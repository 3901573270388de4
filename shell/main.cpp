// The vantir program.
#include "shell/entry.h"

int main(int argc, char** argv) { return vt::ProgramMain(argc, argv); }
