#include "layers/resample.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/engine_settings.h"
#include "common/error_codes.h"
#include "common/errors.h"
#include "common/message_box.h"
#include "common/sjis.h"
#include "layers/dirty_rects.h"
#include "layers/layer_image.h"
#include "layers/layer_record.h"
#include "pixels/cpu_features.h"
#include "pixels/pixel_ops.h"
#include "pixels/scale_jobs.h"
#include "pixels/scalers.h"
#include "pixels/worker_pool.h"
#include "script/object_tree.h"

namespace vt {

namespace {

void* (*g_allocate)(size_t) = std::malloc;

LayerRecord* RecordOf(const ObjectNode* node) {
  return node != nullptr ? static_cast<LayerRecord*>(node->payload) : nullptr;
}

int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

uint8_t ClampByte(int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255)); }

void ClearRow(uint8_t* row, int32_t from, int32_t to) {
  if (to > from) g_pixelOps.ClearBytes(row + static_cast<size_t>(from) * 4, static_cast<size_t>(to - from) * 4);
}

// A band function writes the destination rows [first, end).
using BandFn = void (*)(const void* plan, int32_t first, int32_t end);

// Runs fn over [first, end) in bands on the worker pool (the band rule's
// split, on the calling thread when no worker runs).
void RunBands(const void* plan, BandFn fn, int32_t first, int32_t end) {
  if (end <= first) return;
  WorkerJob job{};
  job.type = JOB_ROW_BANDS;
  job.rowBand = fn;
  job.rowPlan = plan;
  SubmitWorkerJob(job, first, end);
}

// The first index from which `inside` holds, and the first after it where
// it no longer does: the usable run of a map.
template <class Inside>
void UsableRun(int32_t count, Inside inside, int32_t& first, int32_t& end) {
  first = 0;
  while (first < count && !inside(first)) ++first;
  end = first;
  while (end < count && inside(end)) ++end;
}

// ---- Bicubic ------------------------------------------------------------------

struct BicubicTables {
  int32_t kernel[513];
  int32_t distance[4 * 256];
};

const BicubicTables& Bicubic() {
  static const BicubicTables tables = [] {
    BicubicTables t{};
    for (int k = 0; k <= 512; ++k) {
      const double x = k / 256.0;
      const double c = x <= 1 ? x * x * x - 2 * x * x + 1 : -x * x * x + 5 * x * x - 8 * x + 4;
      t.kernel[k] = static_cast<int32_t>(256 * c);
    }
    for (int m = 0; m < 4; ++m)
      for (int f = 0; f < 256; ++f) t.distance[m * 256 + f] = std::abs(256 * (m - 1) - f);
    return t;
  }();
  return tables;
}

struct BicubicPlan {
  uint8_t* dst;
  const uint8_t* src;
  int32_t srcWidth, srcHeight, dstWidth;
  int32_t firstRow, endRow, firstCol, endCol;
  std::vector<int64_t> rowY, colX;  // source row and column of each destination row and column
  std::vector<int32_t> rowK, colK;  // the four kernel values of each, by tap
};

