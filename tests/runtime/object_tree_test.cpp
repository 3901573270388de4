#include "script/object_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/hash.h"
#include "common/window_record.h"
#include "desktop/menus.h"
#include "layers/layer_record.h"
#include "media/sound_channel.h"
#include "script/script_runtime.h"
#include "shell/tree_roots.h"
#include "tests/support/harness.h"

namespace vt {
namespace {

using test::ReportedCodes;

// Checks the list invariants of node's children: links agree both ways, the
// count is the list length, every child names node as its parent, and the
// priorities never decrease.
void CheckChildren(const ObjectNode* node) {
  int32_t count = 0;
  const ObjectNode* prev = nullptr;
  for (const ObjectNode* c = node->firstChild; c != nullptr; c = c->nextSibling) {
    ASSERT_EQ(c->prevSibling, prev);
    ASSERT_EQ(c->parent, node);
    if (prev != nullptr) {
      ASSERT_LE(prev->priority, c->priority);
    }
    prev = c;
    ASSERT_LE(++count, node->childCount) << "list longer than childCount";
  }
  ASSERT_EQ(node->lastChild, prev);
  ASSERT_EQ(count, node->childCount);
}

std::vector<std::string> ChildNames(const ObjectNode* node) {
  std::vector<std::string> names;
  for (const ObjectNode* c = node->firstChild; c != nullptr; c = c->nextSibling) names.emplace_back(c->name);
  return names;
}

class ObjectTreeTest : public testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override {
    for (ObjectNode* n : loose_) FreeNodeShell(n);
    ResetAll();
  }
  static void ResetAll() { ResetEngine(); }

  // A detached folder node that the test owns (its children too).
  ObjectNode* Folder() {
    auto* folder = static_cast<ObjectNode*>(std::calloc(1, sizeof(ObjectNode)));
    loose_.push_back(folder);
    return folder;
  }
  // A node under root, freed at the end of the test with the root's subtree
  // or, when it was unlinked for good, through loose_.
  ObjectNode* Make(ObjectNode* root, const char* path, int64_t priority, int8_t isGroup = 0) {
    ObjectNode* node = CreateNode(root, path, priority, isGroup);
    if (node != nullptr) owned_.push_back(node);
    return node;
  }
  // Frees the nodes the test created under a detached folder.
  void FreeCreated() {
    for (ObjectNode* n : owned_) FreeNodeShell(n);
    owned_.clear();
  }

