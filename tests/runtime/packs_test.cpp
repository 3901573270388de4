/*
 * Tests the pack index and pack reads end to end: each case writes packs with tools::WritePack or
 * as raw bytes into a project folder, runs BuildPackIndex, then looks names up with
 * FindInPackIndex and reads them with ReadPackEntry through the Read helper. Cases cover header
 * registration, count limits, duplicate names and update-pack replacement, damaged entries
 * repaired or refused, truncation, broken indexes and a pack appended to the program file. Engine
 * state is reset before and after each test, and loops reset it per case, clearing the folder
 * where packs from earlier cases would otherwise still be scanned.
 */
#include "data/packs.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "common/errors.h"
#include "common/globals.h"
#include "common/hash.h"
#include "common/program_paths.h"
#include "common/sjis.h"
#include "data/appended_block.h"
#include "data/loader_constants.h"
#include "data/loader_tables.h"
#include "platform/core/backend.h"
#include "platform/core/record.h"
#include "tests/support/harness.h"
#include "tests/support/project_folder.h"
#include "tools/pack_writer.h"

namespace vt {
namespace {

using test::ReportedCodes;

namespace fs = std::filesystem;
using tools::PackDescription;
using tools::PackEntry;

// Text-like bytes (deflate codes them with Huffman tables, not as stored
// blocks), or noise.
std::vector<uint8_t> Content(size_t size, uint32_t seed, bool text = true) {
  // The output depends only on the seed and size, so a test can rebuild the expected bytes later
  // by calling Content again with the same arguments. Text mode appends whole words chosen by bits
  // 16 to 18 of the state and cuts the last word short to hit the exact size; noise mode appends
  // the state's top byte.
  static const char* const WORDS[] = {"the ", "pack ", "entry ", "image ", "sound ", "of ", "a ", "script\n"};
  std::vector<uint8_t> out;
  uint32_t x = seed * 2654435761u + 1;
  while (out.size() < size) {
    x = x * 1103515245u + 12345u;
    if (text) {
      for (const char* w = WORDS[(x >> 16) & 7]; *w != '\0' && out.size() < size; ++w) out.push_back(*w);
    } else {
      out.push_back(static_cast<uint8_t>(x >> 24));
    }
  }
  return out;
}

// Stored by default; type, repairRecord and damage stay at the PackEntry defaults unless a test
// sets them afterwards.
PackEntry Entry(std::string name, std::vector<uint8_t> data, bool compress = false) {
  PackEntry e;
  e.name = std::move(name);
  e.data = std::move(data);
  e.compress = compress;
  return e;
}

template <class F>
tools::PackEntryDamage Damage(F change) {
  tools::PackEntryDamage d;
  change(d);
  return d;
}

template <class F>
tools::PackDamage WholeDamage(F change) {
  tools::PackDamage d;
  change(d);
  return d;
}

// found is FindInPackIndex's result. result and type stay 0 when the name is not in a pack.
// dataSet records whether the read left a buffer, so failing reads can be checked for leaving
// none.
struct ReadResult {
  int found = 0;
  int result = 0;
  std::vector<uint8_t> bytes;
  bool dataSet = false;
  uint8_t type = 0;
};

// Looks a name up and reads it.
ReadResult Read(const char* name) {
  ReadResult r;
  ResourceLocation location;
  r.found = FindInPackIndex(&location, name);
  if (r.found != SOURCE_PACK) return r;
  r.type = location.type;
  r.result = ReadPackEntry(&location, name);
  r.dataSet = location.data != nullptr;
  if (location.data != nullptr) {
    r.bytes.assign(location.data, location.data + location.size);
    std::free(location.data);
  }
  return r;
}

// TearDown resets as well, so index state does not carry into later tests, including those outside
// this fixture.
class PacksTest : public testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  static void ResetAll() { ResetEngine(); }

  // The ASSERT inside these helpers only returns from the helper; the calling test goes on, and
  // the failure is still recorded.
  void Write(const std::string& relative, const PackDescription& pack) {
    ASSERT_TRUE(tools::WritePack(pack, folder_.path() + "/" + relative));
  }
  void WriteBytes(const std::string& relative, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(tools::WriteFileBytes(folder_.path() + "/" + relative, bytes));
  }
  // A pack of one entry per name, each holding its name and the tag.
  static PackDescription Named(std::vector<std::string> names, const std::string& tag = "") {
    PackDescription p;
    for (const std::string& n : names) {
      const std::string text = n + tag;
      p.entries.push_back(Entry(n, std::vector<uint8_t>(text.begin(), text.end())));
    }
    return p;
  }
  static std::string Text(const ReadResult& r) { return std::string(r.bytes.begin(), r.bytes.end()); }
  // Needed in loops whose cases write different file names; left in place, earlier packs would be
  // scanned again, or clash as duplicates.
  void ClearFolder() {
    for (const auto& item : fs::directory_iterator(folder_.path())) fs::remove_all(item.path());
  }

