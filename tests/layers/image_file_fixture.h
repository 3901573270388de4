// A layer and a game folder for the decoder tests: files written under
// their names into the folder, loaded into the layer through the loader,
// the picture read back, and a known picture that failed loads must keep.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/globals.h"
#include "data/packs.h"
#include "data/project_config.h"
#include "data/resources.h"
#include "images/image_loader.h"
#include "layers/layer_image.h"
#include "layers/layer_record.h"
#include "platform/core/record.h"
#include "platform/files/files.h"
#include "script/object_tree.h"
#include "shell/engine_reset.h"
#include "tests/support/harness.h"
#include "tests/support/project_folder.h"
#include "tools/pack_writer.h"

namespace vt::test {

using Bytes = std::vector<uint8_t>;

class ImageFileTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetEngine();
    const int32_t order[] = {1, 3, 2, 4, 5};
    std::copy(std::begin(order), std::end(order), g_projectConfig.imageProbeOrder);
    layer_ = AttachNewLayerRecord(&node_);
  }
  void TearDown() override {
    ReleaseLayerRecord(layer_);
    ResetEngine();
  }

  void WriteFile(const std::string& name, const Bytes& bytes) {
    folder_.WriteHostFile(name, std::string(bytes.begin(), bytes.end()));
    plat::ForgetFolderCache();
  }
  int32_t Load(const std::string& name) { return LoadImageFile(layer_, name.c_str()); }
  // Writes the file, then loads it by its name. The locator probes only
  // the extensions of loose images (BMP, PNG, JPEG, GIF, PSB): a file named
  // .vcg or .psd goes into the pack "data.vpf" as "<name>.png" with the
  // type of its own extension, as a packer stores it.
  int32_t WriteAndLoad(const std::string& name, const Bytes& bytes) {
    const std::string base = name.substr(0, name.rfind('.'));
    const uint8_t type = FileTypeFromExtension(name.c_str());
    if (type != FILE_TYPE_VCG && type != FILE_TYPE_PSD) {
      WriteFile(name, bytes);
      return Load(name);
    }
    tools::PackDescription pack;
    std::string packed = base + ".png";
    std::replace(packed.begin(), packed.end(), '/', '\\');
    pack.entries.push_back({packed, bytes, false, type, true, {}});
    EXPECT_TRUE(tools::WritePack(pack, folder_.path() + "/data.vpf"));
    plat::ForgetFolderCache();
    EXPECT_EQ(BuildPackIndex(), 0);
    return Load(base);
  }

  Bytes Pixels() const {
    if (layer_->pixels == nullptr) return {};
    return Bytes(layer_->pixels,
                 layer_->pixels + static_cast<size_t>(layer_->width) * static_cast<size_t>(layer_->height) * 4);
  }

  // A known 2 x 1 picture in the layer, to see that failures keep it.
  void PutKnownPicture() {
    uint8_t* buffer = AllocImageBuffer(nullptr, 2, 1, "known");
    ASSERT_NE(buffer, nullptr);
    std::memset(buffer, 0x5A, 8);
    SetLayerImage(layer_, buffer, 2, 1, 0);
  }
  void ExpectKnownPicture(const std::string& what) {
    EXPECT_EQ(layer_->width, 2) << what;
    EXPECT_EQ(layer_->height, 1) << what;
    EXPECT_EQ(layer_->hasAlpha, 0) << what;
    ASSERT_NE(layer_->pixels, nullptr) << what;
    EXPECT_EQ(Bytes(layer_->pixels, layer_->pixels + 8), Bytes(8, 0x5A)) << what;
  }

  // The texts of the message boxes shown so far.
  static std::vector<std::string> Boxes() {
    std::vector<std::string> boxes;
    for (const auto& call : plat::RecordedCalls())
      if (call.what == "MessageBox") {
        const size_t at = call.detail.find(" text=");
        const size_t end = call.detail.rfind(" answer=");
        boxes.push_back(at == std::string::npos || end == std::string::npos || end < at
                            ? call.detail
                            : call.detail.substr(at + 6, end - at - 6));
      }
    return boxes;
  }

  ProjectFolder folder_;
  ObjectNode node_{};
  LayerRecord* layer_ = nullptr;
};

// Pixels with every alpha-0 pixel given the transparent colour, as the
// loader leaves them.
inline Bytes AfterTransparentFill(Bytes bgra) {
  for (size_t i = 0; i + 3 < bgra.size(); i += 4)
    if (bgra[i + 3] == 0) std::memcpy(&bgra[i], &TRANSPARENT_PIXEL_COLOR, 4);
  return bgra;
}

}  // namespace vt::test