  std::vector<ObjectNode*> loose_;
  std::vector<ObjectNode*> owned_;
};

struct ResolveCase {
  const char* path;
  const char* base;
  int8_t allowBlanks;
  const char* out;
  int8_t result;
};

TEST_F(ObjectTreeTest, ResolvePathCases) {
  const ResolveCase cases[] = {
      // Joined to the base without further checks.
      {"a", "W0", 0, "W0/a", 0},
      {"a", "", 0, "a", 0},
      {"a b", "W0", 0, "W0/a b", 0},  // no blank check without '.', '/' or ':'
      {"", "W0", 0, "W0/", 0},
      {"\x95\x5C", "W0", 0, "W0/\x95\x5C", 0},
      {"\x81", "W0", 0, "W0/\x81", 0},  // a lone lead byte at the end
      // Groups, the root and the leading separator.
      {"a/", "W0", 0, "W0/a", 1},
      {":x", "W0/sub", 0, "x", 0},
      {":/x", "W0", 0, "x", 0},
      {"://x", "W0", 0, "/x", 0},  // only one '/' after the ':' is dropped
      {":", "W0", 0, "", 0},
      {"/x", "W0", 0, "W0/x", 0},  // a leading '/' is not the root
      {"/x", "", 0, "x", 0},
      {"/", "", 0, "", 0},
      {"x:y/", "W0", 0, "W0/x:y", 1},  // a ':' after the start is a name byte
      // Dot segments.
      {"../x", "W0/sub", 0, "W0/x", 0},
      {"../../x", "W0", 0, "x", 0},
      {"../../../x", "W0", 0, "x", 0},  // nothing above the root
      {"./x", "W0", 0, "W0/x", 0},
      {"a/../b", "", 0, "b", 0},
      {"ab/../b", "", 0, "b", 0},
      {"a/./b/", "W0", 0, "W0/a/b", 1},
      {"x/.", "W0", 0, "W0/x/.", 0},  // dots without a following '/' are a name
      {"x/..", "W0", 0, "W0/x/..", 0},
      {"..x/", "W0", 0, "W0/..x", 1},
      {"a//b", "W0", 0, "W0/a//b", 0},  // an empty segment stays
      {"a//../b", "W0", 0, "W0/b", 0},  // removes the segment with its separators
      {"../", "W0/sub", 0, "W0", 1},
      // Two-byte characters pass unchanged; their trail bytes are no separators.
      {"\x95\x5C/x", "W0", 0, "W0/\x95\x5C/x", 0},
      {"\x83\x5C/../y", "W0", 0, "W0/y", 0},
      {"./\x81", "W0", 0, "W0/\x81", 0},
      // Blanks are allowed only when asked for.
      {"./a b", "W0", 1, "W0/a b", 0},
      {"x/a b/", "W0", 1, "W0/x/a b", 1},
  };
  for (const auto& c : cases) {
    std::vector<char> out(PATH_BUFFER_SIZE, 'Z');
    EXPECT_EQ(ResolvePath(out.data(), c.path, c.base, c.allowBlanks), c.result) << c.path << " | " << c.base;
    EXPECT_STREQ(out.data(), c.out) << c.path << " | " << c.base;
  }
  EXPECT_TRUE(ReportedCodes().empty());
}

// Scripts move a current folder by resolving against it into itself.
TEST_F(ObjectTreeTest, ResolvePathIntoItsBase) {
  char folder[PATH_BUFFER_SIZE] = "W0/sub";
  EXPECT_EQ(ResolvePath(folder, "../x/", folder, 0), 1);
  EXPECT_STREQ(folder, "W0/x");
  EXPECT_EQ(ResolvePath(folder, "y", folder, 0), 0);
  EXPECT_STREQ(folder, "W0/x/y");
}

TEST_F(ObjectTreeTest, ResolvePathRefusesBlanks) {
  const ResolveCase cases[] = {
      {"./a b", "W0", 0, "", -1},    {"sub/a b", "W0", 0, "", -1},
      {":a b", "W0", 0, "", -1},     {"./x", "W 0", 0, "", -1},  // the base is part of the work path
      {"a b/../x", "W0", 0, "", -1},
  };
  for (const auto& c : cases) {
    ResetErrorReporter();
    std::vector<char> out(PATH_BUFFER_SIZE, 'Z');
    EXPECT_EQ(ResolvePath(out.data(), c.path, c.base, c.allowBlanks), -1) << c.path;
    EXPECT_STREQ(out.data(), "") << c.path;
    ASSERT_EQ(ReportedCodes(), std::vector<int32_t>{100242}) << c.path;
    EXPECT_EQ(ErrorReports()[0].quitFlag, 1);
  }
}

// Work paths and results of any length: a result that does not fit the
// 256-byte output is refused, one that fits after "../" is resolved.
TEST_F(ObjectTreeTest, ResolvePathLengthLimits) {
  const std::string base255(255, 'b');
  const std::string long4k(4000, 'p');
  const std::string base253 = "W0/" + std::string(250, 'c');
  struct LongCase {
    std::string path;
    std::string base;
    const char* out;
    int8_t result;
  } cases[] = {
      {"./x", base255, "", -1},
      {"x", base255, "", -1},        // the joined fast case too
      {long4k, "W0", "", -1},        // fast case, path alone too long
      {":" + long4k, "W0", "", -1},  // from the root
      {long4k + "/", "", "", -1},
      {"../x", base253, "W0/x", 0},  // work path too long, result short
      {"../" + long4k + "/../y", "W0/a", "W0/y", 0},
      {std::string(255, 'q'), "", nullptr, 0},  // exactly fills the buffer
      {std::string(256, 'q'), "", "", -1},
      {"./" + std::string(255, 'q'), "", nullptr, 0},
      {"./" + std::string(255, 'q') + "/", "", nullptr, 1},
      {std::string(254, 'q'), "W", "", -1},  // "W/" + 254 bytes = 256
  };
  for (const auto& c : cases) {
    ResetErrorReporter();
    std::vector<char> out(PATH_BUFFER_SIZE, 'Z');  // heap: ASan sees a write past it
    const int8_t result = ResolvePath(out.data(), c.path.c_str(), c.base.c_str(), 0);
    EXPECT_EQ(result, c.result) << c.path.size() << " | " << c.base.size();
    if (c.out != nullptr) {
      EXPECT_STREQ(out.data(), c.out);
    } else {
      EXPECT_EQ(std::strlen(out.data()), 255u);
    }
    EXPECT_EQ(ReportedCodes(), result < 0 ? std::vector<int32_t>{100242} : std::vector<int32_t>{});
  }
}

TEST_F(ObjectTreeTest, InsertOrdersByPriorityThenInsertion) {
  ObjectNode* folder = Folder();
  for (const auto& [name, priority] : std::vector<std::pair<const char*, int64_t>>{
           {"a", 5}, {"b", 1}, {"c", 5}, {"d", -1}, {"e", INT64_MIN}, {"f", INT64_MAX}, {"g", 1}}) {
    Make(folder, name, priority);
    CheckChildren(folder);
  }
  EXPECT_EQ(ChildNames(folder), (std::vector<std::string>{"e", "d", "b", "g", "a", "c", "f"}));
  EXPECT_EQ(NthChild(folder, 0), folder->firstChild);
  EXPECT_EQ(NthChild(folder, -5), folder->firstChild);
  EXPECT_EQ(NthChild(folder, 1), folder->firstChild);
  EXPECT_STREQ(NthChild(folder, 5)->name, "a");
  EXPECT_EQ(NthChild(folder, 7), folder->lastChild);
  EXPECT_EQ(NthChild(folder, 8), nullptr);
  EXPECT_EQ(NthChild(nullptr, 1), nullptr);
  EXPECT_EQ(NthChild(Folder(), 1), nullptr);
  FreeCreated();
}

TEST_F(ObjectTreeTest, UnlinkAndReinsert) {
  ObjectNode* folder = Folder();
  ObjectNode* only = Make(folder, "only", 3);
  UnlinkNode(only);
  EXPECT_EQ(folder->firstChild, nullptr);
  EXPECT_EQ(folder->lastChild, nullptr);
  EXPECT_EQ(folder->childCount, 0);
  EXPECT_EQ(only->parent, folder);  // the node keeps its fields
  EXPECT_STREQ(only->name, "only");

  // Reinserted, the node must not keep links into its old list.
  ObjectNode* a = Make(folder, "a", 1);
  ObjectNode* b = Make(folder, "b", 2);
  UnlinkNode(a);
  EXPECT_EQ(a->nextSibling, b);  // stale links are kept for walkers
  InsertChildByPriority(folder, a, 9);
  CheckChildren(folder);
  EXPECT_EQ(ChildNames(folder), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(a->nextSibling, nullptr);
  InsertChildByPriority(folder, only, 0);
  CheckChildren(folder);
  EXPECT_EQ(ChildNames(folder), (std::vector<std::string>{"only", "b", "a"}));
  EXPECT_EQ(NthChild(folder, 4), nullptr);

  // Unlinking twice leaves the others alone, also for a former only child.
  UnlinkNode(b);
  UnlinkNode(b);
  CheckChildren(folder);
  EXPECT_EQ(ChildNames(folder), (std::vector<std::string>{"only", "a"}));
  UnlinkNode(only);
  UnlinkNode(only);
  UnlinkNode(a);
  UnlinkNode(a);
  CheckChildren(folder);
  EXPECT_EQ(folder->childCount, 0);
  ObjectNode* c = Make(folder, "c", 0);
  UnlinkNode(a);  // a stale node whose old position is now c's
  CheckChildren(folder);
  EXPECT_EQ(folder->firstChild, c);
  UnlinkNode(nullptr);

  // Inserting a node that is still linked moves it instead of linking it twice.
  InsertChildByPriority(folder, b, 1);
  InsertChildByPriority(folder, b, -1);
  CheckChildren(folder);
  EXPECT_EQ(ChildNames(folder), (std::vector<std::string>{"b", "c"}));
  FreeCreated();
}

// Random inserts, unlinks, double unlinks, re-inserts and reorders against a
// model list kept stable-sorted by priority.
TEST_F(ObjectTreeTest, RandomListOperationsKeepInvariants) {
  ObjectNode* folder = Folder();
  std::mt19937 rng(12345);
  std::vector<ObjectNode*> model;  // the expected child order
  std::vector<ObjectNode*> out;    // unlinked nodes
  auto insertModel = [&](ObjectNode* n, int64_t priority) {
    auto at = std::upper_bound(model.begin(), model.end(), priority,
                               [](int64_t p, const ObjectNode* m) { return p < m->priority; });
    model.insert(at, n);
  };
  for (int step = 0; step < 10000; ++step) {
    const int64_t priority = static_cast<int64_t>(rng() % 7) - 3;
    const unsigned op = rng() % 10;
    if (op < 4 || model.empty()) {
      ObjectNode* n = Make(folder, std::to_string(step).c_str(), priority);
      insertModel(n, priority);
    } else if (op < 6) {
      const size_t k = rng() % model.size();
      ObjectNode* n = model[k];
      UnlinkNode(n);
      if (rng() % 2) UnlinkNode(n);
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(k));
      out.push_back(n);
    } else if (op < 8 && !out.empty()) {
      const size_t k = rng() % out.size();
      ObjectNode* n = out[k];
      UnlinkNode(n);  // not linked: nothing happens
      InsertChildByPriority(folder, n, priority);
      insertModel(n, priority);
      out.erase(out.begin() + static_cast<std::ptrdiff_t>(k));
    } else if (!model.empty()) {
      const size_t k = rng() % model.size();
      ObjectNode* n = model[k];
      SetNodeOrder(n, priority);
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(k));
      n->priority = priority;
      insertModel(n, priority);
    }
    ASSERT_NO_FATAL_FAILURE(CheckChildren(folder)) << "step " << step;
    if (step % 97 == 0) {
      std::vector<ObjectNode*> actual;
      for (ObjectNode* c = folder->firstChild; c != nullptr; c = c->nextSibling) actual.push_back(c);
      ASSERT_EQ(actual, model) << "step " << step;
    }
  }
  FreeCreated();
}

