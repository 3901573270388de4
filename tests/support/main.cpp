// Test entry: every test program runs on the headless platform, with the
// tests' fontconfig set-up (only the IPA fonts) unless one is given.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/backend.h"

int main(int argc, char** argv) {
  plat::SelectBackend(plat::Backend::HEADLESS);
  setenv("FONTCONFIG_FILE", VANTIR_TEST_FONTS, 0);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
