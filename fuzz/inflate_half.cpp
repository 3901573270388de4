// Runs bytes as the file of the two-part inflate job: the four part sizes
// at bytes 32, 36, 48 and 52 (unpacked, packed; little-endian), the parts
// from byte 56, into a destination of at most 64 KiB. Both parts run (two
// bands on the calling thread); neither may write past the destination or
// read past the file, which lies in a buffer of exactly its size. Writes
// seeds (two zlib parts of a small picture, split inside a pixel) into an
// empty corpus folder named on the command line.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "common/system_facts.h"
#include "fuzz/fuzz_support.h"
#include "pixels/worker_pool.h"

namespace {

constexpr size_t DESTINATION_LIMIT = 64 << 10;

void WriteSeeds(const std::string& folder) {
  std::vector<uint8_t> pixels(4 * 24 * 16);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 / 5);
  for (size_t split : {pixels.size() / 2, size_t{6}}) {
    std::vector<uint8_t> file(vt::INFLATE_DATA_OFFSET, 0);
    const uint8_t* part = pixels.data();
    for (uint32_t at : {32u, 48u}) {
      const size_t n = at == 32 ? split : pixels.size() - split;
      uLongf packed = compressBound(n);
      std::vector<uint8_t> out(packed);
      compress2(out.data(), &packed, part, n, 9);
      vt::WriteLe32(file.data() + at, static_cast<uint32_t>(n));
      vt::WriteLe32(file.data() + at + 4, static_cast<uint32_t>(packed));
      file.insert(file.end(), out.begin(), out.begin() + packed);
      part += n;
    }
    fuzz::WriteSeed(folder, "seed" + std::to_string(split), file);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::WriteSeedsIntoEmptyCorpora(*argc, *argv, WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < vt::INFLATE_DATA_OFFSET) return 0;
  // The job keeps no state of the engine's: one reset per run is enough.
  fuzz::ResetBetweenRuns();
  vt::g_workerCount = 2;
  const std::vector<uint8_t> file(data, data + size);
  vt::WorkerJob job{};
  job.type = vt::JOB_INFLATE_HALF;
  job.part1Unpacked = vt::ReadLe32(file.data() + 32);
  job.part1Packed = vt::ReadLe32(file.data() + 36);
  job.part2Unpacked = vt::ReadLe32(file.data() + 48);
  job.part2Packed = vt::ReadLe32(file.data() + 52);
  std::vector<uint8_t> destination(
      std::min<uint64_t>(uint64_t{job.part1Unpacked} + job.part2Unpacked, DESTINATION_LIMIT));
  job.destination = destination.data();
  job.destinationBytes = destination.size();
  job.fileData = file.data();
  job.fileBytes = file.size();
  vt::WorkerJob finished[vt::MAX_WORKERS];
  vt::SubmitWorkerJob(job, 0, 0, finished);
  if (finished[0].producedBytes > destination.size() || finished[1].producedBytes > destination.size()) std::abort();
  return 0;
}
