/*
 * Scales 32-bit pixel pictures by nearest neighbour or bilinear interpolation, either on the
 * calling thread or in bands on the worker pool. Each call first fills per-thread tables that give
 * every destination column and row its source position: whole pixels for nearest, 1/256 pixel for
 * bilinear. It then finds the run of destination rows and columns whose source pixel lies inside
 * the picture. Rows outside that run are cleared. The rest are blended here or handed to
 * SubmitWorkerJob with pointers into the same tables, which stay valid because a submission
 * returns only after all its bands are done.
 */
#include "pixels/scalers.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "pixels/pixel_ops.h"
#include "pixels/scale_jobs.h"
#include "pixels/scale_pixels.h"
#include "pixels/worker_pool.h"

namespace vt {
namespace {

// Built at compile time. For example, f = 128 gives (640 - 128) / 4 = 128, f = 255 gives 286 and
// is clamped to 255, and f = 20 gives a negative v and is clamped to 0.
constexpr std::array<uint8_t, 256> MakeFractionTable() {
  std::array<uint8_t, 256> table{};
  for (int f = 0; f < 256; ++f) {
    // (f - 128) * 1.25 + 128 = (5f - 128) / 4, truncated.
    const int v = 5 * f - 128;
    table[f] = static_cast<uint8_t>(v < 0 ? 0 : std::min(v / 4, 255));
  }
  return table;
}

constexpr std::array<uint8_t, 256> FRACTION_TABLE = MakeFractionTable();

// Rounds toward negative infinity, unlike the / operator: FloorDiv(-150, 100) = -((150 + 99) /
// 100) = -2, while FloorDiv(150, 100) = 1.
int64_t FloorDiv(int64_t x, int64_t n) { return x >= 0 ? x / n : -((-x + n - 1) / n); }

// The run of indexes whose source pixel (base + whole part) lies inside
// [0, limit): from the first such index to the next one outside. For the
// scalers' monotonic maps that is every usable index.
void UsableRange(const std::vector<int64_t>& positions, int shift, int64_t base, int64_t limit, int32_t* first,
                 int32_t* end) {
  // An empty table gives first = end = 0, and a table with no index inside gives first = end = n.
  // Callers pass shift 0 for whole-pixel positions and 8 for positions in 1/256 pixel.
  const int32_t n = static_cast<int32_t>(positions.size());
  int32_t i = 0;
  const auto inside = [&](int32_t k) {
    const int64_t p = base + (positions[k] >> shift);
    return p >= 0 && p < limit;
  };
  while (i < n && !inside(i)) ++i;
  *first = i;
  while (i < n && inside(i)) ++i;
  *end = i;
}

void ClearRows(uint8_t* destination, int32_t width, int32_t firstRow, int32_t endRow) {
  // Rows are width * 4 bytes with no padding, so rows [firstRow, endRow) form one contiguous run.
  // An empty or reversed range clears nothing.
  if (endRow > firstRow) {
    g_pixelOps.ClearBytes(destination + static_cast<size_t>(firstRow) * width * 4,
                          static_cast<size_t>(endRow - firstRow) * width * 4);
  }
}

// Every submission's own tables (one set per submitting thread).
struct ScaleTables {
  std::vector<int64_t> columnPositions;
  std::vector<int64_t> rowPositions;
  std::vector<int32_t> columnMap;
  std::vector<int32_t> rowMap;
  std::vector<uint16_t> columnFractions;
};

ScaleTables& ThreadTables() {
  // Because the tables are thread_local, two threads scaling at once never share them. The vectors
  // are reused from call to call and keep their capacity.
  thread_local ScaleTables tables;
  return tables;
}

void FillBilinearPositions(std::vector<int64_t>* positions, int32_t origin, int32_t end, int32_t extent,
                           int32_t count) {
  positions->resize(count);
  // count is the number of destination pixels (extent / 100), and divisorExtent equals extent
  // here.
  for (int32_t i = 0; i < count; ++i) (*positions)[i] = ScalePosition(origin, end, extent, extent, i);
}

// The column map as byte offsets of the left source pixel (from floor(x0 /
// 100)) and each column's fraction, through the fraction table, four times.
void FillColumnTables(ScaleTables* tables, int32_t first, int32_t end) {
  const int32_t width = static_cast<int32_t>(tables->columnPositions.size());
  // The assign zeroes the entries of columns outside [first, end), so no offset from an earlier
  // call survives there.
  tables->columnMap.assign(width, 0);
  tables->columnFractions.assign(static_cast<size_t>(width) * 4, 0);
  for (int32_t j = first; j < end; ++j) {
    const int64_t x = tables->columnPositions[j];
    // x >> 8 is the whole source pixel relative to baseX, and * 4 turns it into bytes. For
    // example, x = 640 gives pixel 2, byte offset 8 and fraction FRACTION_TABLE[128] = 128.
    tables->columnMap[j] = static_cast<int32_t>((x >> 8) * 4);
    // Four copies are stored per column, at indexes 4j to 4j + 3, so the row kernels can read four
    // columns' fractions as sixteen 16-bit lanes.
    std::fill_n(tables->columnFractions.begin() + 4 * j, 4, FRACTION_TABLE[x & 255]);
  }
}

}  // namespace

const uint8_t* ScaleFractionTable() { return FRACTION_TABLE.data(); }

// Example: origin 0, end 900, extent 1000 gives span 900, divisor 900 and t 0, so index 9 maps to
// 2304, exactly source pixel 9. Shrinking with end 1900 maps index 9 to (256 * 9) * 1900 / 900 =
// 4864, which is pixel 19.
int64_t ScalePosition(int32_t origin, int32_t end, int32_t extent, int32_t divisorExtent, int64_t index) {
  const int64_t span = int64_t{end} - origin;
  // A divisorExtent of 100, meaning one output pixel, would otherwise divide by zero.
  const int64_t divisor = int64_t{divisorExtent} - 100 == 0 ? 100 : int64_t{divisorExtent} - 100;
  const int64_t t = 256 * (origin % 100) / 100;
  if (extent < span) return (256 * index + t) * span / divisor;
  return t + 256 * index * span / divisor;
}

void ScaleNearestThreaded(uint8_t* destination, const uint8_t* source, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                          int32_t sourceWidth, int32_t sourceHeight, int32_t destinationWidth,
                          int32_t destinationHeight) {
  // Wraps the raw buffer as a picture whose stride is its width and packs the corners into a
  // ScaleGeometry.
  ScaleNearestThreaded(destination, Picture(source, sourceWidth, sourceHeight),
                       {{x0, y0, x1, y1}, destinationWidth, destinationHeight});
}

void ScaleNearestThreaded(uint8_t* destination, ConstPictureView source, const ScaleGeometry& geometry) {
  const int32_t x0 = geometry.source.x1, y0 = geometry.source.y1;
  const int32_t x1 = geometry.source.x2, y1 = geometry.source.y2;
  const int32_t destinationWidth = geometry.width, destinationHeight = geometry.height;
  if (destination == nullptr || destinationWidth <= 0 || destinationHeight <= 0) return;
  ScaleTables& tables = ThreadTables();
  // The step is in 16.16 fixed point. For example, source columns 0 to 9 onto 4 pixels give a step
  // of 10 * 65536 / 4 = 163840, and column 3 maps to 491520 >> 16 = 7.
  const int64_t columnStep = ((int64_t{x1} - x0 + 1) << 16) / destinationWidth;
  const int64_t rowStep = ((int64_t{y1} - y0 + 1) << 16) / destinationHeight;
  tables.columnPositions.resize(destinationWidth);
  tables.columnMap.resize(destinationWidth);
  for (int32_t i = 0; i < destinationWidth; ++i) {
    tables.columnPositions[i] = (i * columnStep) >> 16;
    // Unlike the bilinear map, columnMap here holds pixel indexes relative to x0, not byte
    // offsets.
    tables.columnMap[i] = static_cast<int32_t>(tables.columnPositions[i]);
  }
  tables.rowPositions.resize(destinationHeight);
  tables.rowMap.resize(destinationHeight);
  for (int32_t i = 0; i < destinationHeight; ++i) {
    tables.rowPositions[i] = (i * rowStep) >> 16;
    tables.rowMap[i] = static_cast<int32_t>(tables.rowPositions[i]);
  }
  int32_t firstRow = 0, endRow = 0, firstColumn = 0, endColumn = 0;
  // Without source pixels all four bounds stay 0, so the second ClearRows clears the whole
  // destination and the next check returns.
  if (source.pixels != nullptr) {
    UsableRange(tables.rowPositions, 0, y0, source.height, &firstRow, &endRow);
    UsableRange(tables.columnPositions, 0, x0, source.width, &firstColumn, &endColumn);
  }
  ClearRows(destination, destinationWidth, 0, firstRow);
  ClearRows(destination, destinationWidth, endRow, destinationHeight);
  if (firstRow >= endRow) return;
  // Columns outside [firstColumn, endColumn) are passed to the band through the job.
  WorkerJob job = ScaleJob(JOB_SCALE_NEAREST, destination, source, geometry, firstColumn, endColumn);
  job.rowMap = tables.rowMap.data();
  job.columnMap = tables.columnMap.data();
  SubmitWorkerJob(job, firstRow, endRow);
}

namespace {

// What both bilinear scalers work out first: the source position of every
// destination column and row, and the destination rows and columns that a
// source pixel reaches (none without a source).
struct BilinearReach {
  int64_t baseX = 0;
  int64_t baseY = 0;
  int32_t firstRow = 0, endRow = 0, firstColumn = 0, endColumn = 0;
};
BilinearReach ReachOfBilinear(ScaleTables* tables, ConstPictureView source, const ScaleGeometry& g) {
  FillBilinearPositions(&tables->columnPositions, g.source.x1, g.source.x2, g.width, g.width / 100);
  FillBilinearPositions(&tables->rowPositions, g.source.y1, g.source.y2, g.height, g.height / 100);
  BilinearReach reach;
  // FloorDiv keeps the base on the whole pixel at or below the corner, which is the pixel
  // ScalePosition measures from.
  reach.baseX = FloorDiv(g.source.x1, 100);
  reach.baseY = FloorDiv(g.source.y1, 100);
  if (source.pixels != nullptr) {
    UsableRange(tables->rowPositions, 8, reach.baseY, source.height, &reach.firstRow, &reach.endRow);
    UsableRange(tables->columnPositions, 8, reach.baseX, source.width, &reach.firstColumn, &reach.endColumn);
  }
  return reach;
}

}  // namespace

void ScaleBilinear(uint8_t* destination, const uint8_t* source, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                   int32_t sourceWidth, int32_t sourceHeight, int32_t destinationWidth, int32_t destinationHeight) {
  ScaleBilinear(destination, Picture(source, sourceWidth, sourceHeight),
                {{x0, y0, x1, y1}, destinationWidth, destinationHeight});
}

void ScaleBilinear(uint8_t* destination, ConstPictureView source, const ScaleGeometry& geometry) {
  const int32_t width = geometry.width / 100;
  const int32_t height = geometry.height / 100;
  if (destination == nullptr || width <= 0 || height <= 0) return;
  ScaleTables& tables = ThreadTables();
  const BilinearReach reach = ReachOfBilinear(&tables, source, geometry);
  const int64_t baseX = reach.baseX;
  const int64_t baseY = reach.baseY;
  const int32_t firstRow = reach.firstRow, endRow = reach.endRow;
  const int32_t firstColumn = reach.firstColumn, endColumn = reach.endColumn;
  // When no source row or no source column is reached, the whole destination is cleared.
  if (firstRow >= endRow || firstColumn >= endColumn) {
    ClearRows(destination, width, 0, height);
    return;
  }
  // Only what no source pixel reaches is cleared.
  ClearRows(destination, width, 0, firstRow);
  ClearRows(destination, width, endRow, height);
  // The stride assumes source rows without padding.
  const size_t stride = static_cast<size_t>(source.width) * 4;
  const uint8_t* fractions = ScaleFractionTable();
  FillColumnTables(&tables, firstColumn, endColumn);
  const int32_t count = endColumn - firstColumn;
  // Shrinking reads each source row for one destination row at most: the
  // rows then go through in one go where the processor runs AVX2.
  const bool inOneGo =
      int64_t{geometry.height} < int64_t{geometry.source.y2} - geometry.source.y1 && g_avx2Kernels != 0;
  const BilinearColumns columns = {tables.columnMap.data() + firstColumn,
                                   tables.columnFractions.data() + 4 * firstColumn, count};
  thread_local PassedRows passed;
  // When Reserve fails, rows fall through to the per-pixel loop below.
  const bool rowsPassed = !inOneGo && passed.Reserve(static_cast<size_t>(count));
  for (int32_t i = firstRow; i < endRow; ++i) {
    const int64_t y = tables.rowPositions[i];
    const uint32_t fy = fractions[y & 255];
    const int64_t upper = baseY + (y >> 8);
    // top points at source row upper, column baseX. bottom is the next row, which for the last
    // source row is the spare row the source buffer carries.
    const uint8_t* top = source.pixels + upper * stride + baseX * 4;
    const uint8_t* bottom = top + stride;
    // The columns that no source pixel reaches are cleared row by row, because only whole rows
    // were cleared above.
    ClearOutsideColumns(destination + static_cast<size_t>(i) * width * 4, firstColumn, endColumn, width);
    uint8_t* out = destination + (static_cast<size_t>(i) * width + firstColumn) * 4;
    if (inOneGo) {
      BilinearRowAvx2(out, top, bottom, columns, fy, true);
      continue;
    }
    if (rowsPassed) {
      // Each source row passed once horizontally, then blended per row.
      const auto pass = [&](const uint8_t* row) {
        // The lambda captures the tables by reference and the source row by value. Its horizontal
        // pass uses the same offsets and fractions as the other paths.
        return [&tables, row, firstColumn, count](uint16_t* buffer) {
          BilinearRowPass(buffer, row, tables.columnMap.data() + firstColumn,
                          tables.columnFractions.data() + 4 * firstColumn, count, true);
        };
      };
      const uint16_t* upperRow = passed.Row(upper, upper + 1, pass(top));
      const uint16_t* lowerRow = passed.Row(upper + 1, upper, pass(bottom));
      BilinearPlainRowBlend(out, upperRow, lowerRow, fy, count);
      continue;
    }
    // This path blends pixel by pixel with the same table-passed column and row fractions as the
    // other paths.
    for (int32_t j = firstColumn; j < endColumn; ++j, out += 4) {
      const int32_t offset = tables.columnMap[j];
      BilinearPlainPixel(out, top + offset, bottom + offset, tables.columnFractions[4 * j], fy);
    }
  }
}

void ScaleBilinearThreaded(uint8_t* destination, const uint8_t* source, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                           int32_t sourceWidth, int32_t sourceHeight, int32_t destinationWidth,
                           int32_t destinationHeight) {
  ScaleBilinearThreaded(destination, Picture(source, sourceWidth, sourceHeight),
                        {{x0, y0, x1, y1}, destinationWidth, destinationHeight});
}

void ScaleBilinearThreaded(uint8_t* destination, ConstPictureView source, const ScaleGeometry& geometry) {
  const int32_t width = geometry.width / 100;
  const int32_t height = geometry.height / 100;
  // The same early return as ScaleBilinear: the destination is measured in 1/100 pixel, so a
  // geometry under 100 makes nothing.
  if (destination == nullptr || width <= 0 || height <= 0) return;
  ScaleTables& tables = ThreadTables();
  const BilinearReach reach = ReachOfBilinear(&tables, source, geometry);
  const int32_t firstRow = reach.firstRow, endRow = reach.endRow;
  const int32_t firstColumn = reach.firstColumn, endColumn = reach.endColumn;
  ClearRows(destination, width, 0, firstRow);
  ClearRows(destination, width, endRow, height);
  // Rows no source pixel reaches are already cleared. Within the reached rows, the columns are
  // left to the band.
  if (firstRow >= endRow) return;
  FillColumnTables(&tables, firstColumn, endColumn);
  WorkerJob job = ScaleJob(JOB_SCALE_BILINEAR, destination, source, geometry, firstColumn, endColumn);
  // These pointers into this thread's tables outlive the bands, because SubmitWorkerJob returns
  // only after every band has run.
  job.columnMap = tables.columnMap.data();
  job.columnFractions = tables.columnFractions.data();
  SubmitWorkerJob(job, firstRow, endRow);
}

}  // namespace vt