  test::ProjectFolder folder_;
};

// The sort checks that PackNameLengthTable is a permutation of 0 to 255, with 24 entries out of
// place. The last loop checks that, for every length, the table at 255 minus its code gives the
// length back.
TEST(LoaderTablesTest, ScriptKeyAndNameLengthTable) {
  BuildLoaderTables();
  EXPECT_EQ(g_scriptKey, (std::array<uint8_t, 4>{0xF5, 0xF1, 0x9E, 0xFF}));
  EXPECT_EQ(MakeScriptKey(), g_scriptKey);
  std::array<uint8_t, 256> sorted = PackNameLengthTable;
  std::sort(sorted.begin(), sorted.end());
  int moved = 0;
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(sorted[i], i);
    moved += PackNameLengthTable[i] != i;
  }
  EXPECT_EQ(moved, 24);
  for (int length = 0; length < 256; ++length)
    EXPECT_EQ(PackNameLengthTable[255 - PackNameLengthCode(static_cast<uint8_t>(length))], length);
}

// The six entries cover noise stored, text compressed, empty stored and compressed, a stored type
// differing from the extension, and the configuration file's name.
TEST_F(PacksTest, ReadsStoredCompressedAndEmptyEntries) {
  PackDescription p;
  p.entries.push_back(Entry("image\\bg01.png", Content(5000, 1, false)));
  p.entries.push_back(Entry("script\\long.txt", Content(20000, 2), true));
  p.entries.push_back(Entry("empty.txt", {}));
  p.entries.push_back(Entry("empty.dat", {}, true));
  p.entries.push_back(Entry("image\\ev01.png", Content(300, 3)));
  p.entries.back().type = FILE_TYPE_VCG;
  p.entries.push_back(Entry("VTBIN\\VTCFG.VBN", {1, 2, 3}));
  Write("data.vpf", p);
  ASSERT_EQ(BuildPackIndex(), 0);
  EXPECT_TRUE(ErrorReports().empty());
  EXPECT_EQ(g_packCount, 1);
  EXPECT_EQ(g_packEntryCount, 6);
  EXPECT_EQ(g_projectPacked, 1);  // the configuration's name in any case

  // Each entry, empty ones included, must come back byte for byte with a buffer set.
  for (const PackEntry& e : p.entries) {
    SCOPED_TRACE(e.name);
    const ReadResult r = Read(e.name.c_str());
    ASSERT_EQ(r.found, SOURCE_PACK);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.bytes, e.data);
    EXPECT_TRUE(r.dataSet);
  }
  EXPECT_EQ(Read("image\\bg01.png").type, FILE_TYPE_PNG);
  EXPECT_EQ(Read("image\\ev01.png").type, FILE_TYPE_VCG);  // the stored type wins over the name

  // The key is the hash of the name as asked; only the name compare ignores case.
  EXPECT_EQ(Read("IMAGE\\BG01.PNG").found, 0);
  EXPECT_EQ(Read("image\\bg02.png").found, 0);
  // A 300-character name finds nothing rather than failing.
  EXPECT_EQ(Read(std::string(300, 'a').c_str()).found, 0);

  ResourceLocation location;
  ASSERT_EQ(FindInPackIndex(&location, "empty.txt"), SOURCE_PACK);
  EXPECT_EQ(location.source, SOURCE_PACK);
  EXPECT_EQ(location.packNumber, 0);
  // The record of the fourth entry... the third: behind two records; the
  // position is that of its compression byte.
  EXPECT_EQ(location.entryPosition, 32 + (27 + 14) + (27 + 15) + 6 + 9);
  EXPECT_EQ(g_packPaths[0], ".\\data.vpf");
}

TEST_F(PacksTest, RegistrationOfHeaders) {
  struct Case {
    const char* what;
    bool badMagic;
    uint32_t version;
    int result;
    int32_t code;
    int32_t packs;
  };
  // A bad magic skips the file with no report and no pack. Version 233 is refused: the build
  // returns -1 and reports 104120 with quitFlag 1 and the path in the message. Versions 234, 494
  // and 9999 all register.
  const Case CASES[] = {
      {"not a pack", true, 494, 0, 0, 0},     {"version 233", false, 233, -1, 104120, 0},
      {"version 234", false, 234, 0, 0, 1},   {"version 494", false, 494, 0, 0, 1},
      {"version 9999", false, 9999, 0, 0, 1},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.what);
    ResetAll();
    PackDescription p = Named({"a.txt"});
    p.version = c.version;
    p.damage.badMagic = c.badMagic;
    Write("notes.vpf", p);
    EXPECT_EQ(BuildPackIndex(), c.result);
    EXPECT_EQ(ReportedCodes(), c.code == 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.code});
    if (c.code != 0) {
      EXPECT_EQ(ErrorReports()[0].quitFlag, 1);
      EXPECT_NE(ErrorReports()[0].message.find(".\\notes.vpf"), std::string::npos);
    }
    EXPECT_EQ(g_packCount, c.packs);
    EXPECT_EQ(Read("a.txt").found, c.packs == 1 ? SOURCE_PACK : 0);
  }
  // Files too short to hold a header are not packs either.
  ResetAll();
  // The folder still holds notes.vpf from the last case, so it is cleared; a 3-byte file is then
  // ignored without any report.
  ClearFolder();
  WriteBytes("tiny.vpf", {'V', 'P', 'F'});
  EXPECT_EQ(BuildPackIndex(), 0);
  EXPECT_TRUE(ErrorReports().empty());
  EXPECT_EQ(g_packCount, 0);
}

