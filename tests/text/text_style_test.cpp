// The font catalogue, the text styles' tables and defaults, and the two
// style commands in scripts written by our tools, on the tests' fontconfig
// set-up (the IPA fonts and our aliases) and on made-up face lists.
#include "text/text_style.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/error_codes.h"
#include "platform/text/cp932.h"
#include "platform/text/fonts.h"
#include "shell/engine_reset.h"
#include "tests/support/harness.h"
#include "text/commands/text_style_commands.h"
#include "text/font_catalogue.h"
#include "text/message_state.h"
#include "tools/text_style_writer.h"

namespace vt::test {
namespace {

using tools::ExpressionBuilder;
using tools::StyleValue;
using tools::TextStyleCall;

ExpressionBuilder X() { return ExpressionBuilder(); }
ExpressionBuilder I(int64_t v) { return ExpressionBuilder().Int(v); }
ExpressionBuilder T(const std::string& text) { return ExpressionBuilder().Text(text); }

std::string Sjis(const char* utf8) { return plat::Utf8ToCp932(utf8); }

// R and S are the variable numbers the style-command tests write their answers into; the project's
// variableCount of 1100 leaves room for both.
constexpr uint16_t R = 1000;  // integer results
constexpr uint16_t S = 1001;  // a text result
// At(k) names element k of the integer array R as an output argument, marked with the backquote
// sigil; SetUp declares R with the bound 32, so tests use indexes 0 to 31 at most.
ExpressionBuilder At(int64_t k) { return X().Element(R, {I(k)}, tools::SIGIL_BYTE_BACKQUOTE); }

class CatalogueTest : public testing::Test {
 protected:
  // Resetting both before and after each test means the style tables, current style and font
  // catalogue that a test changes do not leak into the next test.
  void SetUp() override { ResetEngine(); }
  void TearDown() override { ResetEngine(); }
};

// Spot checks of three lookup tables after InitTextStyles, at their first entries, some inner ones
// and the last one checked; CellWidthTable has an entry at 256, the largest size the set command
// accepts in the operators test below.
TEST_F(CatalogueTest, Tables) {
  InitTextStyles();
  EXPECT_EQ(NibbleInkCountTable[0xFF], 0);
  EXPECT_EQ(NibbleInkCountTable[0x00], 4 * 256 + 4);
  EXPECT_EQ(NibbleInkCountTable[0xF0], 4);
  EXPECT_EQ(NibbleInkCountTable[0x7E], 1 * 256 + 1);
  EXPECT_EQ(CoverageAlphaTable[0], 0);
  EXPECT_EQ(CoverageAlphaTable[1], 18);
  EXPECT_EQ(CoverageAlphaTable[14], 252);
  EXPECT_EQ(CoverageAlphaTable[16], 255);
  EXPECT_EQ(CellWidthTable[0], 64);
  EXPECT_EQ(CellWidthTable[20], 128);
  EXPECT_EQ(CellWidthTable[24], 160);
  EXPECT_EQ(CellWidthTable[256], 1088);
}

TEST_F(CatalogueTest, EveryStyleTakesMsGothicOnTheIpaSetUp) {
  CreateMessageState();
  BuildFontCatalogue();
  ASSERT_GT(GetFontCount(), 0);
  // All TEXT_STYLE_COUNT styles share the same defaults: size 20, gradient 1 and a glyph cell
  // keySize of -1.
  for (int32_t style = 0; style < TEXT_STYLE_COUNT; ++style) {
    SelectTextStyle(style);
    EXPECT_EQ(std::string(GetStyleFaceName()), Sjis("ＭＳ ゴシック"));
    EXPECT_EQ(GetStyleFacePitch(), PITCH_FIXED);
    EXPECT_EQ(GetFontScriptFlag(GetStyleFace()), 0);  // the Japanese entry comes first
    EXPECT_EQ(g_textStyles[style].size, 20);
    EXPECT_EQ(g_textStyles[style].gradient, 1);
    EXPECT_EQ(g_glyphCells[style].keySize, -1);
  }
  // Selecting style 0 again leaves the current style as the other tests expect; style 5's glyph
  // cell holds the face name too, so the name reaches cells of styles that were not last selected.
  SelectTextStyle(0);
  EXPECT_EQ(std::string(g_glyphCells[5].faceName), Sjis("ＭＳ ゴシック"));
}

TEST_F(CatalogueTest, FallbackChainOnMadeUpFaceLists) {
  struct Case {
    std::vector<const char*> faces;
    const char* expected;  // "" : face 0
  };
  // The choice goes by name, not position: 標準ゴシック wins over an earlier ＭＳ 明朝, ＭＳ 明朝 over 標準明朝, and
  // ＭＳ ゴシック over an earlier ＭＳ Ｐゴシック; a list with none of these names falls back to face 0.
  const Case cases[] = {
      {{"Zeta", "ＭＳ 明朝", "標準ゴシック"}, "標準ゴシック"},
      {{"ＭＳ 明朝", "標準明朝", "Alpha"}, "ＭＳ 明朝"},
      {{"ＭＳ Ｐゴシック", "ＭＳ ゴシック"}, "ＭＳ ゴシック"},
      {{"Only"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    std::vector<plat::FontFace> faces;
    // Every made-up entry is marked Japanese and fixed pitch, so only the names decide the result.
    for (const char* f : c.faces) faces.push_back({Sjis(f), true, plat::FIXED_PITCH});
    plat::ScriptFontFaces(faces);
    // The catalogue is rebuilt for each case so it reads the list just scripted rather than the
    // previous case's.
    BuildFontCatalogue();
    for (int32_t style = 0; style < TEXT_STYLE_COUNT; ++style) {
      SelectTextStyle(style);
      if (*c.expected == '\0')
        EXPECT_EQ(GetStyleFace(), 0);
      else
        EXPECT_EQ(std::string(GetStyleFaceName()), Sjis(c.expected));
    }
    SelectTextStyle(0);
  }
}

// Start-up takes no faces: the first reader of a face takes the list as it
// is then, chooses the styles' faces, fills the cells' face name, and keeps
// the current style and what was set before.
TEST_F(CatalogueTest, FacesAreTakenAtTheirFirstUse) {
  BuildFontCatalogue();
  // The list is scripted after the build, so the build itself must not have read any faces; Zeta
  // is not Japanese, and 標準明朝 is the only name here that a style takes.
  plat::ScriptFontFaces({{"Zeta", false, 1}, {Sjis("標準明朝"), true, 1}});
  // A size set before the first face read must survive the face choice.
  g_textStyles[3].size = 40;
  SelectTextStyle(3);
  EXPECT_EQ(std::string(GetStyleFaceName()), Sjis("標準明朝"));
  EXPECT_EQ(g_currentTextStyle, 3);
  EXPECT_EQ(g_textStyles[3].size, 40);
  SelectTextStyle(0);
  // Both entries are stored, duplicates and non-Japanese ones alike, and style 0 chose entry 1
  // too.
  EXPECT_EQ(GetFontCount(), 2);
  EXPECT_EQ(GetStyleFace(), 1);
  for (const GlyphCell& cell : g_glyphCells) EXPECT_EQ(std::string(cell.faceName), Sjis("標準明朝"));
}

TEST_F(CatalogueTest, EntriesKeepScriptAndPitchFlags) {
  plat::ScriptFontFaces({{"A", true, 0}, {"A", false, 1}, {"B", true, 2}, {"C", false, 3}});
  BuildFontCatalogue();
  ASSERT_EQ(GetFontCount(), 4);
  // Read against the scripted third fields: platform values 0 and 2 both become
  // PITCH_PROPORTIONAL, 1 becomes PITCH_FIXED and 3 becomes PITCH_OTHER; the second field true
  // gives script flag 0.
  const uint8_t pitch[] = {PITCH_PROPORTIONAL, PITCH_FIXED, PITCH_PROPORTIONAL, PITCH_OTHER};
  const uint8_t notJapanese[] = {0, 1, 0, 1};
  for (int32_t n = 0; n < 4; ++n) {
    EXPECT_EQ(g_fontCatalogue.pitch[static_cast<size_t>(n)], pitch[n]);
    EXPECT_EQ(GetFontScriptFlag(n), notJapanese[n]);
  }
  // Searches take the first entry of a name.
  EXPECT_EQ(SelectStyleFaceByName("A"), 1);
  EXPECT_EQ(GetStyleFace(), 0);
  EXPECT_EQ(SelectStyleFaceByName("a"), 0);  // byte for byte
  // An index past the last entry returns 0 and leaves the face unchanged; index 3 is valid and
  // returns 1.
  EXPECT_EQ(SetStyleFace(4), 0);
  EXPECT_EQ(SetStyleFace(3), 1);
  EXPECT_EQ(GetStyleFace(), 3);
  // Outside the list: empty name, not Japanese.
  EXPECT_STREQ(GetFontFaceName(4), "");
  EXPECT_EQ(GetFontScriptFlag(-1), 1);
}

TEST_F(CatalogueTest, FillingStopsAtTheCount) {
  plat::ScriptFontFaces({{"A", true, 1}});
  BuildFontCatalogue();
  EnsureFontFaces();
  // A face that shows up after the count: not stored.
  g_fontCatalogue.count = 1;
  EnumFontFaceProc({"late", true, 1});
  EXPECT_EQ(g_fontCatalogue.names.size(), 1u);
  EXPECT_EQ(GetFontFaceName(0), std::string("A"));
}

// The commands in a script: integer results in R, a text in S.
class StyleCommandsTest : public testing::Test {
 protected:
  void SetUp() override {
    h_ = std::make_unique<ScriptHarness>();
    w_.Label("SYSTEM_START");
    w_.DeclareInteger(X().Element(R, {I(32)}));
    // S starts as "keep", so a query that fails leaves a value the tests can tell apart from any
    // face name.
    w_.DeclareString(X().Var(S), T("keep"));
  }
  void TearDown() override { h_.reset(); }
  // The face list is scripted after Start and before BuildFontCatalogue, so the catalogue built
  // here sees it; CreateMessageState comes first, as in the catalogue tests.
  void Run(const std::vector<plat::FontFace>* faces = nullptr) {
    w_.End();
    tools::ProjectDescription project = tools::MinimalProject();
    project.variableCount = 1100;
    tools::AddScript(project, 0, "script\\main.txt", w_.script());
    ASSERT_EQ(h_->Start(project), 0);
    if (faces != nullptr) plat::ScriptFontFaces(*faces);
    CreateMessageState();
    BuildFontCatalogue();
    h_->Run(100);
  }
  int64_t Result(int64_t k) const { return h_->Int(R, k); }

  std::unique_ptr<ScriptHarness> h_;
  tools::FlowWriter w_;
};

TEST_F(StyleCommandsTest, FontNumbersCountFromOne) {
  const std::vector<plat::FontFace> faces = {{"A", true, 1}, {"B", true, 1}, {"C", false, 2}};
  // Font numbers in scripts count from one: 3 picks the third entry, C, whose false flag gives a
  // script result of 1.
  tools::WriteTextStyleSet(w_, {.font = 3});
  tools::WriteTextStyleInfo(w_, STYLE_INFO_NAME, X().Var(S, '`'));
  tools::WriteTextStyleInfo(w_, STYLE_INFO_SCRIPT, At(0));
  tools::WriteTextStyleSet(w_, {.font = 1});
  tools::WriteTextStyleInfo(w_, STYLE_INFO_SCRIPT, At(1));
  tools::WriteTextStyleInfo(w_, STYLE_INFO_COUNT, At(2));
  // The trailing 3 asks about font 3 directly, so the answer is C's 1 although the style now uses
  // A.
  tools::WriteTextStyleInfo(w_, STYLE_INFO_SCRIPT, At(3), 3);
  Run(&faces);
  EXPECT_TRUE(h_->Finished());
  EXPECT_EQ(h_->Text(S), "C");
  EXPECT_EQ(Result(0), 1);
  EXPECT_EQ(Result(1), 0);
  EXPECT_EQ(Result(2), 3);
  EXPECT_EQ(Result(3), 1);
  EXPECT_TRUE(h_->Errors().empty());
}

TEST_F(StyleCommandsTest, FontNumberOutsideTheListIsReportedAndStops) {
  struct Case {
    int64_t font;
    int32_t code;
  };
  for (const Case c : {Case{0, ERROR_ARGUMENT_BELOW}, Case{4, ERROR_ARGUMENT_ABOVE_COUNT}}) {
    SCOPED_TRACE(c.font);
    // Calling TearDown and SetUp by hand gives each case a fresh harness.
    TearDown();
    SetUp();
    const std::vector<plat::FontFace> faces = {{"A", true, 1}, {"B", true, 1}, {"C", false, 2}};
    tools::WriteTextStyleSet(w_, {.font = c.font, .size = StyleValue{30}});
    Run(&faces);
    EXPECT_EQ(h_->ErrorCodes(), std::vector<int32_t>{c.code});
    EXPECT_EQ(g_textStyles[0].size, 20);  // the later arguments are not applied
  }
  // The query reports the same way.
  TearDown();
  SetUp();
  // Font 100000 is far past the one face the harness sees, so the name query reports above count
  // and S keeps "keep".
  tools::WriteTextStyleInfo(w_, STYLE_INFO_NAME, X().Var(S, '`'), 100000);
  Run();
  EXPECT_EQ(h_->Text(S), "keep");
  EXPECT_EQ(h_->ErrorCodes(), std::vector<int32_t>{ERROR_ARGUMENT_ABOVE_COUNT});
}

TEST_F(StyleCommandsTest, StyleIndexOutsideTheEightIsRefused) {
  // Only styles 0 to 7 are accepted: -1 reports below and 8 above, and neither changes any style's
  // size or the current style.
  for (int64_t style : {-1, 8}) {
    SCOPED_TRACE(style);
    TearDown();
    SetUp();
    tools::WriteTextStyleSet(w_, {.style = style, .size = StyleValue{30}});
    Run();
    EXPECT_EQ(h_->ErrorCodes(), std::vector<int32_t>{style < 0 ? ERROR_ARGUMENT_BELOW : ERROR_ARGUMENT_ABOVE_COUNT});
    for (const TextStyle& s : g_textStyles) EXPECT_EQ(s.size, 20);
    EXPECT_EQ(g_currentTextStyle, 0);
  }
}

TEST_F(StyleCommandsTest, OperatorsCombineWithTheMessageWindowsValues) {
  using tools::OP_ADD;
  using tools::OP_DIVIDE;
  using tools::OP_MULTIPLY;
  using tools::OP_SET;
  using tools::OP_SUBTRACT;
  // In order, on style 0 (size 20, colour 0xFFFFFF at the start).
  struct Step {
    const char* what;
    TextStyleCall call;
    int info;
    int64_t expected;
  };
  // Each step starts from the previous result: size 20 minus 30 clamps to 0, set 200, times 2 is
  // 400 clamped to 256, divide by 0 leaves 256, 256 / 3 truncates to 85, and set 300 clamps to
  // 256. Gradient 1 + 20 = 21 stops at 8, and antialias 200 reads back as the signed byte 200 -
  // 256 = -56.
  const Step steps[] = {
      {"add past the colour maximum", {.colour = StyleValue{0x10, OP_ADD}}, STYLE_INFO_COLOUR, 0xFFFFFF},
      {"set is not clamped", {.colour = StyleValue{0x1234567, OP_SET}}, STYLE_INFO_COLOUR, 0x1234567},
      {"subtract below 0", {.size = StyleValue{30, OP_SUBTRACT}}, STYLE_INFO_SIZE, 0},
      {"multiply to the maximum", {.size = StyleValue{200}}, STYLE_INFO_SIZE, 200},
      {"", {.size = StyleValue{2, OP_MULTIPLY}}, STYLE_INFO_SIZE, 256},
      {"divide by 0 keeps the base", {.size = StyleValue{0, OP_DIVIDE}}, STYLE_INFO_SIZE, 256},
      {"divide", {.size = StyleValue{3, OP_DIVIDE}}, STYLE_INFO_SIZE, 85},
      {"set size past the cell table", {.size = StyleValue{300}}, STYLE_INFO_SIZE, 256},
      {"negative height", {.height = StyleValue{-5}}, STYLE_INFO_HEIGHT, 0},
      {"gradient add", {.gradient = StyleValue{20, OP_ADD}}, STYLE_INFO_GRADIENT, 8},
      {"orientation add up to 8", {.orientation = StyleValue{20, OP_ADD}}, STYLE_INFO_ORIENTATION, 8},
      {"bold", {.bold = StyleValue{5, OP_ADD}}, STYLE_INFO_BOLD, 1},
      {"transparent", {.transparentCell = StyleValue{1}}, STYLE_INFO_TRANSPARENT, 1},
      {"antialias, a signed byte", {.antialias = 200}, STYLE_INFO_ANTIALIAS, -56},
      {"second colour", {.colour2 = StyleValue{0x123456}}, STYLE_INFO_COLOUR2, 0x123456},
  };
  // Each set is followed at once by a query into its own slot k, so Result(k) is the value just
  // after step k.
  for (size_t k = 0; k < std::size(steps); ++k) {
    tools::WriteTextStyleSet(w_, steps[k].call);
    tools::WriteTextStyleInfo(w_, steps[k].info, At(static_cast<int64_t>(k)));
  }
  Run();
  EXPECT_TRUE(h_->Errors().empty());
  for (size_t k = 0; k < std::size(steps); ++k)
    EXPECT_EQ(Result(static_cast<int64_t>(k)), steps[k].expected) << steps[k].what;
  // Style 0 is written through to the message window, so both end at 256.
  EXPECT_EQ(g_textStyles[0].size, 256);
  EXPECT_EQ(g_messageState.size, 256);
  EXPECT_EQ(g_currentTextStyle, 0);
}

TEST_F(StyleCommandsTest, OtherStylesLeaveTheMessageWindowAlone) {
  tools::WriteTextStyleSet(w_, {.style = 3,
                                .antialias = 0,
                                .colour = StyleValue{0x10, tools::OP_SUBTRACT},
                                .size = StyleValue{2, tools::OP_MULTIPLY}});
  // The query names no style and still answers 20, so the change to style 3 reached neither the
  // current style nor the message window.
  tools::WriteTextStyleInfo(w_, STYLE_INFO_SIZE, At(0));
  Run();
  EXPECT_EQ(Result(0), 20);
  EXPECT_EQ(g_messageState.size, 20);
  EXPECT_EQ(g_messageState.antialias, 1);
  // The base is the message window's value.
  EXPECT_EQ(g_textStyles[3].size, 40);
  // The base values are the message window's: 0xFFFFFF minus 0x10 gives 0xFFFFEF, and 20 times 2
  // gives 40.
  EXPECT_EQ(g_textStyles[3].colour, 0xFFFFEF);
  EXPECT_EQ(g_textStyles[3].antialias, 0);
  EXPECT_EQ(g_currentTextStyle, 0);
}

TEST_F(StyleCommandsTest, QueryTakesTheFirstPresentArgument) {
  tools::WriteTextStyleSet(w_, {.colour = StyleValue{0x102030}});
  // Colour and size both asked: the colour.
  w_.Add(SLOT_TEXT_STYLE_INFO, {tools::Argument(STYLE_INFO_SIZE, I(1)), tools::Argument(STYLE_INFO_COLOUR, I(1)),
                                tools::Argument(STYLE_INFO_OUTPUT, At(0))});
  // The count only when asked with 1; then on to the next present one.
  w_.Add(SLOT_TEXT_STYLE_INFO, {tools::Argument(STYLE_INFO_COUNT, I(2)), tools::Argument(STYLE_INFO_ZERO, I(1)),
                                tools::Argument(STYLE_INFO_OUTPUT, At(1))});
  // With no argument present besides the output, the query answers 0.
  w_.Add(SLOT_TEXT_STYLE_INFO, {tools::Argument(STYLE_INFO_OUTPUT, At(2))});
  // Measured widths and heights with the message window's size 20 and the
  // fixed-pitch face; nothing to measure without a text.
  tools::WriteTextStyleInfo(w_, STYLE_INFO_WIDTH, At(3), {}, T("A"));
  // At size 20 on the fixed-pitch face, the one-byte "A" measures half the size, 10, and the
  // two-byte あ the full 20.
  tools::WriteTextStyleInfo(w_, STYLE_INFO_WIDTH, At(4), {}, T(Sjis("あ")));
  tools::WriteTextStyleInfo(w_, STYLE_INFO_GLYPH_HEIGHT, At(5), {}, T(Sjis("あ")));
  tools::WriteTextStyleInfo(w_, STYLE_INFO_WIDTH, At(6));
  tools::WriteTextStyleInfo(w_, STYLE_INFO_NAME, X().Var(S, '`'));
  Run();
  EXPECT_TRUE(h_->Errors().empty());
  EXPECT_EQ(Result(0), 0x102030);
  EXPECT_EQ(Result(1), 0);
  EXPECT_EQ(Result(2), 0);
  EXPECT_EQ(Result(3), 10);
  EXPECT_EQ(Result(4), 20);
  EXPECT_EQ(Result(5), 20);
  EXPECT_EQ(Result(6), 0);
  // The name query with no font number answers with the current style's face.
  EXPECT_EQ(h_->Text(S), Sjis("ＭＳ ゴシック"));
}

}  // namespace
}  // namespace vt::test