void BicubicRows(const void* p, int32_t first, int32_t end) {
  const auto& plan = *static_cast<const BicubicPlan*>(p);
  const int64_t w = plan.srcWidth;
  const int64_t pictureBytes = w * plan.srcHeight * 4;
  for (int32_t i = first; i < end; ++i) {
    uint8_t* out = plan.dst + static_cast<size_t>(i) * plan.dstWidth * 4;
    if (i < plan.firstRow || i >= plan.endRow) {
      ClearRow(out, 0, plan.dstWidth);
      continue;
    }
    ClearRow(out, 0, plan.firstCol);
    ClearRow(out, plan.endCol, plan.dstWidth);
    const int64_t y = plan.rowY[i];
    const int32_t* kr = &plan.rowK[static_cast<size_t>(i) * 4];
    for (int32_t j = plan.firstCol; j < plan.endCol; ++j) {
      const int64_t x = plan.colX[j];
      const int32_t* kc = &plan.colK[static_cast<size_t>(j) * 4];
      const int64_t low = ((y - 1) * w + (x - 1)) * 4;
      const int64_t high = ((y + 2) * w + (x + 2)) * 4;
      int32_t sum[4] = {0, 0, 0, 0};
      int32_t weightSum = 0;
      if (low >= 0 && high < pictureBytes) {
        // Every tap lies inside the picture: each row of four taps is one
        // 16-byte load, its pixels paired (0 with 1, 2 with 3) byte by byte
        // so that one multiply-add per pair gives the four channel sums.
        const uint8_t* base = plan.src + low;
        __m128i acc = _mm_setzero_si128();
        for (int m = 0; m < 4; ++m) {
          int16_t wm[4];
          for (int n = 0; n < 4; ++n) {
            wm[n] = static_cast<int16_t>(kr[m] * kc[n] / 256);
            weightSum += wm[n];
          }
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + m * w * 4));
          const __m128i hi = _mm_srli_si128(v, 8);
          const __m128i p01 = _mm_unpacklo_epi8(_mm_unpacklo_epi8(v, _mm_srli_si128(v, 4)), _mm_setzero_si128());
          const __m128i p23 = _mm_unpacklo_epi8(_mm_unpacklo_epi8(hi, _mm_srli_si128(hi, 4)), _mm_setzero_si128());
          const __m128i w01 = _mm_set1_epi32(static_cast<int32_t>(
              static_cast<uint16_t>(wm[0]) | (static_cast<uint32_t>(static_cast<uint16_t>(wm[1])) << 16)));
          const __m128i w23 = _mm_set1_epi32(static_cast<int32_t>(
              static_cast<uint16_t>(wm[2]) | (static_cast<uint32_t>(static_cast<uint16_t>(wm[3])) << 16)));
          acc = _mm_add_epi32(acc, _mm_add_epi32(_mm_madd_epi16(p01, w01), _mm_madd_epi16(p23, w23)));
        }
        if (weightSum == 0) weightSum = 1;
        // The sums stay below 2^20, so single precision divides exactly
        // enough for the truncation.
        const __m128i q =
            _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(acc), _mm_set1_ps(static_cast<float>(weightSum))));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(q, q), _mm_setzero_si128());
        const auto word = static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
        std::memcpy(out + static_cast<size_t>(j) * 4, &word, 4);
        continue;
      }
      for (int m = 0; m < 4; ++m) {
        for (int n = 0; n < 4; ++n) {
          const int64_t offset = ((y - 1 + m) * w + (x - 1 + n)) * 4;
          if (offset < 0 || offset >= pictureBytes) continue;
          const uint8_t* tap = plan.src + offset;
          const int32_t weight = kr[m] * kc[n] / 256;
          weightSum += weight;
          for (int b = 0; b < 4; ++b) sum[b] += weight * tap[b];
        }
      }
      if (weightSum == 0) weightSum = 1;
      uint8_t* o = out + static_cast<size_t>(j) * 4;
      for (int b = 0; b < 4; ++b) o[b] = ClampByte(sum[b] / weightSum);
    }
  }
}

// ---- Supersampling --------------------------------------------------------------

// A bilinear map entry with its fraction through the fraction table.
int64_t WithFraction(int64_t entry) { return (entry & ~int64_t{255}) | ScaleFractionTable()[entry & 255]; }

// ---- Lanczos ------------------------------------------------------------------------

constexpr double PI_SINGLE = static_cast<double>(3.1415927f);

// The taps of one destination index that lie inside the source, with their
// weights packed side by side, and their weight sum (which starts at 1).
struct LanczosIndex {
  int32_t from;   // first source index
  int32_t count;  // taps inside the source
  size_t offset;  // into LanczosPlan::weights
  int64_t weightSum;
};

struct LanczosPlan {
  uint8_t* dst;
  const uint8_t* src;
  int32_t srcRowPixels, dstRowPixels, dstColumns;
  std::vector<LanczosIndex> indices;
  std::vector<int32_t> weights;
  std::vector<int32_t> splitWeights;  // (w mod 128) | (w div 128) << 16, for the narrow form
  bool narrow;                        // every sum fits 32 bits and every weight 22
};

// trunc(sum / weightSum), clamped. Exact in double: |sum| < 2^53, and a
// quotient that is no integer lies at least 1 / |weightSum| from one, more
// than the division's rounding.
inline uint8_t LanczosByte(int64_t sum, double weightSum) {
  return ClampByte(static_cast<int64_t>(static_cast<double>(sum) / weightSum));
}