TEST_F(PacksTest, AtMostOneHundredPacks) {
  // The files are named p100 to p199. The folder is not cleared after the first build, so writing
  // p200 makes 101 packs; the build then fails with 104130, the message naming the limit, and no
  // entries are kept.
  for (int i = 0; i < 100; ++i) Write("p" + std::to_string(100 + i) + ".vpf", Named({"f" + std::to_string(i)}));
  ASSERT_EQ(BuildPackIndex(), 0);
  EXPECT_EQ(g_packCount, 100);
  EXPECT_EQ(Text(Read("f99")), "f99");

  ResetAll();
  Write("p200.vpf", Named({"f100"}));
  EXPECT_EQ(BuildPackIndex(), -1);
  EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{104130});
  EXPECT_NE(ErrorReports()[0].message.find("100"), std::string::npos);
  EXPECT_EQ(g_packEntryCount, 0);
}

TEST_F(PacksTest, AtMostOneHundredThousandEntries) {
  PackDescription big;
  // 99,999 empty entries without repair records keep the file small; b.vpf's one entry brings the
  // total to exactly 100,000, which is accepted. Rewriting b.vpf with two entries makes 100,001
  // and fails with 104140.
  for (int i = 0; i < 99999; ++i) {
    PackEntry e;
    e.name = "e" + std::to_string(i);
    e.repairRecord = false;
    big.entries.push_back(std::move(e));
  }
  Write("a.vpf", big);
  Write("b.vpf", Named({"last"}));
  ASSERT_EQ(BuildPackIndex(), 0);
  EXPECT_EQ(g_packEntryCount, 100000);
  EXPECT_EQ(Read("e0").result, 0);
  EXPECT_EQ(Read("e99998").found, SOURCE_PACK);
  EXPECT_EQ(Text(Read("last")), "last");

  ResetAll();
  Write("b.vpf", Named({"last", "one more"}));
  EXPECT_EQ(BuildPackIndex(), -1);
  EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{104140});
  EXPECT_NE(ErrorReports()[0].message.find("100000"), std::string::npos);
}

TEST_F(PacksTest, DuplicateNamesInOrdinaryPacksEndTheBuild) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::vector<std::string>>> packs;
  };
  // Duplicates in two packs, within one pack, and across the start folder and pac all fail the
  // build with 104150. Unlike the header refusals, these reports carry quitFlag 0, and the message
  // puts the name in brackets.
  const Case CASES[] = {
      {"two packs", {{"a.vpf", {"bg.png"}}, {"b.vpf", {"x.png", "bg.png"}}}},
      {"one pack", {{"a.vpf", {"bg.png", "y.png", "bg.png"}}}},
      {"start folder and pac", {{"a.vpf", {"bg.png"}}, {"pac/b.vpf", {"bg.png"}}}},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.what);
    ResetAll();
    ClearFolder();
    for (const auto& [file, names] : c.packs) Write(file, Named(names));
    EXPECT_EQ(BuildPackIndex(), -1);
    ASSERT_EQ(ReportedCodes(), std::vector<int32_t>{104150});
    EXPECT_EQ(ErrorReports()[0].quitFlag, 0);
    EXPECT_NE(ErrorReports()[0].message.find("[bg.png]"), std::string::npos);
    EXPECT_EQ(Read("bg.png").found, 0);  // a failed build leaves no index
  }
}

