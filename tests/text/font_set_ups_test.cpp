// The text styles and their glyphs on other fontconfig set-ups than the
// tests' IPA fonts: another Japanese font serves the Windows faces and draws
// legible text; without a Japanese font the first use of the faces says so
// once; without any font the first glyph's error says what is missing.
#include "tests/support/font_set_ups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/error_codes.h"
#include "common/errors.h"
#include "layers/layer_record.h"
#include "platform/text/cp932.h"
#include "platform/text/fonts.h"
#include "script/object_tree.h"
#include "shell/engine_reset.h"
#include "text/font_catalogue.h"
#include "text/glyphs.h"
#include "text/text_style.h"

namespace vt::test {
namespace {

std::string Sjis(const char* utf8) { return plat::Utf8ToCp932(utf8); }

// Drawn as the message window draws: size 24, antialiased, white over a
// transparent box.
constexpr int32_t SIZE = 24;

// One glyph's box: its pixels and its coverage (the alpha over the box, 0
// to 1).
struct DrawnGlyph {
  std::vector<uint8_t> pixels;
  double coverage = 0;
};

DrawnGlyph Draw(const std::string& ch) {
  DrawnGlyph g;
  g.pixels.assign(SIZE * SIZE * 4, 0);
  LayerRecord record{};
  record.width = SIZE;
  record.height = SIZE;
  record.pixels = g.pixels.data();
  ObjectNode node{};
  node.payload = &record;
  DrawGlyph(ch.c_str(), 0xFFFFFF, -1, 0, 0, SIZE, SIZE, 0, 1, 0, 0, 0, 0, &node);
  long alpha = 0;
  for (size_t k = 3; k < g.pixels.size(); k += 4) alpha += g.pixels[k];
  g.coverage = static_cast<double>(alpha) / (255.0 * SIZE * SIZE);
  return g;
}

const char* const TEXT[] = {"あ", "か", "ウ", "星", "漢", "字", "押"};

// Builds the catalogue as start-up does, takes the faces as their first use
// does and returns what that wrote on standard error.
std::string BuildCatalogueSaying() {
  testing::internal::CaptureStderr();
  BuildFontCatalogue();
  GetFontCount();
  return testing::internal::GetCapturedStderr();
}

class FontSetUpsTest : public testing::Test {
 protected:
  void SetUp() override { ResetEngine(); }
  void TearDown() override { ResetEngine(); }
};

// With another Japanese font and a Latin one (no IPA font), every style
// takes "ＭＳ ゴシック" as on the IPA fonts, and its kana and kanji cover
// about as much as the IPA fonts' do, each a shape of its own: neither
// specks nor a face's empty boxes.
TEST_F(FontSetUpsTest, AnotherJapaneseFontDrawsLegibleText) {
  BuildCatalogueSaying();
  std::vector<double> ipa;
  for (const char* ch : TEXT) ipa.push_back(Draw(Sjis(ch)).coverage);
  ResetEngine();
  ScopedFontSetUp setUp(FontSetUp::OTHER_JAPANESE);
  ASSERT_TRUE(setUp.Installed());
  EXPECT_EQ(BuildCatalogueSaying(), "");
  for (int32_t style = 0; style < TEXT_STYLE_COUNT; ++style) {
    SelectTextStyle(style);
    EXPECT_EQ(std::string(GetStyleFaceName()), Sjis("ＭＳ ゴシック")) << style;
    EXPECT_EQ(GetStyleFacePitch(), PITCH_FIXED);
  }
  SelectTextStyle(0);
  std::vector<std::vector<uint8_t>> shapes;
  for (size_t k = 0; k < std::size(TEXT); ++k) {
    SCOPED_TRACE(TEXT[k]);
    const DrawnGlyph g = Draw(Sjis(TEXT[k]));
    EXPECT_GT(g.coverage, ipa[k] * 0.6);
    EXPECT_LT(g.coverage, ipa[k] * 1.6);
    EXPECT_EQ(std::count(shapes.begin(), shapes.end(), g.pixels), 0);
    shapes.push_back(g.pixels);
  }
  EXPECT_TRUE(ErrorReports().empty());
}

// The first use of the faces says once, on one line naming the package to
// install, when no face covers Japanese, and nothing otherwise.
TEST_F(FontSetUpsTest, FirstUseSaysWhenNoJapaneseFontIsInstalled) {
  EXPECT_EQ(BuildCatalogueSaying(), "");  // the IPA fonts
  for (FontSetUp latin : {FontSetUp::LATIN_ONLY, FontSetUp::NONE}) {
    ResetEngine();
    ScopedFontSetUp setUp(latin);
    ASSERT_TRUE(setUp.Installed());
    const std::string said = BuildCatalogueSaying();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("no Japanese font is installed"), std::string::npos) << said;
    EXPECT_NE(said.find("fonts-ipafont-gothic"), std::string::npos) << said;
    testing::internal::CaptureStderr();
    GetStyleFaceName();
    GetFontCount();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // once
  }
}

// A font that cannot be made reports 102040 once, with the face's name and
// what is missing: no font at all, or that face's file.
TEST_F(FontSetUpsTest, FontNotMadeSaysWhatIsMissing) {
  struct Case {
    const char* name;
    FontSetUp setUp;
    bool failFonts;
    const char* face;
    const char* missing;
  };
  const Case cases[] = {
      {"no font", FontSetUp::NONE, false, "", "フォントが一つもインストールされていません。"},
      {"the face's file", FontSetUp::OTHER_JAPANESE, true, "ＭＳ ゴシック", "そのフォントのファイルを読み込めません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEngine();
    ScopedFontSetUp setUp(c.setUp);
    ASSERT_TRUE(setUp.Installed());
    BuildCatalogueSaying();
    plat::ScriptFontFailures(c.failFonts, false);
    const std::string a = Sjis("あ");
    EXPECT_EQ(Draw(a).coverage, 0);
    EXPECT_EQ(Draw(a).coverage, 0);
    ASSERT_EQ(ErrorReports().size(), 1u);
    const ErrorReport& r = ErrorReports()[0];
    EXPECT_EQ(r.code, ERROR_FONT_NOT_CREATED);
    const std::string message = plat::Cp932ToUtf8(r.message);
    EXPECT_NE(message.find(std::string("フォント[") + c.face + "]を作成できませんでした。"), std::string::npos)
        << message;
    EXPECT_NE(message.find(c.missing), std::string::npos) << message;
    if (!c.failFonts) {
      EXPECT_NE(message.find("fonts-ipafont-gothic"), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace vt::test