// Four 32-bit sums divided by one divisor, truncated and clamped to bytes:
// LanczosByte four at a time.
inline uint32_t DivideToBytes(__m128i sums, __m128d divisor) {
  const __m128i low = _mm_cvttpd_epi32(_mm_div_pd(_mm_cvtepi32_pd(sums), divisor));
  const __m128i high = _mm_cvttpd_epi32(_mm_div_pd(_mm_cvtepi32_pd(_mm_srli_si128(sums, 8)), divisor));
  const __m128i q = _mm_unpacklo_epi64(low, high);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(q, q), _mm_setzero_si128())));
}

// Across: row `row` of the temporary picture from source row `row`, each
// column with its own taps.
void LanczosAcrossWide(const LanczosPlan& plan, int32_t first, int32_t end) {
  for (int32_t row = first; row < end; ++row) {
    const uint8_t* line = plan.src + static_cast<size_t>(row) * plan.srcRowPixels * 4;
    uint8_t* out = plan.dst + static_cast<size_t>(row) * plan.dstRowPixels * 4;
    for (int32_t j = 0; j < plan.dstColumns; ++j) {
      const LanczosIndex& index = plan.indices[j];
      const int32_t* w = plan.weights.data() + index.offset;
      const uint8_t* tap = line + static_cast<size_t>(index.from) * 4;
      int64_t sum[4] = {0, 0, 0, 0};
      for (int32_t t = 0; t < index.count; ++t, tap += 4)
        for (int b = 0; b < 4; ++b) sum[b] += static_cast<int64_t>(w[t]) * tap[b];
      const auto divisor = static_cast<double>(index.weightSum);
      for (int b = 0; b < 4; ++b) out[j * 4 + b] = LanczosByte(sum[b], divisor);
    }
  }
}

// The same where every sum fits 32 bits and every weight 22: each weight w
// is held as the 16-bit pair (w mod 128, w div 128) and each byte p as
// (p, 128 p), so that one multiply-add gives p w for all four bytes.
void LanczosAcrossNarrow(const LanczosPlan& plan, int32_t first, int32_t end) {
  for (int32_t row = first; row < end; ++row) {
    const uint8_t* line = plan.src + static_cast<size_t>(row) * plan.srcRowPixels * 4;
    uint8_t* out = plan.dst + static_cast<size_t>(row) * plan.dstRowPixels * 4;
    for (int32_t j = 0; j < plan.dstColumns; ++j) {
      const LanczosIndex& index = plan.indices[j];
      const int32_t* w = plan.splitWeights.data() + index.offset;
      const uint8_t* tap = line + static_cast<size_t>(index.from) * 4;
      __m128i sum = _mm_setzero_si128();
      for (int32_t t = 0; t < index.count; ++t, tap += 4) {
        int32_t pixel;
        std::memcpy(&pixel, tap, 4);
        const __m128i p = _mm_unpacklo_epi8(_mm_cvtsi32_si128(pixel), _mm_setzero_si128());
        const __m128i pairs = _mm_unpacklo_epi16(p, _mm_slli_epi16(p, 7));
        sum = _mm_add_epi32(sum, _mm_madd_epi16(pairs, _mm_set1_epi32(w[t])));
      }
      const uint32_t bytes = DivideToBytes(sum, _mm_set1_pd(static_cast<double>(index.weightSum)));
      std::memcpy(out + static_cast<size_t>(j) * 4, &bytes, 4);
    }
  }
}