TEST_F(PacksTest, UpdatePacksReplaceEarlierEntries) {
  // An update entry whose key is that of "BG.png": the names are compared
  // without case, so it retires the earlier entry.
  PackDescription caseFolded = Named({"bg.png"}, "@update");
  // 6 is the length of "BG.png". Only the key is set, while the entry's name stays "bg.png".
  caseFolded.entries[0].damage.key = MurmurHash2("BG.png", 6);
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, PackDescription>> packs;
    const char* asked;
    std::string expected;
  };
  // An update pack's entry replaces an earlier entry of the same key and folded name. A higher
  // update number wins whatever order the files were written in, a later entry in one update wins
  // over an earlier one, and pac wins over the start folder for the same number. Entries with
  // equal folded names but different keys stay apart.
  const Case CASES[] = {
      {"update over data",
       {{"data.vpf", Named({"bg.png"}, "@data")}, {"update2.vpf", Named({"bg.png"}, "@u2")}},
       "bg.png",
       "bg.png@u2"},
      {"higher update wins",
       {{"update3.vpf", Named({"bg.png"}, "@u3")},
        {"data.vpf", Named({"bg.png"}, "@data")},
        {"update2.vpf", Named({"bg.png"}, "@u2")}},
       "bg.png",
       "bg.png@u3"},
      {"later in one update",
       {{"update1.vpf",
         [] {
           PackDescription p = Named({"bg.png"}, "@first");
           p.entries.push_back(Entry("bg.png", {'2'}));
           return p;
         }()}},
       "bg.png",
       "2"},
      {"pac replaces the start folder's update",
       {{"update1.vpf", Named({"bg.png"}, "@start")}, {"pac/update1.vpf", Named({"bg.png"}, "@pac")}},
       "bg.png",
       "bg.png@pac"},
      {"names compared without case",
       {{"data.vpf", Named({"BG.png"}, "@data")}, {"update1.vpf", caseFolded}},
       "BG.png",
       "bg.png@update"},
      {"different keys are different names",
       {{"data.vpf", Named({"BG.png"}, "@data")}, {"update1.vpf", Named({"bg.png"}, "@update")}},
       "BG.png",
       "BG.png@data"},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.what);
    ResetAll();
    ClearFolder();
    for (const auto& [file, pack] : c.packs) Write(file, pack);
    ASSERT_EQ(BuildPackIndex(), 0);
    EXPECT_TRUE(ErrorReports().empty());
    EXPECT_EQ(Text(Read(c.asked)), c.expected);
  }
}

TEST_F(PacksTest, NamesSharingAKeyStayApart) {
  // Each pair of names shares a key, as the asserts check: one pair inside one ordinary pack, the
  // other across an update pack and a data pack. Since the names differ, neither pair counts as a
  // duplicate or a replacement.
  ASSERT_EQ(MurmurHash2("img\\c213080.png", 15), MurmurHash2("img\\c428934.png", 15));
  Write("data.vpf", Named({"img\\c213080.png", "img\\c428934.png"}));
  Write("update1.vpf", Named({"img\\c004164.png"}));
  Write("data2.vpf", Named({"img\\c053608.png"}));
  ASSERT_EQ(MurmurHash2("img\\c004164.png", 15), MurmurHash2("img\\c053608.png", 15));
  ASSERT_EQ(BuildPackIndex(), 0);
  for (const char* name : {"img\\c213080.png", "img\\c428934.png", "img\\c004164.png", "img\\c053608.png"})
    EXPECT_EQ(Text(Read(name)), name);
}

// The index build against the check entry by entry (every earlier entry of
// the same key and name: a duplicate in an ordinary pack, retired by an
// update pack, its key flipping 0 <-> 1), on random packs whose few keys and
// names collide often, retired keys included.
TEST_F(PacksTest, DuplicateCheckMatchesTheEntryByEntryWalk) {
  // "a"/"A" fold together; the two-byte names differ only in a trail byte
  // that is a letter, which is never folded.
  const std::vector<std::string> NAMES = {"a", "A", "b", "\x83\x41", "\x83\x61"};
  const uint32_t KEYS[] = {0, 1, 7};
  // A lead byte only skips the next byte when one follows, so a lone lead byte at the end is left
  // as it is; only A to Z are lowered.
  const auto fold = [](const std::string& name) {
    std::string out = name;
    for (size_t i = 0; i < out.size(); ++i) {
      if (IsLeadByte(out[i]) && i + 1 < out.size()) {
        ++i;
      } else if (out[i] >= 'A' && out[i] <= 'Z') {
        out[i] = static_cast<char>(out[i] - 'A' + 'a');
      }
    }
    return out;
  };
  struct Model {
    uint32_t key;
    std::string name;
    int pack;
    int ordinal;
  };
  uint32_t x = 12345;
  // A fixed-seed generator, so every trial repeats exactly from run to run.
  const auto next = [&](uint32_t n) {
    x = x * 1103515245u + 12345u;
    return (x >> 16) % n;
  };
  const char* const FILES[] = {"data.vpf", "update1.vpf", "update2.vpf"};
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    ResetAll();
    ClearFolder();
    std::vector<Model> model;
    bool duplicate = false;
    for (int p = 0; p < 3; ++p) {
      PackDescription pack;
      // The data pack gets 1 to 3 entries; each update pack gets 1 to 6.
      const uint32_t entries = 1 + next(p == 0 ? 3 : 6);
      for (uint32_t i = 0; i < entries; ++i) {
        PackEntry e = Entry(NAMES[next(NAMES.size())], {'x'});
        e.damage.key = KEYS[next(3)];
        // Each new entry is matched against every earlier entry with the same key and folded name,
        // in earlier packs and earlier in its own pack. In the data pack a match is a duplicate,
        // after which no further matching is done. In an update pack the earlier entry's key
        // moves: 7 or 1 becomes 0, and 0 becomes 1, so a retired key can be matched again later.
        for (Model& earlier : model) {
          if (duplicate || earlier.key != *e.damage.key || fold(earlier.name) != fold(e.name)) continue;
          if (p == 0)
            duplicate = true;
          else
            earlier.key = earlier.key == 0 ? 1 : 0;
        }
        model.push_back({*e.damage.key, e.name, p, static_cast<int>(i)});
        pack.entries.push_back(std::move(e));
      }
      Write(FILES[p], pack);
    }
    if (duplicate) {
      EXPECT_EQ(BuildPackIndex(), -1);
      EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{104150});
      continue;
    }
    ASSERT_EQ(BuildPackIndex(), 0);
    // Each entry's key, by pack and place in the pack.
    std::vector<std::tuple<int, int32_t, uint32_t>> built;  // pack, position, key
    // Sorting by pack and then position lines the built items up with the model, which was filled
    // in pack order and then place in the pack. Only pack and key are compared.
    for (const PackIndexItem& item : g_packIndex) built.emplace_back(item.packNumber, item.position, item.key);
    std::sort(built.begin(), built.end());
    ASSERT_EQ(built.size(), model.size());
    for (size_t i = 0; i < model.size(); ++i) {
      EXPECT_EQ(std::get<0>(built[i]), model[i].pack) << i;
      EXPECT_EQ(std::get<2>(built[i]), model[i].key) << i << " " << model[i].name;
    }
  }
}

