// Pictures of every kind loaded into layers by layer set commands in a
// script our tools write: a loose 24-bit bitmap and GIF, a VCG picture in
// the pack under a ".png" name with its stored type, and a PSD refused
// with the layer keeping its picture.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/errors.h"
#include "data/resources.h"
#include "layers/commands/layer_set_command.h"
#include "layers/layer_record.h"
#include "script/object_tree.h"
#include "tests/support/harness.h"
#include "tools/bmp_writer.h"
#include "tools/flow_writer.h"
#include "tools/gif_writer.h"
#include "tools/layer_set_writer.h"
#include "tools/pack_writer.h"
#include "tools/project_writer.h"
#include "tools/vcg_writer.h"

namespace vt {
namespace {

using tools::ExpressionBuilder;
using tools::LayerSetCall;

ExpressionBuilder T(const std::string& cp932) { return ExpressionBuilder().Text(cp932); }

// Pixel (x, y) of a w x h picture as BGRA bytes: blue 10x, green 20y, red
// x + y, opaque.
std::vector<uint8_t> Picture(int32_t w, int32_t h) {
  std::vector<uint8_t> bgra;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      bgra.insert(bgra.end(),
                  {static_cast<uint8_t>(10 * x), static_cast<uint8_t>(20 * y), static_cast<uint8_t>(x + y), 255});
  return bgra;
}

// A 4 x 2 GIF of four colours, index (x + y) % 4.
const tools::GifColourTable kGifColours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
std::vector<uint8_t> GifPixels() {
  std::vector<uint8_t> bgra;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      const auto& c = kGifColours[static_cast<size_t>((x + y) % 4)];
      bgra.insert(bgra.end(), {c[2], c[1], c[0], 255});
    }
  return bgra;
}

tools::ProjectFiles Files() {
  tools::ProjectFiles files;
  tools::BmpDescription bmp;
  bmp.width = 5;
  bmp.height = 3;
  bmp.depth = 24;
  bmp.pixels = Picture(5, 3);
  files["cg\\bitmap.bmp"] = tools::WriteBmp(bmp);
  tools::GifDescription gif;
  gif.screenWidth = 4;
  gif.screenHeight = 2;
  gif.globalTable = kGifColours;
  std::vector<uint8_t> indices;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) indices.push_back(static_cast<uint8_t>((x + y) % 4));
  gif.blocks.push_back(tools::GifImage(0, 0, 4, 2, indices));
  files["cg\\anim.gif"] = tools::WriteGif(gif);
  // The packer stores these under ".png" names with their own types.
  tools::PackDescription pack;
  tools::VcgDescription vcg;
  vcg.width = 3;
  vcg.height = 2;
  vcg.bgra = Picture(3, 2);
  pack.entries.push_back({"cg\\packed.png", tools::WriteVcg(vcg), false, FILE_TYPE_VCG, true, {}});
  pack.entries.push_back(
      {"cg\\layered.png", std::vector<uint8_t>{'8', 'B', 'P', 'S', 0, 1, 0, 0}, false, FILE_TYPE_PSD, true, {}});
  files["data.vpf"] = tools::BuildPack(pack);
  return files;
}

std::vector<uint8_t> PixelsOf(const LayerRecord* r) {
  if (r == nullptr || r->pixels == nullptr) return {};
  return std::vector<uint8_t>(r->pixels, r->pixels + static_cast<size_t>(r->width) * r->height * 4);
}

struct Case {
  const char* name;
  std::vector<const char*> images;  // loaded in turn into the layer W0/p
  std::vector<int32_t> errors;
  int32_t width;
  int32_t height;
  std::vector<uint8_t> pixels;
};

TEST(LayerImageFilesTest, LayerSetLoadsEveryKindOfPicture) {
  const Case cases[] = {
      {"24-bit bitmap", {"cg\\bitmap"}, {}, 5, 3, Picture(5, 3)},
      {"GIF", {"cg\\anim"}, {}, 4, 2, GifPixels()},
      {"VCG stored in the pack as .png", {"cg\\packed"}, {}, 3, 2, Picture(3, 2)},
      {"PSD refused, the bitmap kept", {"cg\\bitmap", "cg\\layered"}, {ERROR_PSD_REFUSED}, 5, 3, Picture(5, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tools::FlowWriter w;
    w.Label("SYSTEM_START");
    for (const char* image : c.images)
      tools::WriteLayerSet(w, LayerSetCall(T("p")).Set(LAYER_ARG_ORDER, 1).Text(LAYER_ARG_IMAGE, T(image)));
    w.End();
    tools::ProjectDescription project = tools::MinimalProject();
    tools::AddScript(project, 0, "script\\main.txt", w.script());
    test::ScriptHarness h;
    ASSERT_EQ(h.Start(project, false, Files()), 0);
    h.Run(10);
    EXPECT_EQ(h.ErrorCodes(), c.errors);
    EXPECT_EQ(h.Finished(), c.errors.empty());
    ObjectNode* node = FindNodeByPath(g_layerRoot, "W0/p", 2);
    ASSERT_NE(node, nullptr);
    const LayerRecord* r = static_cast<LayerRecord*>(node->payload);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->width, c.width);
    EXPECT_EQ(r->height, c.height);
    EXPECT_EQ(PixelsOf(r), c.pixels);
  }
}

}  // namespace
}  // namespace vt