TEST_F(ObjectTreeTest, LookupModesTellGroupsFromPlainNodes) {
  ObjectNode* folder = Folder();
  ObjectNode* plain = Make(folder, "x", 1, 0);
  ObjectNode* group = Make(folder, "x", 2, 1);
  EXPECT_EQ(FindNodeByPath(folder, "x", 0), plain);
  EXPECT_EQ(FindNodeByPath(folder, "x", 1), group);
  EXPECT_EQ(FindNodeByPath(folder, "x", 2), plain);
  EXPECT_EQ(FindNodeByPath(folder, "x", -1), plain);
  SetNodeOrder(group, 0);
  EXPECT_EQ(FindNodeByPath(folder, "x", 2), group);
  EXPECT_EQ(FindNodeByPath(folder, "x", 0), plain);
  EXPECT_EQ(FindNodeByPath(folder, "y", 2), nullptr);
  EXPECT_EQ(FindNodeByPath(folder, "X", 2), nullptr);  // case matters
  EXPECT_EQ(FindChildSegment(folder, "x", 1), group);
  EXPECT_EQ(FindChildSegment(folder, "xy", 1), group);  // only the given bytes
  EXPECT_EQ(FindChildSegment(folder, "x", 0), nullptr);
  EXPECT_EQ(FindNodeByPath(nullptr, "x", 2), nullptr);
  EXPECT_EQ(FindNodeByPath(folder, nullptr, 2), nullptr);

  // Names are not unique: the first in child order wins.
  ObjectNode* twin = Make(folder, "x", -1, 0);
  EXPECT_EQ(FindNodeByPath(folder, "x", 0), twin);

  // A key match alone is not enough.
  ObjectNode* other = Make(folder, "other", -2, 0);
  other->key = plain->key;
  EXPECT_EQ(FindNodeByPath(folder, "x", 0), twin);
  EXPECT_TRUE(ReportedCodes().empty());
  FreeCreated();
}