// Down: destination row i from whole rows of the temporary picture, with
// one set of weights for the row.
template <class Acc>
void LanczosDown(const LanczosPlan& plan, int32_t first, int32_t end) {
  const size_t bytes = static_cast<size_t>(plan.dstColumns) * 4;
  std::vector<Acc> sum(bytes);
  for (int32_t i = first; i < end; ++i) {
    const LanczosIndex& index = plan.indices[i];
    const int32_t* w = plan.weights.data() + index.offset;
    std::fill(sum.begin(), sum.end(), 0);
    for (int32_t t = 0; t < index.count; ++t) {
      const uint8_t* line = plan.src + static_cast<size_t>(index.from + t) * plan.srcRowPixels * 4;
      const Acc weight = w[t];
      Acc* acc = sum.data();
      for (size_t k = 0; k < bytes; ++k) acc[k] += weight * line[k];
    }
    uint8_t* out = plan.dst + static_cast<size_t>(i) * plan.dstRowPixels * 4;
    if constexpr (sizeof(Acc) == 4) {
      const __m128d divisor = _mm_set1_pd(static_cast<double>(index.weightSum));
      for (size_t k = 0; k < bytes; k += 4) {
        const uint32_t four = DivideToBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sum.data() + k)), divisor);
        std::memcpy(out + k, &four, 4);
      }
    } else {
      const auto divisor = static_cast<double>(index.weightSum);
      for (size_t k = 0; k < bytes; ++k) out[k] = LanczosByte(sum[k], divisor);
    }
  }
}

void LanczosAcrossRows(const void* p, int32_t first, int32_t end) {
  const auto& plan = *static_cast<const LanczosPlan*>(p);
  plan.narrow ? LanczosAcrossNarrow(plan, first, end) : LanczosAcrossWide(plan, first, end);
}

void LanczosDownRows(const void* p, int32_t first, int32_t end) {
  const auto& plan = *static_cast<const LanczosPlan*>(p);
  plan.narrow ? LanczosDown<int32_t>(plan, first, end) : LanczosDown<int64_t>(plan, first, end);
}

void LanczosTapRange(const LanczosWeights& table, int32_t i, int32_t& k0, int32_t& k1) {
  const double c = i / table.scale;
  k0 = static_cast<int32_t>(std::floor(c - table.support));
  k1 = static_cast<int32_t>(std::ceil(c + table.support));
}

void ReportNoMemory() { ReportErrorFormat(ERROR_FILE_NO_MEMORY, 1, ""); }

bool BilinearJobsAllowed() { return g_cpuFeatures.sse != 0 && g_engineSettings.sseKernels != 0; }

}  // namespace

// ---- Tables ------------------------------------------------------------------------------

const int32_t* BicubicKernelTable() { return Bicubic().kernel; }
const int32_t* BicubicTapDistanceTable() { return Bicubic().distance; }

// ---- Bicubic ------------------------------------------------------------------------------

void ResampleBicubic(uint8_t* dst, const uint8_t* src, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t srcWidth,
                     int32_t srcHeight, int32_t dstWidth, int32_t dstHeight) {
  ResampleBicubic(Picture(dst, dstWidth, dstHeight), Picture(src, srcWidth, srcHeight), {x0, y0, x1, y1});
}

void ResampleBicubic(PictureView dst, ConstPictureView src, PixelRect rect) {
  const int32_t dstWidth = dst.width, dstHeight = dst.height;
  const int32_t srcWidth = src.width, srcHeight = src.height;
  const int32_t x0 = rect.x1, y0 = rect.y1, x1 = rect.x2, y1 = rect.y2;
  if (dst.pixels == nullptr || src.pixels == nullptr || dstWidth <= 0 || dstHeight <= 0) return;
  const BicubicTables& t = Bicubic();
  BicubicPlan plan{dst.pixels, src.pixels, srcWidth, srcHeight, dstWidth, 0, 0, 0, 0, {}, {}, {}, {}};
  const auto fill = [&](int32_t count, int64_t origin, int64_t span, std::vector<int64_t>& pos,
                        std::vector<int32_t>& kernel) {
    pos.resize(count);
    kernel.resize(static_cast<size_t>(count) * 4);
    for (int32_t i = 0; i < count; ++i) {
      const int64_t entry = ((static_cast<int64_t>(i) * 65536 / count) * span) >> 8;
      pos[i] = origin + (entry >> 8);
      const auto f = static_cast<int32_t>(entry & 255);
      for (int m = 0; m < 4; ++m) kernel[static_cast<size_t>(i) * 4 + m] = t.kernel[t.distance[m * 256 + f]];
    }
  };
  fill(dstHeight, y0, static_cast<int64_t>(y1) - y0 + 1, plan.rowY, plan.rowK);
  fill(dstWidth, x0, static_cast<int64_t>(x1) - x0 + 1, plan.colX, plan.colK);
  // From the first position that is not negative to before the first that
  // reaches the far edge.
  const auto run = [](const std::vector<int64_t>& pos, int32_t limit, int32_t& first, int32_t& end) {
    const auto count = static_cast<int32_t>(pos.size());
    first = 0;
    while (first < count && pos[first] < 0) ++first;
    end = first;
    while (end < count && pos[end] < limit) ++end;
  };
  run(plan.rowY, srcHeight, plan.firstRow, plan.endRow);
  run(plan.colX, srcWidth, plan.firstCol, plan.endCol);
  RunBands(&plan, BicubicRows, 0, dstHeight);
}

