// The fontconfig set-ups the font tests switch to, beside the tests' own
// (tests/support/fonts-*.conf.in): another Japanese font with a Latin one,
// Latin fonts only, no font at all.
#pragma once
#include <string>

namespace vt::test {

enum class FontSetUp { OTHER_JAPANESE, LATIN_ONLY, NONE };

// The set-up's fontconfig file.
std::string FontSetUpFile(FontSetUp setUp);

// Uses a set-up while alive (plat::UseFontConfigFile), then the tests' own
// again; the fonts made meanwhile must be deleted before it ends. Installed()
// is false, with the test failed and the package to install named, when
// the set-up's fonts are missing.
class ScopedFontSetUp {
 public:
  explicit ScopedFontSetUp(FontSetUp setUp);
  ~ScopedFontSetUp();
  ScopedFontSetUp(const ScopedFontSetUp&) = delete;
  ScopedFontSetUp& operator=(const ScopedFontSetUp&) = delete;
  bool Installed() const { return installed_; }

 private:
  bool installed_ = true;
};

}  // namespace vt::test