TEST_F(ObjectTreeTest, NodeKeys) {
  ObjectNode* folder = Folder();
  ObjectNode* plain = Make(folder, "abc", 0, 0);
  ObjectNode* group = Make(folder, "abc", 0, 5);  // any non-zero value makes a group
  EXPECT_EQ(plain->key, 0x13577C9Bu);
  EXPECT_EQ(group->key, 0x93577C9Bu);
  EXPECT_EQ(group->isGroup, 1);
  EXPECT_EQ(plain->nameLength, 3);
  ObjectNode* high = Make(folder, "a", 0, 0);  // hash 0x92685F5E: bit 31 cleared
  EXPECT_EQ(high->key, 0x12685F5Eu);
  FreeCreated();
}

TEST_F(ObjectTreeTest, CreatesAndFindsNestedPaths) {
  CreateTreeRoots();
  ASSERT_NE(CreateNode(g_layerRoot, "W0/a", 0, 1), nullptr);
  ASSERT_NE(CreateNode(g_layerRoot, "W0/a/b", 0, 1), nullptr);
  ObjectNode* leaf = CreateNode(g_layerRoot, "W0/a/b/c", 7, 0);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->priority, 7);
  EXPECT_EQ(FindNodeByPath(g_layerRoot, "W0/a/b/c", 0), leaf);
  EXPECT_EQ(ResolveAndFind(g_layerRoot, "a/b/../b/c", "W0", 0), leaf);
  EXPECT_EQ(ResolveAndFind(g_layerRoot, ":W0/a/b/", "x", 0), leaf->parent);
  EXPECT_EQ(FindParentFolder("W0/a/b/c", g_layerRoot), leaf->parent);
  EXPECT_EQ(FindParentFolder("W0", g_layerRoot), g_layerRoot);
  // Missing folders: lookups give null silently.
  EXPECT_EQ(FindNodeByPath(g_layerRoot, "W0/zz/c", 0), nullptr);
  EXPECT_EQ(FindNodeByPath(g_layerRoot, "W0/a/b/c/", 0), nullptr);
  EXPECT_TRUE(ReportedCodes().empty());

  // Two-byte names whose trail byte is 0x5C, and a name ending in a lone lead byte.
  ObjectNode* kanji = CreateNode(g_layerRoot, "W0/\x95\x5C", 0, 1);
  ObjectNode* inner = CreateNode(g_layerRoot, "W0/\x95\x5C/\x83\x5C", 0, 0);
  ObjectNode* lone = CreateNode(g_layerRoot, "W0/\x81", 0, 0);
  ASSERT_NE(kanji, nullptr);
  ASSERT_NE(inner, nullptr);
  ASSERT_NE(lone, nullptr);
  EXPECT_EQ(inner->parent, kanji);
  EXPECT_EQ(FindNodeByPath(g_layerRoot, "W0/\x95\x5C/\x83\x5C", 0), inner);
  EXPECT_EQ(FindNodeByPath(g_layerRoot, "W0/\x81", 0), lone);
  EXPECT_EQ(lone->nameLength, 1);

  // An empty name is accepted (a path ending in a folder).
  ObjectNode* empty = CreateNode(g_layerRoot, "W0/a/", 0, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->nameLength, 0);
  EXPECT_EQ(FindNodeByPath(g_layerRoot, "W0/a/", 0), empty);
  EXPECT_TRUE(ReportedCodes().empty());
}