// ---- Supersampling -------------------------------------------------------------------

void ResampleSupersample(uint8_t* dst, const uint8_t* src, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                         int32_t srcWidth, int32_t srcHeight, int32_t width100, int32_t height100) {
  ResampleSupersample(dst, Picture(src, srcWidth, srcHeight), {{x0, y0, x1, y1}, width100, height100});
}

void ResampleSupersample(uint8_t* dst, ConstPictureView src, const ScaleGeometry& geometry) {
  const int32_t x0 = geometry.source.x1, y0 = geometry.source.y1, x1 = geometry.source.x2, y1 = geometry.source.y2;
  const int32_t srcWidth = src.width, srcHeight = src.height;
  const int32_t width100 = geometry.width, height100 = geometry.height;
  const int32_t w = width100 / 100;
  const int32_t h = height100 / 100;
  if (dst == nullptr || src.pixels == nullptr || w <= 0 || h <= 0) return;
  WorkerJob job = ScaleJob(JOB_SCALE_SUPERSAMPLE, dst, src, geometry, 0, 0);
  const int64_t baseX = FloorDiv(x0, 100);
  const int64_t baseY = FloorDiv(y0, 100);
  // The doubled grid of sample columns, fractions through the table.
  std::vector<int32_t> columns(static_cast<size_t>(w) * 2);
  for (int32_t l = 0; l < 2 * w; ++l)
    columns[l] = static_cast<int32_t>(WithFraction(ScalePosition(x0, x1, width100, 2 * width100, l)));
  job.columnMap = columns.data();

  // A row is usable when its own source row lies in the picture and so do
  // both of its sample rows (whose lower neighbours may be the spare row);
  // columns likewise, so that no sample reads past the buffer.
  const auto inside = [](int64_t p, int32_t limit) { return p >= 0 && p < limit; };
  int32_t firstRow, endRow, firstCol, endCol;
  UsableRun(
      h,
      [&](int32_t i) {
        const int64_t e = WithFraction(ScalePosition(y0, y1, height100, height100, i));
        int64_t s0, s1;
        SupersampleJobRowPositions(job, i, &s0, &s1);
        return inside(baseY + (e >> 8), srcHeight) && inside(baseY + (s0 >> 8), srcHeight) &&
               inside(baseY + (s1 >> 8), srcHeight);
      },
      firstRow, endRow);
  UsableRun(
      w,
      [&](int32_t j) {
        const int64_t e = WithFraction(ScalePosition(x0, x1, width100, width100, j));
        return inside(baseX + (e >> 8), srcWidth) && inside(baseX + (columns[2 * j] >> 8), srcWidth) &&
               inside(baseX + (columns[2 * j + 1] >> 8), srcWidth);
      },
      firstCol, endCol);
  job.firstColumn = firstCol;
  job.endColumn = endCol;
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  g_pixelOps.ClearBytes(dst, static_cast<size_t>(firstRow) * rowBytes);
  g_pixelOps.ClearBytes(dst + static_cast<size_t>(endRow) * rowBytes, static_cast<size_t>(h - endRow) * rowBytes);
  if (endRow > firstRow) SubmitWorkerJob(job, firstRow, endRow);
}

// ---- Lanczos ----------------------------------------------------------------------------

double Sinc(double x) {
  if (x == 0) return 1;
  return std::sin(PI_SINGLE * x) / (PI_SINGLE * x);
}

double Lanczos2(double x) {
  const double a = std::fabs(x);
  if (a >= 2) return 0;
  return Sinc(a) * Sinc(a / 2);
}