TEST_F(PacksTest, ScansTheStartFolderThenPac) {
  // Only .vpf files in the start folder and directly in pac are registered, start folder first and
  // in name order within each folder. deeper/, other/ and notes.txt are skipped. update4 is
  // recorded at g_updatePackPaths[3].
  Write("pac/c.vpf", Named({"c"}));
  Write("pac/update4.vpf", Named({"u"}));
  Write("pac/deeper/d.vpf", Named({"d"}));
  Write("other/e.vpf", Named({"e"}));
  Write("notes.txt", Named({"f"}));
  Write("b.vpf", Named({"b"}));
  Write("a.vpf", Named({"a"}));
  ASSERT_EQ(BuildPackIndex(), 0);
  EXPECT_EQ(g_packPaths, (std::vector<std::string>{".\\a.vpf", ".\\b.vpf", ".\\pac\\c.vpf", ".\\pac\\update4.vpf"}));
  EXPECT_EQ(g_updatePackPaths[3], ".\\pac\\update4.vpf");
  EXPECT_EQ(Text(Read("u")), "u");
  EXPECT_EQ(Read("d").found, 0);
  EXPECT_EQ(Read("e").found, 0);
  EXPECT_EQ(Read("f").found, 0);
}

// Damage to one entry of several blocks, the last one short.
struct DamageCase {
  const char* what;
  tools::PackEntryDamage damage;
  bool repairRecord;
  int result;
  int32_t code;
};

std::vector<DamageCase> DamageCases(size_t storedSize) {
  // blocks is the stored size in 1024-byte blocks, rounded up. For the stored 6,000-byte case that
  // is 6 blocks, the last holding 880 bytes. There, offsets 2048, 2049 and 3000 all fall in block
  // 2 and are repaired, while 10 and 1034 fall in blocks 0 and 1 and are refused. The four
  // repair-record changes are refused even though only one data byte was flipped.
  const size_t last = storedSize - 1;
  const auto blocks = static_cast<uint32_t>((storedSize + 1023) / 1024);
  std::vector<DamageCase> cases = {
      {"intact", {}, true, 0, 0},
      {"first block", Damage([&](auto& d) { d.flipStoredBytes = {3}; }), true, 0, 0},
      {"middle block, several bytes", Damage([&](auto& d) {
         d.flipStoredBytes = {2048, 2049, 3000};
       }),
       true, 0, 0},
      {"last, short block", Damage([&](auto& d) { d.flipStoredBytes = {last}; }), true, 0, 0},
      {"two blocks", Damage([&](auto& d) {
         d.flipStoredBytes = {10, 1034};
       }),
       true, -2, 104100},
      {"parity only", Damage([&](auto& d) { d.flipParityBytes = {5}; }), true, 0, 0},
      {"no repair record", Damage([&](auto& d) { d.flipStoredBytes = {3}; }), false, -2, 104100},
      {"parity length 512", Damage([&](auto& d) {
         d.flipStoredBytes = {3};
         d.parityLength = 512;
       }),
       true, -2, 104100},
      {"wrong block count", Damage([&](auto& d) {
         d.flipStoredBytes = {3};
         d.blockCount = blocks + 1;
       }),
       true, -2, 104100},
      {"huge block count", Damage([&](auto& d) {
         d.flipStoredBytes = {3};
         d.blockCount = 0xFFFFFFFF;
       }),
       true, -2, 104100},
      {"block and parity", Damage([&](auto& d) {
         d.flipStoredBytes = {3};
         d.flipParityBytes = {3};
       }),
       true, -2, 104100},
  };
  return cases;
}