TEST_F(ObjectTreeTest, CreateNodeFailures) {
  static char folderText[] = "missing folder [%s]";
  g_errorTextTable[0] = {100230, folderText};
  g_errorTextCount = 1;
  CreateTreeRoots();
  ASSERT_NE(CreateNode(g_layerRoot, "W0/a", 0, 0), nullptr);  // plain: never a folder
  EXPECT_EQ(CreateNode(g_layerRoot, "W0/a/b", 0, 0), nullptr);
  ASSERT_EQ(ReportedCodes(), std::vector<int32_t>{100230});
  EXPECT_EQ(ErrorReports()[0].quitFlag, 1);
  EXPECT_EQ(ErrorReports()[0].message, "missing folder [a/]");

  ResetErrorReporter();
  EXPECT_EQ(CreateNode(g_layerRoot, nullptr, 0, 0), nullptr);
  EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{900020});

  ResetErrorReporter();
  const int32_t before = FindNodeByPath(g_layerRoot, "W0", 1)->childCount;
  EXPECT_EQ(CreateNode(g_layerRoot, "W1/x", 0, 0), nullptr);
  EXPECT_EQ(ReportedCodes(), std::vector<int32_t>{100230});
  EXPECT_EQ(FindNodeByPath(g_layerRoot, "W0", 1)->childCount, before);
}

