// FindLayer: a script's layer path resolved against the current layer folder
// and looked up under the layer root, groups told from plain layers.
#include "layers/find_layer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "layers/layer_record.h"
#include "script/object_tree.h"
#include "shell/engine_reset.h"
#include "shell/tree_roots.h"

namespace vt {
namespace {

class FindLayerTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetEngine();
    CreateTreeRoots();
  }
  void TearDown() override { ResetEngine(); }
};

TEST_F(FindLayerTest, ResolvesAgainstTheLayerFolderAndTellsTheKinds) {
  // A plain layer and a group of one name in the current folder, and a
  // group elsewhere.
  ObjectNode* plain = CreateNode(g_layerRoot, "W0/a", 1, 0);
  ObjectNode* group = CreateNode(g_layerRoot, "W0/a", 2, 1);
  ObjectNode* other = CreateNode(g_layerRoot, "W0/g", 3, 1);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(group, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_STREQ(g_layerFolder, "W0");

  struct Case {
    const char* path;
    int8_t plainMode;
    ObjectNode* node;
    int8_t mode;
    const char* resolved;
  };
  const Case cases[] = {
      {"a", 0, plain, 0, "W0/a"},
      {"a/", 0, group, 1, "W0/a"},
      {":W0/a", 0, plain, 0, "W0/a"},
      {"g", 0, nullptr, 0, "W0/g"},  // a group is no plain layer
      {"g", 2, other, 0, "W0/g"},    // unless either kind may answer
      {"missing", 2, nullptr, 0, "W0/missing"},
      {"./a b", 0, nullptr, -1, ""},  // a blank does not resolve
  };
  for (const Case& c : cases) {
    char resolved[PATH_BUFFER_SIZE];
    std::memset(resolved, 'x', sizeof resolved);
    int8_t mode = 9;
    EXPECT_EQ(FindLayer(c.path, resolved, &mode, c.plainMode), c.node) << c.path;
    EXPECT_EQ(mode, c.mode) << c.path;
    EXPECT_STREQ(resolved, c.resolved) << c.path;
    // Without the out parameters: the same node.
    EXPECT_EQ(FindLayer(c.path, nullptr, nullptr, c.plainMode), c.node) << c.path;
  }

  // The record of what the defaults find.
  LayerRecord* record = AttachNewLayerRecord(plain);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(FindLayerRecord("a"), record);
  EXPECT_EQ(FindLayerRecord("g"), nullptr);
  EXPECT_EQ(FindLayerRecord("./a b"), nullptr);
}

}  // namespace
}  // namespace vt