TEST_F(PacksTest, DamagedEntriesAreRepairedOrRefused) {
  for (const bool compress : {false, true}) {
    // The probe pack is built only to learn the entry's stored size: the compressed stream's size
    // when compressed, the plain size when stored.
    const std::vector<uint8_t> content = compress ? Content(40000, 7) : Content(6000, 8, false);
    PackDescription probe;
    probe.entries.push_back(Entry("x.dat", content, compress));
    const std::vector<uint8_t> intact = tools::BuildPack(probe);
    tools::PackListing listing;
    std::string error;
    ASSERT_TRUE(tools::ReadPackListing(intact, &listing, &error));
    const uint32_t storedSize = compress ? listing.entries[0].storedSize : listing.entries[0].size;
    // Over 3100 so offset 3000 lies inside; not a multiple of 1024 so the last block is short.
    ASSERT_GT(storedSize, 3100u);
    ASSERT_NE(storedSize % 1024, 0u);
    for (const DamageCase& c : DamageCases(storedSize)) {
      SCOPED_TRACE(std::string(compress ? "compressed, " : "stored, ") + c.what);
      ResetAll();
      PackDescription p;
      p.entries.push_back(Entry("x.dat", content, compress));
      p.entries.back().repairRecord = c.repairRecord;
      p.entries.back().damage = c.damage;
      p.entries.push_back(Entry("next.dat", {'o', 'k'}));
      Write("data.vpf", p);
      ASSERT_EQ(BuildPackIndex(), 0);
      const ReadResult r = Read("x.dat");
      EXPECT_EQ(r.result, c.result);
      if (c.result == 0) {
        EXPECT_EQ(r.bytes, content);
        EXPECT_TRUE(ErrorReports().empty());
      } else {
        EXPECT_FALSE(r.dataSet);
        ASSERT_EQ(ReportedCodes(), std::vector<int32_t>{c.code});
        EXPECT_EQ(ErrorReports()[0].quitFlag, 1);
        // A refused read names both the pack and the entry, and the entry after it must still
        // read.
        EXPECT_NE(ErrorReports()[0].message.find("PacFile = .\\data.vpf\nFile = x.dat"), std::string::npos);
      }
      EXPECT_EQ(Text(Read("next.dat")), "ok");
    }
  }
}

TEST_F(PacksTest, StreamsThatRunPastTheirSizeAreRepairedFirst) {
  // Find a byte of the stream whose damage makes it inflate to more than
  // the entry's size.
  const std::vector<uint8_t> content = Content(20000, 11);
  uLongf room = compressBound(static_cast<uLong>(content.size()));
  std::vector<uint8_t> stream(room);
  // Level 1 is used here and again for the pack below. The search starts at byte 2 and stops 4
  // bytes before the end, leaving out zlib's 2-byte header and 4-byte checksum. Z_BUF_ERROR means
  // the damaged stream would inflate past the content's size.
  ASSERT_EQ(compress2(stream.data(), &room, content.data(), static_cast<uLong>(content.size()), 1), Z_OK);
  stream.resize(room);
  std::optional<size_t> overflowAt;
  std::vector<uint8_t> out(content.size());
  for (size_t i = 2; i + 4 < stream.size() && !overflowAt; ++i) {
    std::vector<uint8_t> damaged = stream;
    damaged[i] ^= 0xFF;
    uLongf produced = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &produced, damaged.data(), static_cast<uLong>(damaged.size())) == Z_BUF_ERROR)
      overflowAt = i;
  }
  ASSERT_TRUE(overflowAt.has_value());

  PackDescription p;
  p.compressionLevel = 1;
  p.entries.push_back(Entry("a.txt", content, true));
  p.entries.back().damage.flipStoredBytes = {*overflowAt};
  Write("data.vpf", p);
  ASSERT_EQ(BuildPackIndex(), 0);
  const ReadResult r = Read("a.txt");
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.bytes, content);
  EXPECT_TRUE(ErrorReports().empty());
}

TEST_F(PacksTest, IntactStreamsOfTheWrongSize) {
  struct Case {
    const char* what;
    int64_t sizeChange;
    int32_t code;
  };
  // Too small: the intact stream does not fit (an internal error); too
  // large: it ends short, and the block's tail would never be written.
  for (const Case& c : {Case{"size too small", -10, 900040}, Case{"size too large", +10, 104100}}) {
    SCOPED_TRACE(c.what);
    ResetAll();
    PackDescription p;
    p.entries.push_back(Entry("a.txt", Content(5000, 4), true));
    p.entries.back().damage.size = static_cast<uint32_t>(5000 + c.sizeChange);
    Write("data.vpf", p);
    ASSERT_EQ(BuildPackIndex(), 0);
    const ReadResult r = Read("a.txt");
    EXPECT_EQ(r.result, -2);
    EXPECT_FALSE(r.dataSet);
    EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{c.code});
  }
}