// A path that does not resolve finds nothing, even though the empty path
// would name the empty task group.
TEST_F(ObjectTreeTest, ResolveAndFindRefusesUnresolvedPaths) {
  CreateTreeRoots();
  ObjectNode* group = g_taskRoot->firstChild;
  EXPECT_EQ(ResolveAndFind(g_taskRoot, ":/", "", 0), nullptr);  // "" as a plain node
  EXPECT_EQ(FindNodeByPath(g_taskRoot, "", 2), group);
  EXPECT_EQ(ResolveAndFind(g_taskRoot, "./a b", "", 0), nullptr);
  EXPECT_EQ(ResolveAndFind(g_taskRoot, std::string(300, 'x').c_str(), "", 0), nullptr);
  EXPECT_EQ(ReportedCodes(), (std::vector<int32_t>{100242, 100242}));
  EXPECT_EQ(ResolveAndFind(g_taskRoot, "SYSTEM", g_taskFolder, 0), g_taskRoot->lastChild);
}

TEST_F(ObjectTreeTest, StartUpTree) {
  MainWindow().logicalWidth = 800;
  MainWindow().logicalHeight = 600;
  CreateTreeRoots();
  EXPECT_TRUE(ReportedCodes().empty());
  EXPECT_STREQ(g_layerFolder, "W0");
  EXPECT_STREQ(g_taskFolder, "");
  EXPECT_STREQ(g_soundFolder, "S0");
  EXPECT_STREQ(g_menuFolder, "M0");

  ASSERT_NE(g_layerRoot, nullptr);
  EXPECT_EQ(g_layerRoot->name, nullptr);
  EXPECT_EQ(g_layerRoot->parent, nullptr);
  const auto* rootLayer = static_cast<const LayerRecord*>(g_layerRoot->payload);
  EXPECT_EQ(rootLayer->width, 800);
  EXPECT_EQ(rootLayer->height, 600);
  EXPECT_EQ(rootLayer->x, 0);
  ObjectNode* w0 = FindNodeByPath(g_layerRoot, "W0", 1);
  ASSERT_NE(w0, nullptr);
  EXPECT_EQ(g_layerRoot->childCount, 1);
  EXPECT_EQ(w0->priority, 1);
  EXPECT_EQ(MainWindow().shownLayer, w0);
  const auto* layer = static_cast<const LayerRecord*>(w0->payload);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->width, 800);
  EXPECT_EQ(layer->height, 600);

  ASSERT_NE(g_taskRoot, nullptr);
  ASSERT_EQ(g_taskRoot->childCount, 2);
  ObjectNode* group = NthChild(g_taskRoot, 1);
  ObjectNode* system = NthChild(g_taskRoot, 2);
  EXPECT_STREQ(group->name, "");
  EXPECT_EQ(group->isGroup, 1);
  EXPECT_EQ(group->key, 0x80000000u);  // the hash of no bytes, with the group bit
  EXPECT_EQ(group->priority, 100);
  EXPECT_STREQ(system->name, "SYSTEM");
  EXPECT_EQ(system->isGroup, 0);
  EXPECT_EQ(system->priority, 100);
  EXPECT_EQ(system->key, NodeKey("SYSTEM", 6, false));
  for (ObjectNode* task : {group, system}) {
    const auto* ctx = static_cast<const TaskContext*>(task->payload);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->runFlag1, 1);
    EXPECT_EQ(ctx->runFlag2, 1);
    EXPECT_NE(ctx->blockFrames[0], nullptr);
    EXPECT_NE(ctx->callFrames[0], nullptr);
    EXPECT_NE(ctx->loopFrames[0], nullptr);
    EXPECT_EQ(ctx->blockFrames[1], nullptr);
    EXPECT_EQ(ctx->isMainTask, task == system ? 1 : 0);
  }

  ASSERT_NE(g_soundRoot, nullptr);
  ObjectNode* s0 = FindNodeByPath(g_soundRoot, "S0", 1);
  ASSERT_NE(s0, nullptr);
  EXPECT_EQ(s0->priority, 1);
  EXPECT_NE(s0->payload, nullptr);

  ASSERT_NE(g_menuRoot, nullptr);
  ObjectNode* m0 = FindNodeByPath(g_menuRoot, "M0", 1);
  ASSERT_NE(m0, nullptr);
  EXPECT_EQ(m0->priority, 0);
  const auto* menu = static_cast<const MenuItemRecord*>(m0->payload);
  ASSERT_NE(menu, nullptr);
  EXPECT_STREQ(menu->caption, "M0");
  EXPECT_EQ(menu->visible, 1);
  EXPECT_EQ(menu->enabled, 256);
  EXPECT_EQ(menu->checked, 0);
  EXPECT_EQ(menu->commandId, 0u);

  // Reset returns to the start values; a second start-up builds it again.
  g_layerFolder[0] = 'X';
  ResetObjectTree();
  EXPECT_EQ(g_layerRoot, nullptr);
  EXPECT_EQ(g_taskRoot, nullptr);
  EXPECT_EQ(MainWindow().shownLayer, nullptr);
  EXPECT_STREQ(g_layerFolder, "W0");
  CreateTreeRoots();
  CreateTreeRoots();
  EXPECT_EQ(g_taskRoot->childCount, 2);
}

