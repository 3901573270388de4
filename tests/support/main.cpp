// Test entry: every test program runs on the headless platform, with the
// tests' fontconfig set-up (only the IPA fonts) unless one is given, and
// with Mesa's software rasteriser as the GPU, so pixels read back from the
// GPU pass are the same on every machine.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/backend.h"

int main(int argc, char** argv) {
  plat::SelectBackend(plat::Backend::HEADLESS);
  setenv("FONTCONFIG_FILE", VANTIR_TEST_FONTS, 0);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  setenv("LP_NUM_THREADS", "2", 0);  // the rasteriser's threads: the machine is shared
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