TEST_F(PacksTest, RecordsPointingOutsideThePack) {
  struct Case {
    const char* what;
    tools::PackEntryDamage damage;
    int result;
    int32_t code;
  };
  // Every bad record still lets the build succeed and fails only its read. Offsets and sizes out
  // of range give -2 with 104100, and compression 2 gives -3 with 901040.
  const Case CASES[] = {
      {"data offset past the end", Damage([&](auto& d) { d.dataOffset = 1u << 20; }), -2, 104100},
      {"data offset beyond 2^63", Damage([&](auto& d) { d.dataOffset = ~0ull; }), -2, 104100},
      {"size past the end", Damage([&](auto& d) { d.size = 0xFFFFFFF0u; }), -2, 104100},
      {"compression 2", Damage([&](auto& d) { d.compression = 2; }), -3, 901040},
      {"stored size past the end", Damage([&](auto& d) {
         d.compression = 1;
         d.storedSize = 0x7FFFFFFF;
       }),
       -2, 104100},
      {"size beyond any stream", Damage([&](auto& d) {
         d.compression = 1;
         d.size = 0xFFFFFFFFu;
         d.storedSize = 10;
       }),
       -2, 104100},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.what);
    ResetAll();
    PackDescription p;
    p.entries.push_back(Entry("a.txt", Content(3000, 5)));
    p.entries.back().damage = c.damage;
    Write("data.vpf", p);
    ASSERT_EQ(BuildPackIndex(), 0);
    const ReadResult r = Read("a.txt");
    EXPECT_EQ(r.result, c.result);
    EXPECT_FALSE(r.dataSet);
    EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{c.code});
  }
}

TEST_F(PacksTest, TruncatedPacks) {
  PackDescription p;
  p.entries.push_back(Entry("a.txt", Content(3000, 5)));
  p.entries.push_back(Entry("b.txt", Content(3000, 6), true));
  const std::vector<uint8_t> whole = tools::BuildPack(p);
  tools::PackListing listing;
  std::string error;
  ASSERT_TRUE(tools::ReadPackListing(whole, &listing, &error));
  // 32 header bytes, two 27-byte records, and the names a.txt and b.txt at 5 characters each: 96
  // bytes in all.
  const size_t indexEnd = 32 + 27 * 2 + 10;
  // Cut inside the index: the build fails with the box. Cut inside an
  // entry's data or repair record: that entry fails with 104100 when read.
  for (size_t cut : {size_t{40}, indexEnd - 1}) {
    SCOPED_TRACE(cut);
    ResetAll();
    WriteBytes("data.vpf", std::vector<uint8_t>(whole.begin(), whole.begin() + cut));
    EXPECT_EQ(BuildPackIndex(), -1);
    EXPECT_EQ(plat::CountRecorded("MessageBox"), 1u);
  }
  const size_t aData = listing.entries[0].dataOffset;
  const size_t bData = listing.entries[1].dataOffset;
  struct Cut {
    size_t at;
    int a;
    int b;
  };
  for (const Cut& c :
       {Cut{aData + 100, -2, -2}, Cut{bData - 500, 0, -2}, Cut{bData + 10, 0, -2}, Cut{whole.size() - 1, 0, 0}}) {
    SCOPED_TRACE(c.at);
    ResetAll();
    WriteBytes("data.vpf", std::vector<uint8_t>(whole.begin(), whole.begin() + c.at));
    ASSERT_EQ(BuildPackIndex(), 0);
    EXPECT_EQ(Read("a.txt").result, c.a);
    EXPECT_EQ(Read("b.txt").result, c.b);
  }
}

TEST_F(PacksTest, BrokenIndexesEndTheBuild) {
  struct Case {
    const char* what;
    tools::PackDamage damage;
  };
  // Each broken index fails the whole build with one message box, no entries kept and no name
  // found.
  const Case CASES[] = {
      {"last record crosses the index end", WholeDamage([&](auto& d) { d.lastRecordPastIndex = true; })},
      {"index size past the file", WholeDamage([&](auto& d) { d.indexSize = 0xFFFFFF00u; })},
      {"more records than the index holds", WholeDamage([&](auto& d) { d.entryCount = 3; })},
      {"count beyond every limit of the index", WholeDamage([&](auto& d) { d.entryCount = 90000; })},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.what);
    ResetAll();
    PackDescription p = Named({"a.txt", "b.txt"});
    p.damage = c.damage;
    Write("data.vpf", p);
    EXPECT_EQ(BuildPackIndex(), -1);
    EXPECT_EQ(plat::CountRecorded("MessageBox"), 1u);
    EXPECT_EQ(g_packEntryCount, 0);
    EXPECT_EQ(Read("a.txt").found, 0);
  }
}