// The tree frees each payload with the release its owner gave for that
// tree; start-up gives all four again.
TEST_F(ObjectTreeTest, PayloadsAreFreedByTheirTreesRelease) {
  static int released;
  released = 0;
  SetPayloadRelease(TREE_SOUNDS, [](void* payload) {
    ++released;
    std::free(payload);
  });
  g_soundRoot = MakeRoot(sizeof(int64_t));
  ASSERT_NE(g_soundRoot, nullptr);
  ObjectNode* nodes[] = {CreateNode(g_soundRoot, "S0", 0, 1), nullptr, nullptr};
  nodes[1] = CreateNode(g_soundRoot, "S0/a", 0, 0);
  nodes[2] = CreateNode(g_soundRoot, "S0/b", 0, 0);
  for (ObjectNode* node : nodes) {
    ASSERT_NE(node, nullptr);
    node->payload = std::malloc(8);
  }
  ResetObjectTree();
  EXPECT_EQ(released, 3);  // the root's own block is not a payload
  EXPECT_EQ(g_soundRoot, nullptr);

  CreateTreeRoots();
  ResetObjectTree();
  EXPECT_EQ(released, 3);  // the channels went to their owner's release
}

TEST_F(ObjectTreeTest, AttachRecords) {
  EXPECT_EQ(AttachTaskContext(nullptr), nullptr);
  EXPECT_EQ(AttachNameRecord(nullptr, "x"), nullptr);
  EXPECT_EQ(AttachSharedRecord(nullptr, nullptr), nullptr);

  CreateTreeRoots();
  // A caption is cut to 260 bytes, never inside a two-byte character.
  struct CaptionCase {
    std::string text;
    size_t kept;
  } cases[] = {
      {std::string(300, 'a'), 260},
      {std::string(260, 'a'), 260},
      {std::string(259, 'a') + "\x82\xA0", 259},
      {std::string(258, 'a') + "\x82\xA0", 260},
      {"", 0},
  };
  for (const auto& c : cases) {
    ObjectNode* node = CreateNode(g_menuRoot, "M0/item", 0, 0);
    MenuItemRecord* record = AttachNameRecord(node, c.text.c_str());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::strlen(record->caption), c.kept);
    EXPECT_EQ(std::string(record->caption), c.text.substr(0, c.kept));
  }

  // A shared layer record counts its references.
  ObjectNode* w0 = FindNodeByPath(g_layerRoot, "W0", 1);
  auto* shared = static_cast<LayerRecord*>(w0->payload);
  ObjectNode* copy = CreateNode(g_layerRoot, "W0/copy", 0, 0);
  EXPECT_EQ(AttachSharedRecord(copy, shared), shared);
  EXPECT_EQ(copy->payload, shared);
  EXPECT_EQ(shared->refCount, 2);
}

}  // namespace
}  // namespace vt