bool BuildLanczosWeights(LanczosWeights& table, bool horizontal, int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                         int32_t dstHeight) {
  const int32_t n = horizontal ? srcWidth : srcHeight;
  const int32_t big = horizontal ? dstWidth : dstHeight;
  if (n <= 0 || big <= 0) return false;
  // One pixel on either side has no span between first and last: the
  // plain ratio then.
  table.scale = (n == 1 || big == 1) ? static_cast<double>(big) / n : static_cast<double>(big - 1) / (n - 1);
  // Shrinking stretches the window over scale-spaced taps; enlarging keeps
  // it at unit spacing, so that a destination pixel never falls where every
  // tap sits on a zero of the window (a 2x enlargement would turn every
  // other row black).
  table.filterScale = std::min(table.scale, 1.0);
  table.support = 2 / table.filterScale;
  table.taps = static_cast<int32_t>(1 + 2 * table.support) + 3;
  table.count = big + 1;
  const size_t needed = static_cast<size_t>(table.taps) * static_cast<size_t>(table.count);
  if (needed > table.capacity) {
    auto* grown = static_cast<int32_t*>(g_allocate(needed * sizeof(int32_t)));
    if (grown == nullptr) return false;
    std::free(table.weights);
    table.weights = grown;
    table.capacity = needed;
  }
  std::fill(table.weights, table.weights + needed, 0);
  for (int32_t i = 0; i < table.count; ++i) {
    const double c = i / table.scale;
    int32_t k0, k1;
    LanczosTapRange(table, i, k0, k1);
    const int32_t last = std::min(k1 - k0, table.taps - 1);
    for (int32_t t = 0; t <= last; ++t) {
      const double weight = 65536 * table.filterScale * Lanczos2((c - k0 - t) * table.filterScale);
      table.weights[static_cast<size_t>(t) * table.count + i] = static_cast<int32_t>(weight);
    }
  }
  return true;
}

void FreeLanczosWeights(LanczosWeights& table) {
  std::free(table.weights);
  table = LanczosWeights{};
}

int32_t ResampleLanczos(uint8_t* dst, const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                        int32_t dstHeight) {
  if (dst == nullptr || src == nullptr || srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0) return -1;
  // The temporary picture: destination width x source height, with the
  // spare row and bytes of a layer buffer.
  auto* temp = static_cast<uint8_t*>(g_allocate(ImageBufferSize(dstWidth, srcHeight)));
  if (temp == nullptr) {
    ReportNoMemory();
    return -1;
  }
  LanczosWeights table;
  const auto pass = [&](bool across, uint8_t* out, const uint8_t* in, int32_t inRowPixels, int32_t rows) {
    if (!BuildLanczosWeights(table, across, srcWidth, srcHeight, dstWidth, dstHeight)) return false;
    const int32_t length = across ? srcWidth : srcHeight;  // source taps that exist
    LanczosPlan plan{out, in, inRowPixels, dstWidth, dstWidth, {}, {}, {}, true};
    plan.indices.resize(static_cast<size_t>(table.count) - 1);
    int64_t largest = 0;  // the largest sum of absolute weights of an index
    for (int32_t i = 0; i + 1 < table.count; ++i) {
      int32_t k0, k1;
      LanczosTapRange(table, i, k0, k1);
      LanczosIndex& index = plan.indices[i];
      index.from = std::max(k0, 0);
      index.count = std::max(0, std::min({k1, k0 + table.taps - 1, length - 1}) - index.from + 1);
      index.offset = plan.weights.size();
      index.weightSum = 1;
      int64_t absolute = 0;
      for (int32_t k = index.from; k < index.from + index.count; ++k) {
        const int32_t weight = table.weights[static_cast<size_t>(k - k0) * table.count + i];
        plan.weights.push_back(weight);
        index.weightSum += weight;
        absolute += std::abs(static_cast<int64_t>(weight));
      }
      if (index.weightSum == 0) index.weightSum = 1;
      largest = std::max(largest, absolute);
    }
    plan.narrow = largest * 255 < INT32_MAX && largest < (1 << 21);
    if (plan.narrow) {
      plan.splitWeights.reserve(plan.weights.size());
      for (int32_t w : plan.weights)
        plan.splitWeights.push_back(
            static_cast<int32_t>(static_cast<uint32_t>(w & 127) | (static_cast<uint32_t>(w >> 7) << 16)));
    }
    RunBands(&plan, across ? LanczosAcrossRows : LanczosDownRows, 0, rows);
    return true;
  };
  const bool done = pass(true, temp, src, srcWidth, srcHeight) && pass(false, dst, temp, dstWidth, dstHeight);
  std::free(temp);
  FreeLanczosWeights(table);
  if (!done) {
    ReportNoMemory();
    return -1;
  }
  return 0;
}

