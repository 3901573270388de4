#include "images/vcg_decoder.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "common/byte_order.h"
#include "common/errors.h"
#include "common/message_box.h"
#include "common/system_facts.h"
#include "common/zlib_streams.h"
#include "data/resources.h"
#include "layers/layer_image.h"
#include "pixels/pixel_ops.h"
#include "pixels/worker_pool.h"

namespace vt {

namespace {

static_assert(VCG_HEADER_SIZE == INFLATE_DATA_OFFSET, "the workers read the parts behind the header");

const char* const FILE_CHECK_ERROR = "File Check Error.";
const char* const PART_FAILED[2] = {"Uncompress Status Error 1.", "Uncompress Status Error 2."};

// What the header says, read whole before anything is decided.
struct VcgHeader {
  bool magic;
  int32_t width;
  int32_t height;
  uint32_t compression;
  uint32_t size1, stored1, size2, stored2;
};

VcgHeader ReadHeader(const uint8_t* file) {
  VcgHeader h;
  h.magic = std::memcmp(file, VCG_MAGIC, sizeof VCG_MAGIC) == 0;
  h.width = static_cast<int32_t>(ReadLe32(file + VCG_WIDTH_AT));
  h.height = static_cast<int32_t>(ReadLe32(file + VCG_HEIGHT_AT));
  h.compression = ReadLe32(file + VCG_COMPRESSION_AT);
  h.size1 = ReadLe32(file + VCG_PART1_SIZE_AT);
  h.stored1 = ReadLe32(file + VCG_PART1_STORED_AT);
  h.size2 = ReadLe32(file + VCG_PART2_SIZE_AT);
  h.stored2 = ReadLe32(file + VCG_PART2_STORED_AT);
  return h;
}

// The data fits the header: raw pixels are all there; compressed parts lie
// inside the file and their sizes after inflating fill the picture exactly.
bool DataFitsHeader(const VcgHeader& h, uint64_t fileSize) {
  const uint64_t pictureBytes = uint64_t{4} * static_cast<uint64_t>(h.width) * static_cast<uint64_t>(h.height);
  const uint64_t dataBytes = fileSize - VCG_HEADER_SIZE;
  if (h.compression == VCG_RAW) return dataBytes >= pictureBytes;
  if (h.compression != VCG_ZLIB) return false;
  return uint64_t{h.stored1} + h.stored2 <= dataBytes && uint64_t{h.size1} + h.size2 == pictureBytes;
}

// Inflates both parts at once on workers 0 and 1 (job JOB_INFLATE_HALF,
// handed to worker 0 and then worker 1) and waits for both; each part's
// status, as InflateVcgPart gives it.
void InflatePartsOnWorkers(const VcgHeader& h, const uint8_t* file, uint64_t fileSize, uint8_t* pixels,
                           size_t pictureBytes, int status[2]) {
  WorkerJob job{};
  job.type = JOB_INFLATE_HALF;
  job.part1Unpacked = h.size1;
  job.part1Packed = h.stored1;
  job.part2Unpacked = h.size2;
  job.part2Packed = h.stored2;
  job.imageWidth = h.width;
  job.imageHeight = h.height;
  job.destination = pixels;
  job.destinationBytes = pictureBytes;
  job.fileData = file;
  job.fileBytes = fileSize;
  WorkerJob finished[MAX_WORKERS] = {};
  SubmitWorkerJob(job, 0, h.height, finished);
  const uint32_t sizes[2] = {h.size1, h.size2};
  for (int i = 0; i < 2; ++i) {
    status[i] = finished[i].status;
    if (status[i] == Z_OK && finished[i].producedBytes != sizes[i]) status[i] = Z_DATA_ERROR;
  }
}

// Decodes the data into pixels: 0, or -1 after the message of the first
// part that failed.
int32_t DecodeData(const VcgHeader& h, const uint8_t* file, uint64_t fileSize, uint8_t* pixels) {
  const size_t pictureBytes = size_t{4} * static_cast<size_t>(h.width) * static_cast<size_t>(h.height);
  const uint8_t* data = file + VCG_HEADER_SIZE;
  if (h.compression == VCG_RAW) {
    g_pixelOps.CopyBytes(pixels, data, pictureBytes);
    return 0;
  }
  int status[2] = {Z_OK, Z_OK};
  if (g_workerCount < 2 || SubmissionBandCount() < 2) {
    // One part after the other; part 2 is not tried once part 1 failed.
    const VcgPart parts[2] = {{data, h.stored1, pixels, h.size1},
                              {data + h.stored1, h.stored2, pixels + h.size1, h.size2}};
    for (int i = 0; i < 2; ++i) {
      status[i] = InflateVcgPart(parts[i]);
      if (status[i] != Z_OK) break;
    }
  } else {
    InflatePartsOnWorkers(h, file, fileSize, pixels, pictureBytes, status);
  }
  for (int i = 0; i < 2; ++i) {
    if (status[i] != Z_OK) {
      ShowMessageBox("", "%s", PART_FAILED[i]);
      return -1;
    }
  }
  return 0;
}

}  // namespace

int InflateVcgPart(const VcgPart& part) {
  size_t produced = part.size;
  const int status = InflateZlibStream(part.destination, &produced, part.stream, part.storedSize);
  if (status != Z_OK) return status;
  return produced == part.size ? Z_OK : Z_DATA_ERROR;
}

int32_t DecodeVcg(ResourceLocation* location, LayerRecord* layer, const char* displayName) {
  if (ReadLocatedFile(location, displayName) != 0) return -1;
  const uint8_t* file = location->data;
  const uint64_t fileSize = location->size;
  int32_t result = -1;
  uint8_t* pixels = nullptr;
  bool checkShown = false;
  const auto refuse = [&checkShown] {
    if (!checkShown) ShowMessageBox("", "%s", FILE_CHECK_ERROR);
    checkShown = true;
  };

  if (fileSize < VCG_HEADER_SIZE) {
    refuse();
  } else {
    const VcgHeader h = ReadHeader(file);
    // A wrong magic alone is shown and decoding goes on.
    if (!h.magic) refuse();
    if (h.width < 1 || h.width > IMAGE_MAX_SIDE || h.height < 1 || h.height > IMAGE_MAX_SIDE) {
      ReportErrorFormat(ERROR_IMAGE_TOO_LARGE, 1, displayName);
    } else if (!DataFitsHeader(h, fileSize)) {
      refuse();
    } else {
      pixels = AllocImageBuffer(nullptr, h.width, h.height, displayName);
      if (pixels != nullptr && DecodeData(h, file, fileSize, pixels) == 0) {
        SetLayerImage(layer, pixels, h.width, h.height, 1);
        pixels = nullptr;
        result = 0;
      }
    }
  }
  std::free(pixels);
  std::free(location->data);
  location->data = nullptr;
  return result;
}

}  // namespace vt
