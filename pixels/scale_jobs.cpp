/*
 * Runs one band of a scaling job. Each band clamps its rows and columns to the destination and
 * checks once that every mapped source column lies inside the source. It then fills each row from
 * source rows, clearing any row whose source rows fall outside. Nearest copies pixels through the
 * row and column maps, bilinear blends two source rows per output row, and supersample averages
 * four bilinear samples. Bilinear and supersample jobs carry sizes and the source origin in
 * hundredths of a pixel, nearest in whole pixels.
 */
#include "pixels/scale_jobs.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "pixels/pixel_ops.h"
#include "pixels/scale_pixels.h"

namespace vt {
namespace {

// Rounds toward negative infinity for positive n: FloorDiv(-150, 100) gives -((150 + 99) / 100) =
// -2, where plain division gives -1.
int64_t FloorDiv(int64_t x, int64_t n) { return x >= 0 ? x / n : -((-x + n - 1) / n); }

void ClearRow(uint8_t* row, int32_t width) { g_pixelOps.ClearBytes(row, static_cast<size_t>(width) * 4); }

// The column range of a band, inside the destination row.
void ColumnRange(const WorkerJob& job, int32_t width, int32_t* first, int32_t* end) {
  *first = std::clamp(job.firstColumn, 0, width);
  *end = std::clamp(job.endColumn, *first, width);
}

// The band's rows inside the destination.
void RowRange(const WorkerJob& job, int32_t height, int32_t* first, int32_t* end) {
  *first = std::clamp(job.firstRow, 0, height);
  *end = std::clamp(job.endRow, *first, height);
}

// Whether every left pixel [first, end) of the column map (pixel = entry >>
// shift, plus base) lies inside a source row. Checked once per band, so the
// rows only index.
bool ColumnsInside(const int32_t* map, int32_t first, int32_t end, int shift, int64_t base, int32_t sourceWidth) {
  for (int32_t j = first; j < end; ++j) {
    // The shift is 0 for nearest maps (pixels), 2 for bilinear byte offsets and 8 for supersample
    // positions in 1/256 pixel.
    const int64_t x = base + (map[j] >> shift);
    // One column outside makes the band unusable, and the caller then clears every row.
    if (x < 0 || x >= sourceWidth) return false;
  }
  // An empty range, first equal to end, counts as inside.
  return true;
}

// (p + q + 1) >> 1 per byte of two pixels.
inline uint32_t AveragePixels(uint32_t p, uint32_t q) { return (p | q) - (((p ^ q) & 0xFEFEFEFEu) >> 1); }

// The divisor of a bilinear position: the destination extent less one pixel
// (1/100 pixel), 100 where that is 0.
int64_t Divisor(int64_t extent) { return extent == 0 ? 100 : extent; }

// A band of a bilinear or supersample job: its destination rows and
// columns, and where the source rows start.
struct Band100 {
  int32_t width;  // destination pixels per row
  // Destination rows [rowFirst, rowEnd) and columns [first, end), already clamped to the
  // destination.
  int32_t rowFirst, rowEnd, first, end;
  int64_t baseX, baseY;  // the source pixel of floor(sourceX / 100), floor(sourceY / 100)
  size_t stride;         // source bytes per row
};

// false when the band writes nothing.
bool BandOf100(const WorkerJob& job, Band100* band) {
  // Sizes arrive in hundredths of a pixel, so 1050 gives 10 whole pixels; negative sizes become 0.
  band->width = std::max(job.destinationWidth / 100, 0);
  RowRange(job, std::max(job.destinationHeight / 100, 0), &band->rowFirst, &band->rowEnd);
  ColumnRange(job, band->width, &band->first, &band->end);
  // Nothing is written when the destination is null or the row range is empty; an empty column
  // range does not stop the band.
  if (job.destination == nullptr || band->rowFirst >= band->rowEnd) return false;
  // A negative origin floors to the pixel holding it: sourceX = -50 gives -1, not 0.
  band->baseX = FloorDiv(job.sourceX, 100);
  band->baseY = FloorDiv(job.sourceY, 100);
  band->stride = static_cast<size_t>(std::max(job.sourceWidth, 0)) * 4;
  return true;
}

}  // namespace

// Copies geometry and picture sizes into a record that starts from WorkerJob{}; the row and column
// maps stay for the caller to fill.
WorkerJob ScaleJob(int32_t type, uint8_t* destination, ConstPictureView source, const ScaleGeometry& geometry,
                   int32_t firstColumn, int32_t endColumn) {
  WorkerJob job{};
  job.type = type;
  job.firstColumn = firstColumn;
  job.endColumn = endColumn;
  job.sourceX = geometry.source.x1;
  job.sourceY = geometry.source.y1;
  job.sourceRight = geometry.source.x2;
  job.sourceBottom = geometry.source.y2;
  job.sourceWidth = source.width;
  job.sourceHeight = source.height;
  job.destinationWidth = geometry.width;
  job.destinationHeight = geometry.height;
  job.destination = destination;
  job.source = source.pixels;
  return job;
}

// Sizes are whole pixels; rowMap gives each row's source row relative to sourceY, columnMap each
// column's source pixel relative to sourceX.
void RunScaleNearestBand(const WorkerJob& job) {
  const int32_t width = std::max(job.destinationWidth, 0);
  int32_t rowFirst, rowEnd, first, end;
  RowRange(job, std::max(job.destinationHeight, 0), &rowFirst, &rowEnd);
  ColumnRange(job, width, &first, &end);
  if (job.destination == nullptr || rowFirst >= rowEnd) return;
  // A null source or any column outside the source leaves every row of the band cleared.
  const bool columnsUsable =
      job.source != nullptr && ColumnsInside(job.columnMap, first, end, 0, job.sourceX, job.sourceWidth);
  const uint8_t* previous = nullptr;  // the last row drawn, and its source row
  int64_t previousY = -1;
  for (int32_t i = rowFirst; i < rowEnd; ++i) {
    // Destination rows are width pixels of 4 bytes with no padding between them.
    uint8_t* row = job.destination + static_cast<size_t>(i) * width * 4;
    const int64_t y = int64_t{job.sourceY} + job.rowMap[i];
    if (!columnsUsable || y < 0 || y >= job.sourceHeight) {
      ClearRow(row, width);
      continue;
    }
    // previous is set only after a row is built from the source, so a copy never repeats a cleared
    // row; it takes the whole width, cleared columns included.
    if (previous != nullptr && y == previousY) {
      // Enlarging repeats source rows: the same bytes again.
      std::memcpy(row, previous, static_cast<size_t>(width) * 4);
      continue;
    }
    // Only columns [first, end) are read from the source; the rest are zeroed.
    ClearOutsideColumns(row, first, end, width);
    // src points at pixel sourceX of source row y, so map entries index 32-bit pixels; y is
    // 64-bit, so the row product is too.
    const uint32_t* src = reinterpret_cast<const uint32_t*>(job.source + (y * job.sourceWidth + job.sourceX) * 4);
    uint32_t* out = reinterpret_cast<uint32_t*>(row);
    const int32_t* map = job.columnMap;
    // The next row's source row is fetched into the cache while this one is
    // copied (a row of another source row only: reading it costs nothing).
    const int64_t nextY = i + 1 < rowEnd ? int64_t{job.sourceY} + job.rowMap[i + 1] : y;
    // next stays null on the band's last row, when the next row repeats y, or when it lies outside
    // the source.
    const uint32_t* next =
        nextY != y && nextY >= 0 && nextY < job.sourceHeight
            ? reinterpret_cast<const uint32_t*>(job.source + (nextY * job.sourceWidth + job.sourceX) * 4)
            : nullptr;
    int32_t j = first;
    for (; j + 4 <= end; j += 4) {
      if (next != nullptr) __builtin_prefetch(next + map[j]);
      const uint32_t a = src[map[j]], b = src[map[j + 1]], c = src[map[j + 2]], d = src[map[j + 3]];
      out[j] = a;
      out[j + 1] = b;
      out[j + 2] = c;
      out[j + 3] = d;
    }
    // The up to three columns left after the blocks of four.
    for (; j < end; ++j) out[j] = src[map[j]];
    previous = row;
    previousY = y;
  }
}

// Returns the position in 1/256 pixel from baseY; the step span / (height - 100) puts the first
// and last rows on the span's ends. Example: sourceY 0, span 1000, height 500: d = 400, and row 4
// gives 256 * 4 * 1000 / 400 = 2560, source row 10.
int64_t BilinearJobRowPosition(const WorkerJob& job, int32_t row) {
  const int64_t span = int64_t{job.sourceBottom} - job.sourceY;
  const int64_t height = job.destinationHeight;
  // Divisor gives 100 for a destination exactly one pixel high, where height - 100 is 0.
  const int64_t d = Divisor(height - 100);
  // The hundredths below the whole pixel in 256ths: sourceY 250 gives 256 * 50 / 100 = 128.
  const int64_t t = 256 * (job.sourceY % 100) / 100;
  // When shrinking, t is added before the multiply and scales with the rows; when enlarging, it is
  // added after, unscaled.
  if (height < span) return (256 * int64_t{row} + t) * span / d;
  return t + 256 * int64_t{row} * span / d;
}

// Each row takes one of three paths that give the BilinearJobPixel bytes: the AVX2 row routine,
// passed rows blended vertically, or one pixel at a time.
void RunScaleBilinearBand(const WorkerJob& job) {
  Band100 band;
  if (!BandOf100(job, &band)) return;
  const int32_t width = band.width, rowFirst = band.rowFirst, rowEnd = band.rowEnd, first = band.first, end = band.end;
  const int64_t baseX = band.baseX, baseY = band.baseY;
  const size_t stride = band.stride;
  // columnMap holds byte offsets here, so shift 2 turns them into pixels for the check.
  const bool columnsUsable =
      job.source != nullptr && ColumnsInside(job.columnMap, first, end, 2, baseX, job.sourceWidth);
  // Shrinking reads each source row for one destination row at most: the
  // rows then go through in one go where the processor runs AVX2.
  const bool shrinking = int64_t{job.destinationHeight} < int64_t{job.sourceBottom} - job.sourceY;
  const bool inOneGo = columnsUsable && shrinking && g_avx2Kernels != 0;
  // The view starts at the band's first column: offsets from columnMap + first, four fraction
  // entries per column.
  const BilinearColumns columns = {job.columnMap + first, job.columnFractions + 4 * first, end - first};
  // Each thread keeps its own pair of passed rows across bands; Reserve drops any rows tagged
  // before.
  thread_local PassedRows passed;
  // If Reserve cannot allocate, the band falls back to one pixel at a time.
  const bool rowsPassed = columnsUsable && !inOneGo && passed.Reserve(static_cast<size_t>(end - first));
  for (int32_t i = rowFirst; i < rowEnd; ++i) {
    uint8_t* row = job.destination + static_cast<size_t>(i) * width * 4;
    const int64_t y = BilinearJobRowPosition(job, i);
    // y >> 8 is the whole source row of the position; bottom reads the row after it.
    const int64_t upper = baseY + (y >> 8);
    if (!columnsUsable || upper < 0 || upper >= job.sourceHeight) {
      ClearRow(row, width);
      continue;
    }
    ClearOutsideColumns(row, first, end, width);
    // fy weighs the lower row: 0 takes the upper row alone.
    const uint32_t fy = static_cast<uint32_t>(y & 255);
    const uint8_t* top = job.source + upper * stride + baseX * 4;
    const uint8_t* bottom = top + stride;
    if (inOneGo) {
      BilinearRowAvx2(row + static_cast<size_t>(first) * 4, top, bottom, columns, fy, false);
      continue;
    }
    if (rowsPassed) {
      // Each source row passed once horizontally, then blended per row.
      const auto pass = [&](const uint8_t* source) {
        // pass(source) returns a filler that runs the unshifted horizontal pass of that source row
        // into the buffer PassedRows supplies.
        return [&job, source, first, end](uint16_t* out) {
          BilinearRowPass(out, source, job.columnMap + first, job.columnFractions + 4 * first, end - first, false);
        };
      };
      // Each lookup keeps the other row of the pair: after rows 4 and 5, rows 5 and 6 pass row 6
      // alone, in row 4's slot.
      const uint16_t* upperRow = passed.Row(upper, upper + 1, pass(top));
      const uint16_t* lowerRow = passed.Row(upper + 1, upper, pass(bottom));
      BilinearJobRowBlend(row + static_cast<size_t>(first) * 4, upperRow, lowerRow, fy, end - first);
      continue;
    }
    // Fallback: each column blends its four source pixels directly.
    for (int32_t j = first; j < end; ++j) {
      const int32_t offset = job.columnMap[j];
      BilinearJobPixel(row + static_cast<size_t>(j) * 4, top + offset, bottom + offset, job.columnFractions[4 * j], fy);
    }
  }
}

// Two sample rows per destination row, at half-row steps over the divisor 2 height - 100. Example:
// sourceY 0, span 1000, height 500: d2 = 900, and row 1 gives 512000 / 900 = 568 and 768000 / 900
// = 853.
void SupersampleJobRowPositions(const WorkerJob& job, int32_t row, int64_t* y0, int64_t* y1) {
  const int64_t span = int64_t{job.sourceBottom} - job.sourceY;
  const int64_t height = job.destinationHeight;
  const int64_t d2 = Divisor(2 * height - 100);
  const int64_t t = 256 * (job.sourceY % 100) / 100;
  // As in BilinearJobRowPosition, t scales with the positions when shrinking (o) and is added
  // unscaled when enlarging (u).
  const int64_t o = height < span ? t : 0;
  const int64_t u = height < span ? 0 : t;
  *y0 = u + (512 * int64_t{row} + o) * span / d2;
  *y1 = u + (512 * int64_t{row} + 256 + o) * span / d2;
}

void RunScaleSupersampleBand(const WorkerJob& job) {
  Band100 band;
  if (!BandOf100(job, &band)) return;
  const int32_t width = band.width, rowFirst = band.rowFirst, rowEnd = band.rowEnd, first = band.first, end = band.end;
  const int64_t baseX = band.baseX, baseY = band.baseY;
  const size_t stride = band.stride;
  // The column map holds two 1/256-pixel positions per destination column, hence indices 2 first
  // to 2 end and shift 8.
  const bool columnsUsable =
      job.source != nullptr && ColumnsInside(job.columnMap, 2 * first, 2 * end, 8, baseX, job.sourceWidth);
  for (int32_t i = rowFirst; i < rowEnd; ++i) {
    uint8_t* row = job.destination + static_cast<size_t>(i) * width * 4;
    int64_t y0, y1;
    SupersampleJobRowPositions(job, i, &y0, &y1);
    const int64_t row0 = baseY + (y0 >> 8);
    const int64_t row1 = baseY + (y1 >> 8);
    // Both sample rows must lie inside the source, or the whole row is cleared.
    if (!columnsUsable || row0 < 0 || row0 >= job.sourceHeight || row1 < 0 || row1 >= job.sourceHeight) {
      ClearRow(row, width);
      continue;
    }
    ClearOutsideColumns(row, first, end, width);
    const uint32_t fy0 = static_cast<uint32_t>(y0 & 255);
    const uint32_t fy1 = static_cast<uint32_t>(y1 & 255);
    const uint8_t* top0 = job.source + row0 * stride + baseX * 4;
    const uint8_t* top1 = job.source + row1 * stride + baseX * 4;
    for (int32_t j = first; j < end; ++j) {
      const int32_t left = job.columnMap[2 * j];
      const int32_t right = job.columnMap[2 * j + 1];
      // The whole pixel of each position becomes a byte offset; its low 8 bits are the horizontal
      // fraction.
      const ptrdiff_t l = static_cast<ptrdiff_t>(left >> 8) * 4;
      const ptrdiff_t r = static_cast<ptrdiff_t>(right >> 8) * 4;
      uint32_t a, b, c, e;
      uint8_t sample[4];
      // Each sample reads its source row and the next one, stride bytes further.
      BilinearPlainPixel(sample, top0 + l, top0 + l + stride, left & 255, fy0);
      std::memcpy(&a, sample, 4);
      BilinearPlainPixel(sample, top1 + l, top1 + l + stride, left & 255, fy1);
      std::memcpy(&b, sample, 4);
      BilinearPlainPixel(sample, top0 + r, top0 + r + stride, right & 255, fy0);
      std::memcpy(&c, sample, 4);
      BilinearPlainPixel(sample, top1 + r, top1 + r + stride, right & 255, fy1);
      std::memcpy(&e, sample, 4);
      // Averages the two rows of each column, then the two columns, rounding up at each step:
      // bytes 1, 2, 3, 4 give 2 and 4, then 3.
      const uint32_t out = AveragePixels(AveragePixels(a, b), AveragePixels(c, e));
      std::memcpy(row + static_cast<size_t>(j) * 4, &out, 4);
    }
  }
}

}  // namespace vt
