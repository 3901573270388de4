// Test entry: every test program runs on the headless platform.
#include <gtest/gtest.h>

#include "platform/backend.h"

int main(int argc, char** argv) {
  plat::SelectBackend(plat::Backend::HEADLESS);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
