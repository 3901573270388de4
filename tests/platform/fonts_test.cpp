// The platform's fonts on the tests' fontconfig set-up (the IPA fonts only,
// the Windows face names added): the face list, fonts at Windows heights,
// characters rendered into 1-bit cells, and the scripted failures; and on
// the other set-ups: another Japanese font, Latin fonts only, no font.
#include "platform/text/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/text/cp932.h"
#include "tests/support/font_set_ups.h"

namespace plat {
namespace {

std::string Sjis(const char* utf8) { return Utf8ToCp932(utf8); }

const FontFace* Find(const std::vector<FontFace>& faces, const std::string& name, bool japanese) {
  for (const FontFace& f : faces)
    if (f.name == name && f.japanese == japanese) return &f;
  return nullptr;
}

// A cell with every bit set (background), side x side.
std::vector<uint8_t> BlankCell(int side) { return std::vector<uint8_t>(static_cast<size_t>(side * side / 8), 0xFF); }

bool Ink(const std::vector<uint8_t>& cell, int side, int x, int y) {
  return ((cell[static_cast<size_t>(y * (side / 8) + x / 8)] >> (7 - x % 8)) & 1) == 0;
}

// The ink's bounding box: left, top, right, bottom (inclusive); left -1 without ink.
struct Box {
  int left = -1, top = -1, right = -1, bottom = -1;
};
Box InkBox(const std::vector<uint8_t>& cell, int side) {
  Box b;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      if (!Ink(cell, side, x, y)) continue;
      if (b.left < 0 || x < b.left) b.left = x;
      if (b.top < 0) b.top = y;
      b.right = std::max(b.right, x);
      b.bottom = y;
    }
  return b;
}

class FontsTest : public testing::Test {
 protected:
  void SetUp() override { ResetHeadless(); }
  void TearDown() override { ResetHeadless(); }
};

TEST_F(FontsTest, FaceListHoldsTheIpaFacesAndTheAliasesSorted) {
  const std::vector<FontFace>& faces = ListFontFaces();
  struct Case {
    const char* name;
    uint8_t pitch;
  };
  const Case cases[] = {
      {"IPAゴシック", FIXED_PITCH},        {"IPA Pゴシック", VARIABLE_PITCH}, {"IPA明朝", FIXED_PITCH},
      {"ＭＳ ゴシック", FIXED_PITCH},      {"MS Gothic", FIXED_PITCH},        {"標準ゴシック", FIXED_PITCH},
      {"ＭＳ Ｐゴシック", VARIABLE_PITCH}, {"ＭＳ 明朝", FIXED_PITCH},        {"標準明朝", FIXED_PITCH},
      {"ＭＳ Ｐ明朝", VARIABLE_PITCH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FontFace* jp = Find(faces, Sjis(c.name), true);
    ASSERT_NE(jp, nullptr);
    EXPECT_EQ(jp->pitch, c.pitch);
    // The IPA faces cover Latin too: a Western entry after the Japanese one.
    const FontFace* western = Find(faces, Sjis(c.name), false);
    ASSERT_NE(western, nullptr);
    EXPECT_GT(western, jp);
  }
  // Only the IPA fonts are installed in the tests' set-up.
  EXPECT_EQ(Find(faces, "DejaVu Sans", false), nullptr);
  EXPECT_TRUE(
      std::is_sorted(faces.begin(), faces.end(), [](const FontFace& a, const FontFace& b) { return a.name < b.name; }));
  // Taken once: the same list again.
  EXPECT_EQ(&ListFontFaces(), &faces);
}

TEST_F(FontsTest, ScriptedFaceListStandsInUntilReset) {
  const size_t installed = ListFontFaces().size();
  ScriptFontFaces({{"B", true, FIXED_PITCH}, {"A", false, VARIABLE_PITCH}});
  ASSERT_EQ(ListFontFaces().size(), 2u);
  EXPECT_EQ(ListFontFaces()[0].name, "B");  // as scripted
  ResetFonts();
  EXPECT_EQ(ListFontFaces().size(), installed);
}

TEST_F(FontsTest, HeightIsAscentPlusDescent) {
  for (int height : {12, 20, 80, 1024}) {
    SCOPED_TRACE(height);
    Font* font = CreateFont(Sjis("ＭＳ ゴシック").c_str(), height, FONT_WEIGHT_NORMAL);
    ASSERT_NE(font, nullptr);
    const FontMetrics m = GetFontMetrics(font);
    EXPECT_EQ(m.ascent + m.descent, height);
    EXPECT_GT(m.ascent, m.descent);
    // The em is smaller than the line: the Windows metrics hold more.
    EXPECT_LE(m.pixelsPerEm, height);
    EXPECT_GE(m.pixelsPerEm, height * 3 / 4);
    DeleteFont(font);
  }
}

TEST_F(FontsTest, CharactersRenderTopDownHighBitLeftWithFixedAdvances) {
  constexpr int SIDE = 128;
  Font* font = CreateFont(Sjis("ＭＳ ゴシック").c_str(), 80, FONT_WEIGHT_NORMAL);
  ASSERT_NE(font, nullptr);
  const FontMetrics m = GetFontMetrics(font);
  // The opening corner bracket sits high, the closing one low.
  const std::string open = Sjis("「");
  const std::string close = Sjis("」");
  std::vector<uint8_t> a = BlankCell(SIDE);
  std::vector<uint8_t> b = BlankCell(SIDE);
  EXPECT_EQ(DrawCharIntoCell(font, open.data(), 2, a.data(), SIDE), m.pixelsPerEm);  // full width: one em
  EXPECT_EQ(DrawCharIntoCell(font, close.data(), 2, b.data(), SIDE), m.pixelsPerEm);
  const Box ba = InkBox(a, SIDE);
  const Box bb = InkBox(b, SIDE);
  ASSERT_GE(ba.left, 0);
  ASSERT_GE(bb.left, 0);
  EXPECT_LT(ba.top, bb.top);
  EXPECT_LT(ba.bottom, bb.bottom);
  EXPECT_LT(bb.bottom, 80);  // inside the line
  // "L": its top row has ink at the left end only, its bottom row across.
  std::vector<uint8_t> l = BlankCell(SIDE);
  EXPECT_EQ(DrawCharIntoCell(font, "L", 1, l.data(), SIDE), m.pixelsPerEm / 2);  // half width
  const Box bl = InkBox(l, SIDE);
  ASSERT_GT(bl.right - bl.left, 10);
  EXPECT_TRUE(Ink(l, SIDE, bl.left, bl.top));
  EXPECT_FALSE(Ink(l, SIDE, bl.right, bl.top));
  EXPECT_TRUE(Ink(l, SIDE, bl.right, bl.bottom));
  // The baseline lies at the ascent: "H" stands on it, "g" hangs below.
  std::vector<uint8_t> c = BlankCell(SIDE);
  std::vector<uint8_t> g = BlankCell(SIDE);
  DrawCharIntoCell(font, "H", 1, c.data(), SIDE);
  DrawCharIntoCell(font, "g", 1, g.data(), SIDE);
  EXPECT_LT(InkBox(c, SIDE).bottom, m.ascent);
  EXPECT_GE(InkBox(g, SIDE).bottom, m.ascent);
  // Drawing again clears no more bits: ink only clears, the render is the
  // cached one.
  std::vector<uint8_t> again = c;
  DrawCharIntoCell(font, "H", 1, again.data(), SIDE);
  EXPECT_EQ(again, c);
  // Ink never sets a cleared bit back.
  std::vector<uint8_t> zero(SIDE * SIDE / 8, 0);
  DrawCharIntoCell(font, open.data(), 2, zero.data(), SIDE);
  EXPECT_EQ(std::count(zero.begin(), zero.end(), 0), static_cast<long>(zero.size()));
  DeleteFont(font);
}

TEST_F(FontsTest, RenderIsClippedToTheCellAndSameInEveryCell) {
  Font* font = CreateFont(Sjis("ＭＳ ゴシック").c_str(), 160, FONT_WEIGHT_NORMAL);
  ASSERT_NE(font, nullptr);
  const std::string ch = Sjis("■");
  std::vector<uint8_t> big = BlankCell(256);
  DrawCharIntoCell(font, ch.data(), 2, big.data(), 256);
  // A small cell holds the top-left corner of the same render; the sanitizers
  // see that nothing is written past it.
  std::vector<uint8_t> small = BlankCell(32);
  DrawCharIntoCell(font, ch.data(), 2, small.data(), 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(Ink(small, 32, x, y), Ink(big, 256, x, y)) << x << "," << y;
  DeleteFont(font);
}

TEST_F(FontsTest, CachedRenderIsTheFreshOne) {
  constexpr int SIDE = 128;
  const std::string ch = Sjis("鬱");
  for (int weight : {FONT_WEIGHT_NORMAL, FONT_WEIGHT_BOLD}) {
    Font* font = CreateFont(Sjis("ＭＳ Ｐゴシック").c_str(), 96, weight);
    ASSERT_NE(font, nullptr);
    std::vector<uint8_t> fresh = BlankCell(SIDE);
    ForgetRenderedGlyphs();
    const int32_t advance = DrawCharIntoCell(font, ch.data(), 2, fresh.data(), SIDE);
    std::vector<uint8_t> cached = BlankCell(SIDE);
    EXPECT_EQ(DrawCharIntoCell(font, ch.data(), 2, cached.data(), SIDE), advance);
    EXPECT_EQ(cached, fresh);
    DeleteFont(font);
  }
}

TEST_F(FontsTest, BoldEmboldensTheRegularFace) {
  constexpr int SIDE = 128;
  const std::string ch = Sjis("国");
  auto inkOf = [&](int weight) {
    Font* font = CreateFont(Sjis("ＭＳ 明朝").c_str(), 80, weight);
    EXPECT_NE(font, nullptr);
    std::vector<uint8_t> cell = BlankCell(SIDE);
    DrawCharIntoCell(font, ch.data(), 2, cell.data(), SIDE);
    DeleteFont(font);
    long ink = 0;
    for (int y = 0; y < SIDE; ++y)
      for (int x = 0; x < SIDE; ++x) ink += Ink(cell, SIDE, x, y) ? 1 : 0;
    return ink;
  };
  EXPECT_GT(inkOf(FONT_WEIGHT_BOLD), inkOf(FONT_WEIGHT_NORMAL) * 11 / 10);
}

TEST_F(FontsTest, OddInputDrawsNothingHarmful) {
  Font* font = CreateFont("no such face", 20, FONT_WEIGHT_NORMAL);  // substituted, as Windows does
  ASSERT_NE(font, nullptr);
  std::vector<uint8_t> cell = BlankCell(64);
  const std::vector<uint8_t> blank = cell;
  EXPECT_EQ(DrawCharIntoCell(font, "\0", 1, cell.data(), 64), 0);  // no character
  EXPECT_EQ(DrawCharIntoCell(font, "AB", 3, cell.data(), 64), 0);  // too long
  EXPECT_EQ(cell, blank);
  DrawCharIntoCell(font, "\x81", 1, cell.data(), 64);  // a lead byte alone
  DrawCharIntoCell(font, "\xFF\xFF", 2, cell.data(), 64);
  DrawCharIntoCell(font, "A", 1, cell.data(), 0);
  DrawCharIntoCell(font, "A", 1, nullptr, 64);
  DeleteFont(font);
  EXPECT_EQ(DrawCharIntoCell(nullptr, "A", 1, cell.data(), 64), 0);
}

TEST_F(FontsTest, ScriptedFailures) {
  ScriptFontFailures(true, false);
  EXPECT_EQ(CreateFont("x", 20, FONT_WEIGHT_NORMAL), nullptr);
  uint8_t* cell = CreateMonoCell(64);
  EXPECT_NE(cell, nullptr);
  DeleteMonoCell(cell);
  ScriptFontFailures(false, true);
  EXPECT_EQ(CreateMonoCell(64), nullptr);
  Font* font = CreateFont("x", 20, FONT_WEIGHT_NORMAL);
  EXPECT_NE(font, nullptr);
  DeleteFont(font);
  ResetHeadless();
  cell = CreateMonoCell(64);
  EXPECT_NE(cell, nullptr);
  DeleteMonoCell(cell);
}

TEST_F(FontsTest, FindFontFileUsesOurSetUp) {
  EXPECT_NE(FindFontFile("IPAPGothic").find("ipagp.ttf"), std::string::npos);
  EXPECT_NE(FindFontFile("MS Mincho").find("ipam.ttf"), std::string::npos);  // through our aliases
}

long InkCount(const std::vector<uint8_t>& cell, int side) {
  long ink = 0;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) ink += Ink(cell, side, x, y) ? 1 : 0;
  return ink;
}

// Kana and kanji drawn with a font at height 48: each full width (one em),
// with ink over at least a tenth of the em square, and each a shape of its
// own (a face's empty box would be the same for all).
void ExpectLegibleJapanese(Font* font) {
  constexpr int SIDE = 64;
  const FontMetrics m = GetFontMetrics(font);
  std::vector<std::vector<uint8_t>> cells;
  for (const char* ch : {"あ", "カ", "漢", "字"}) {
    SCOPED_TRACE(ch);
    const std::string c = Sjis(ch);
    std::vector<uint8_t> cell = BlankCell(SIDE);
    EXPECT_EQ(DrawCharIntoCell(font, c.data(), 2, cell.data(), SIDE), m.pixelsPerEm);
    EXPECT_GT(InkCount(cell, SIDE), m.pixelsPerEm * m.pixelsPerEm / 10);
    for (const auto& other : cells) EXPECT_NE(cell, other);
    cells.push_back(cell);
  }
}

TEST_F(FontsTest, AnotherJapaneseFontServesTheWindowsNames) {
  vt::test::ScopedFontSetUp setUp(vt::test::FontSetUp::OTHER_JAPANESE);
  ASSERT_TRUE(setUp.Installed());
  const std::vector<FontFace>& faces = ListFontFaces();
  // Each Windows name is listed with its own pitch and served by the face
  // of its kind; a Mincho name, with no Mincho installed, by a Japanese face
  // all the same, and so is a name that is not installed.
  struct Case {
    const char* name;
    bool listed;
    uint8_t pitch;
    const char* file;
  };
  const Case cases[] = {
      {"ＭＳ ゴシック", true, FIXED_PITCH, "vlgothic/VL-Gothic-Regular.ttf"},
      {"MS Gothic", true, FIXED_PITCH, "vlgothic/VL-Gothic-Regular.ttf"},
      {"ＭＳ Ｐゴシック", true, VARIABLE_PITCH, "vlgothic/VL-PGothic-Regular.ttf"},
      {"ＭＳ 明朝", true, FIXED_PITCH, "vlgothic/"},
      {"ＭＳ Ｐ明朝", true, VARIABLE_PITCH, "vlgothic/"},
      {"no such face", false, 0, "vlgothic/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FontFace* jp = Find(faces, Sjis(c.name), true);
    ASSERT_EQ(jp != nullptr, c.listed);
    if (jp != nullptr) {
      EXPECT_EQ(jp->pitch, c.pitch);
    }
    EXPECT_NE(FindFaceFile(c.name, false).file.find(c.file), std::string::npos) << FindFaceFile(c.name, false).file;
  }
  EXPECT_EQ(Find(faces, Sjis("IPAゴシック"), true), nullptr);
  Font* font = CreateFont(Sjis("ＭＳ ゴシック").c_str(), 48, FONT_WEIGHT_NORMAL);
  ASSERT_NE(font, nullptr);
  ExpectLegibleJapanese(font);
  // Half width for a one-byte character, as the fixed-pitch face has it.
  EXPECT_EQ(DrawCharIntoCell(font, "A", 1, nullptr, 0), GetFontMetrics(font).pixelsPerEm / 2);
  DeleteFont(font);
}

TEST_F(FontsTest, CharacterTheFaceLacksComesFromTheFallback) {
  vt::test::ScopedFontSetUp setUp(vt::test::FontSetUp::OTHER_JAPANESE);
  ASSERT_TRUE(setUp.Installed());
  // A Latin face asked for Japanese draws it from a Japanese face.
  ASSERT_NE(FindFaceFile("DejaVu Sans", false).file.find("DejaVuSans.ttf"), std::string::npos);
  EXPECT_NE(FindFallbackFaceFile("DejaVu Sans", false, U'あ').file.find("vlgothic/"), std::string::npos);
  EXPECT_TRUE(FindFallbackFaceFile("DejaVu Sans", false, U'\U0010FFFD').file.empty());  // no face has it
  Font* font = CreateFont("DejaVu Sans", 48, FONT_WEIGHT_NORMAL);
  ASSERT_NE(font, nullptr);
  ExpectLegibleJapanese(font);
  // What the face has stays its own: a Latin letter narrower than half the
  // Japanese face's em.
  std::vector<uint8_t> l = BlankCell(64);
  EXPECT_LT(DrawCharIntoCell(font, "l", 1, l.data(), 64), GetFontMetrics(font).pixelsPerEm / 2);
  DeleteFont(font);
}

TEST_F(FontsTest, LatinFontsOnlyListNoJapaneseFace) {
  vt::test::ScopedFontSetUp setUp(vt::test::FontSetUp::LATIN_ONLY);
  ASSERT_TRUE(setUp.Installed());
  const std::vector<FontFace>& faces = ListFontFaces();
  EXPECT_NE(Find(faces, "DejaVu Sans", false), nullptr);
  EXPECT_TRUE(std::none_of(faces.begin(), faces.end(), [](const FontFace& f) { return f.japanese; }));
  EXPECT_EQ(Find(faces, Sjis("ＭＳ ゴシック"), false), nullptr);  // no Japanese face serves it
  EXPECT_TRUE(AnyFontInstalled());
  // A face all the same, fontconfig's plain choice, as Windows substitutes.
  Font* font = CreateFont(Sjis("ＭＳ ゴシック").c_str(), 48, FONT_WEIGHT_NORMAL);
  ASSERT_NE(font, nullptr);
  std::vector<uint8_t> a = BlankCell(64);
  DrawCharIntoCell(font, "A", 1, a.data(), 64);
  EXPECT_GT(InkCount(a, 64), 0);
  DeleteFont(font);
}

TEST_F(FontsTest, NoFontAtAllMakesNoFont) {
  {
    vt::test::ScopedFontSetUp setUp(vt::test::FontSetUp::NONE);
    EXPECT_TRUE(ListFontFaces().empty());
    EXPECT_FALSE(AnyFontInstalled());
    EXPECT_TRUE(FindFaceFile("ＭＳ ゴシック", false).file.empty());
    EXPECT_EQ(CreateFont(Sjis("ＭＳ ゴシック").c_str(), 20, FONT_WEIGHT_NORMAL), nullptr);
  }
  // The tests' own set-up is back.
  EXPECT_NE(Find(ListFontFaces(), Sjis("IPAゴシック"), true), nullptr);
  EXPECT_NE(FindFaceFile("ＭＳ ゴシック", false).file.find("ipag.ttf"), std::string::npos);
}

}  // namespace
}  // namespace plat