// ---- The resize --------------------------------------------------------------------------

int32_t ResizeLayerRegion(ObjectNode* target, ObjectNode* second, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                          int32_t width100, int32_t height100, int32_t intoSecond, int32_t mode) {
  LayerRecord* source = RecordOf(target);
  ObjectNode* destNode = intoSecond != 0 ? second : target;
  LayerRecord* dest = RecordOf(destNode);
  if (source == nullptr || dest == nullptr || source->pixels == nullptr || source->width <= 0 || source->height <= 0)
    return -1;
  MarkLayerDirty(destNode);
  const int32_t w = width100 / 100;
  const int32_t h = height100 / 100;
  // Heights are limited like widths: the buffer's size must not wrap.
  if (w > LAYER_MAX_SIDE || h > LAYER_MAX_SIDE) {
    ShowMessageBox("", SysText("ＣＧサイズが大きすぎます。X=%d, Y=%d"), w, h);
    ReportError(ERROR_OUT_OF_MEMORY, 1);
    return -1;
  }
  // A picture without pixels cannot be shown: refused like a failed
  // allocation.
  if (w <= 0 || h <= 0) {
    ReportNoMemory();
    return -1;
  }
  // A second layer keeps its buffer only when that buffer is not the
  // source's: one buffer cannot be read and written at once.
  const bool keep =
      intoSecond != 0 && dest != source && dest->pixels != nullptr && dest->pixels != source->pixels &&
      ((dest->width == w && dest->height == h) || (dest->keepBuffer == 1 && w < dest->width && h < dest->height));
  uint8_t* out = dest->pixels;
  if (!keep) {
    out = AllocImageBuffer(nullptr, w, h, nullptr);  // reports no memory
    if (out == nullptr) return -1;
  } else {
    // A larger kept buffer: the new spare row and bytes are read at weight 0.
    const size_t picture = static_cast<size_t>(w) * 4 * static_cast<size_t>(h);
    std::memset(out + picture, 0, static_cast<size_t>(w) * 4 + 4);
  }
  const ConstPictureView in = Picture(source->pixels, source->width, source->height);
  const ScaleGeometry geometry100{{x0, y0, x1, y1}, width100, height100};
  const PixelRect rect{x0 / 100, y0 / 100, x1 / 100, y1 / 100};
  switch (mode & 0xFF) {
    case RESIZE_NEAREST:
      ScaleNearestThreaded(out, in, {rect, w, h});
      break;
    case RESIZE_BILINEAR:
      if (BilinearJobsAllowed())
        ScaleBilinearThreaded(out, in, geometry100);
      else
        ScaleBilinear(out, in, geometry100);
      break;
    case RESIZE_BICUBIC:
      ResampleBicubic(Picture(out, w, h), in, rect);
      break;
    case RESIZE_SUPERSAMPLE:
      ResampleSupersample(out, in, geometry100);
      break;
    case RESIZE_LANCZOS:
      if (ResampleLanczos(out, in.pixels, in.width, in.height, w, h) != 0) {
        if (!keep) std::free(out);
        return -1;
      }
      break;
    default:
      // No method: a defined, transparent picture.
      g_pixelOps.ClearBytes(out, static_cast<size_t>(w) * 4 * static_cast<size_t>(h));
      break;
  }
  if (!keep) {
    std::free(dest->pixels);
    dest->pixels = out;
    dest->hasAlpha = source->hasAlpha;
  } else if (dest->width == w && dest->height == h) {
    return 0;
  }
  dest->width = w;
  dest->height = h;
  MarkLayerDirty(destNode);
  return 0;
}

void SetResampleAllocator(void* (*allocate)(size_t)) { g_allocate = allocate != nullptr ? allocate : std::malloc; }

void ResetResample() { g_allocate = std::malloc; }

}  // namespace vt