TEST_F(PacksTest, EmbeddedPackInTheProgramFile) {
  PackDescription p = Named({"vtbin\\vtcfg.vbn", "image\\bg.png"}, "@embedded");
  p.entries.push_back(Entry("big.txt", Content(8000, 9), true));
  p.entries.back().damage.flipStoredBytes = {1500};
  const std::vector<uint8_t> program(1000, 0xCC);
  WriteBytes("game.bin", tools::AppendPackToProgram(program, tools::BuildPack(p)));
  Write("data.vpf", Named({"beside.png"}));
  Write("update1.vpf", Named({"image\\bg.png"}, "@update"));
  // With embedded data and a packed project, only the pack appended to the program file is
  // registered. data.vpf and update1.vpf beside it are not used, so beside.png is missing and
  // bg.png comes from the embedded pack. The one flipped byte in big.txt is repaired.
  std::snprintf(g_programPath, sizeof g_programPath, "game.bin");
  g_embeddedData = 1;
  g_projectPacked = 1;
  g_recordedSize = 1000;
  g_appendedPackOffset = 16;

  ASSERT_EQ(BuildPackIndex(), 0);
  EXPECT_EQ(g_packPaths, std::vector<std::string>{EMBEDDED_PACK_PATH});
  EXPECT_EQ(Text(Read("image\\bg.png")), "image\\bg.png@embedded");
  EXPECT_EQ(Read("big.txt").bytes, Content(8000, 9));
  EXPECT_EQ(Read("beside.png").found, 0);
  EXPECT_TRUE(ErrorReports().empty());

  // A missing program file: the registration reports (naming the program
  // file, not the placeholder) and the build goes on without the pack.
  ResetPackIndex();
  std::snprintf(g_programPath, sizeof g_programPath, "missing.bin");
  EXPECT_EQ(BuildPackIndex(), 0);
  EXPECT_EQ(g_packCount, 0);
  ASSERT_EQ(ReportedCodes(), std::vector<int32_t>{901040});
  EXPECT_NE(ErrorReports()[0].message.find("[missing.bin]"), std::string::npos);
}

TEST_F(PacksTest, DevelopmentStartOpensPacksInTheProgramFolder) {
  Write("data.vpf", Named({"a.txt"}));
  ASSERT_EQ(BuildPackIndex(), 0);
  // The pack holds no configuration entry, so the project counts as unpacked.
  ASSERT_EQ(g_projectPacked, 0);
  std::snprintf(g_programFolder, sizeof g_programFolder, "%s/", folder_.path().c_str());
  const fs::path previous = fs::current_path();
  // Moving the working directory away shows the recorded .\data.vpf is opened relative to
  // g_programFolder. Only EXPECTs follow, so the old directory is always restored.
  fs::current_path(fs::temp_directory_path());
  EXPECT_EQ(Text(Read("a.txt")), "a.txt");
  // Once packed, the recorded path is opened as it stands.
  g_projectPacked = 1;
  EXPECT_EQ(Read("a.txt").result, -3);
  EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{901040});
  fs::current_path(previous);
}

TEST_F(PacksTest, FailedRegistrations) {
  // Registering a file that does not exist returns -2 and reports 901040.
  EXPECT_EQ(RegisterPackFile(".\\nowhere.vpf"), -2);
  EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{901040});
  // A refused update pack has made its report; the build goes on.
  ResetAll();
  Write("data.vpf", Named({"a"}));
  PackDescription old = Named({"b"});
  // A version-100 update pack is reported with 104120, but the build still returns 0 and keeps
  // data.vpf. An ordinary pack of version 233 instead makes the build return -1.
  old.version = 100;
  Write("update5.vpf", old);
  ASSERT_EQ(BuildPackIndex(), 0);
  EXPECT_EQ(g_packCount, 1);
  EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{104120});
  EXPECT_EQ(Text(Read("a")), "a");
}

// Single-byte changes and truncations of a small pack: the build
// and every read either succeed with the original bytes or fail cleanly.
TEST_F(PacksTest, MutationSweep) {
  PackDescription p;
  p.entries.push_back(Entry("s.bin", Content(1500, 1, false)));
  p.entries.push_back(Entry("c.txt", Content(4000, 2), true));
  p.entries.push_back(Entry("e.txt", {}));
  const std::vector<uint8_t> whole = tools::BuildPack(p);
  const std::string path = folder_.path() + "/data.vpf";
  // Only the pack index is reset between mutations. A failed build is accepted as it is; after a
  // successful one, each read must return the original bytes or leave no buffer.
  auto check = [&](const std::vector<uint8_t>& bytes) {
    ResetPackIndex();
    ASSERT_TRUE(tools::WriteFileBytes(path, bytes));
    if (BuildPackIndex() != 0) return;
    for (const PackEntry& e : p.entries) {
      const ReadResult r = Read(e.name.c_str());
      if (r.found == SOURCE_PACK && r.result == 0) {
        EXPECT_EQ(r.bytes, e.data) << e.name;
      } else {
        EXPECT_FALSE(r.dataSet);
      }
    }
  };
  // Every byte of the header, the index and the start of the data; a
  // stride through the rest (stored bytes, stream and repair records).
  for (size_t i = 0; i < whole.size(); i += (i < 300 ? 1 : 5)) {
    std::vector<uint8_t> bytes = whole;
    bytes[i] ^= static_cast<uint8_t>(0x5A + i);
    check(bytes);
  }
  // Every length below 200 is tried, then every 37th.
  for (size_t cut = 0; cut < whole.size(); cut += (cut < 200 ? 1 : 37))
    check(std::vector<uint8_t>(whole.begin(), whole.begin() + cut));
}

}  // namespace
}  // namespace vt
