/*
 * Maps each FontSetUp to a fontconfig file, the font folders that set-up needs and the package
 * that fills each folder. ScopedFontSetUp checks each needed folder; for every one that is not a
 * directory it fails the current test and clears installed_. It then points the platform at the
 * set-up's file even when folders were missing, and its destructor passes an empty file name.
 */
#include "tests/support/font_set_ups.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/text/fonts.h"

namespace vt::test {
namespace {

struct SetUpFiles {
  const char* file;
  const char* fonts[2];     // folders the set-up needs
  const char* packages[2];  // the Debian packages that fill them
};

SetUpFiles FilesOf(FontSetUp setUp) {
  switch (setUp) {
    case FontSetUp::OTHER_JAPANESE:
      return {VANTIR_TEST_FONTS_OTHER_JAPANESE,
              {"/usr/share/fonts/truetype/vlgothic", "/usr/share/fonts/truetype/dejavu"},
              {"fonts-vlgothic", "fonts-dejavu-core"}};
    case FontSetUp::LATIN_ONLY:
      return {VANTIR_TEST_FONTS_LATIN_ONLY, {"/usr/share/fonts/truetype/dejavu", nullptr}, {"fonts-dejavu-core"}};
    case FontSetUp::NONE:
      break;
  }
  return {VANTIR_TEST_FONTS_NONE, {nullptr, nullptr}, {nullptr, nullptr}};
}

}  // namespace

std::string FontSetUpFile(FontSetUp setUp) { return FilesOf(setUp).file; }

ScopedFontSetUp::ScopedFontSetUp(FontSetUp setUp) {
  const SetUpFiles files = FilesOf(setUp);
  // The loop stops at the first null folder, so NONE checks nothing and LATIN_ONLY checks one
  // folder.
  for (int k = 0; k < 2 && files.fonts[k] != nullptr; ++k) {
    if (!std::filesystem::is_directory(files.fonts[k])) {
      ADD_FAILURE() << files.fonts[k] << " is missing: install " << files.packages[k] << " (scripts/deps.sh)";
      installed_ = false;
    }
  }
  plat::UseFontConfigFile(files.file);
}

ScopedFontSetUp::~ScopedFontSetUp() { plat::UseFontConfigFile(""); }

}  // namespace vt::test
