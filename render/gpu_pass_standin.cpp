// Stand-in for render/gpu_pass.h until the GPU pass is built: the calls
// are recorded, nothing drawn. The image operation's two calls are recorded
// on the platform log as "GpuStandIn" with their name and the layers' names.
#include <string>

#include "common/standin_log.h"
#include "platform/record.h"
#include "render/gpu_pass.h"
#include "runtime/object_tree.h"

namespace vt {

int32_t RenderSceneGpu() {
  NoteFrameStep("RenderSceneGpu");
  return 0;
}

namespace {

void RecordGpuCall(const char* name, const ObjectNode* target, const ObjectNode* second) {
  std::string detail = name;
  detail += " ";
  detail += target != nullptr && target->name != nullptr ? target->name : "";
  detail += " ";
  detail += second != nullptr && second->name != nullptr ? second->name : "";
  plat::Record("GpuStandIn", detail);
}

}  // namespace

int32_t PasteLayerTilesGpu(ObjectNode* target, ObjectNode* second) {
  RecordGpuCall("PasteLayerTilesGpu", target, second);
  return 0;
}

int32_t CaptureSceneGpu(ObjectNode* target, ObjectNode* second) {
  RecordGpuCall("CaptureSceneGpu", target, second);
  return 0;
}

}  // namespace vt
