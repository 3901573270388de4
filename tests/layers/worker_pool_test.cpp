/*
 * Exercises the worker pool that splits row ranges across threads. It covers the band arithmetic
 * of WorkerBand, blend jobs checked byte for byte against the blend kernels called row by row,
 * row-band jobs split into bands or chunks, the two-part inflate job, thread start failures,
 * shutdown, and two threads submitting at once. Each test sets its worker count with
 * RestartWorkerThreads or StopWorkerThreads, builds a WorkerJob and hands it to SubmitWorkerJob
 * with a row range. Some tests also pass a finished array to read back each worker's copy of the
 * job. The suite resets the engine and builds the blend tables once, and TearDown stops the
 * workers so no test inherits running threads.
 */
#include "pixels/worker_pool.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/system_facts.h"
#include "layers/compositor.h"
#include "layers/layer_record.h"
#include "pixels/blend.h"
#include "pixels/pixel_ops.h"
#include "pixels/pixel_tables.h"
#include "platform/core/record.h"
#include "platform/core/threads.h"
#include "shell/engine_reset.h"

namespace vt {
namespace {

// The same seed gives the same bytes on every run; each byte is the low 8 bits of one mt19937
// draw.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (uint8_t& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// A layer over its own pixel block (picture, spare row, spare bytes).
struct TestLayer {
  // For 29x17 the block has 29 * 4 * 18 + 4 = 2092 bytes of seeded noise; record.pixels points
  // into the vector, so it has to be set again whenever the vector is reassigned.
  TestLayer(int32_t width, int32_t height, uint32_t seed)
      : pixels(RandomBytes(static_cast<size_t>(width) * 4 * (height + 1) + 4, seed)) {
    record.width = width;
    record.height = height;
    record.pixels = pixels.data();
    record.opacity = 256;
    record.softness = 256;
  }
  std::vector<uint8_t> pixels;
  LayerRecord record{};
};

class WorkerPoolTest : public testing::Test {
 protected:
  // The blend kernels are installed and their tables built once for the suite, before any
  // reference computation below calls g_blendKernels directly.
  static void SetUpTestSuite() {
    ResetEngine();
    InstallPixelOps();
    BuildBlendTables();
  }
  static void TearDownTestSuite() { ResetEngine(); }
  void SetUp() override {
    std::mt19937 rng(7);
    // Seed 7 makes RuleRampTable the same in every test, with entries from 0 to 257.
    for (int32_t& w : RuleRampTable) w = static_cast<int32_t>(rng() % 258);
  }
  void TearDown() override { StopWorkerThreads(); }

  // Returns true if any recorded MessageBox call has text containing the given text; a match
  // anywhere in the text is enough.
  static bool BoxShown(const std::string& text) {
    for (const auto& call : plat::RecordedCalls())
      if (call.what == "MessageBox" && call.detail.find(text) != std::string::npos) return true;
    return false;
  }
};

// The bands of n workers must tile first..end in order: each starts where the last one ended, none
// is reversed, and the last one ends at end. For 0..3 on 2 workers the formula gives starts 0 and
// 1, so the bands are [0,1) and [1,3).
TEST_F(WorkerPoolTest, BandsCoverTheRowsInOrder) {
  struct Case {
    int32_t first, end;
  };
  for (const Case c : {Case{0, 0}, Case{0, 1}, Case{0, 3}, Case{5, 6}, Case{0, 720}, Case{-4, 7}, Case{3, 1000003}}) {
    for (int32_t n = 1; n <= MAX_WORKERS; ++n) {
      int32_t expectedFirst = c.first;
      for (int32_t m = 0; m < n; ++m) {
        int32_t b0, b1;
        WorkerBand(c.first, c.end, m, n, &b0, &b1);
        EXPECT_EQ(b0, expectedFirst) << c.first << ".." << c.end << " band " << m << "/" << n;
        // The product is taken in 64 bits so that m times the span stays exact for the 1000003-row
        // range.
        EXPECT_EQ(b0, c.first + static_cast<int32_t>(int64_t{m} * (c.end - c.first) / n));
        EXPECT_LE(b0, b1);
        expectedFirst = b1;
      }
      EXPECT_EQ(expectedFirst, c.end);
    }
  }
}

// Every blend job, mode and opacity gives the bytes of the kernels called
// row by row, on one to four workers and without threads.
TEST_F(WorkerPoolTest, BlendsGiveTheSameBytesOnEveryWorkerCount) {
  TestLayer source(29, 17, 1);
  TestLayer mask(29, 17, 2);
  TestLayer destination(37, 23, 3);
  const std::vector<uint8_t> original = destination.pixels;
  struct Clip {
    int32_t sx, sy, dx, dy, width, rows;
  };
  // Odd widths; destination rows of both parities.
  const Clip clips[] = {{3, 2, 5, 4, 13, 11}, {0, 0, 0, 0, 29, 17}, {28, 16, 36, 22, 1, 1}, {1, 5, 2, 3, 7, 3}};
  // The nesting of types, modes and opacities is the same in both loops, so expected[caseIndex] in
  // the second loop matches the case that built it.
  const int32_t types[] = {JOB_BLEND, JOB_BLEND_MASK, JOB_BLEND_ALPHA, JOB_BLEND_MASK_ALPHA};
  const int32_t opacities[] = {0, 128, 255, 256};
  // The source's mode and opacity of a case; the clip goes round the list.
  const auto prepare = [&](int mode, int32_t opacity) {
    source.record.blendMode = static_cast<uint8_t>(mode);
    source.record.opacity = static_cast<int16_t>(opacity);
    // Opacity 256 leaves progress at 256, and the other opacities give progress equal to the
    // opacity itself.
    source.record.progress = static_cast<int16_t>(opacity % 257);
    source.record.softness = 64;
  };
  std::vector<std::vector<uint8_t>> expected;
  int caseIndex = 0;
  for (int32_t type : types) {
    for (int mode = 0; mode < BLEND_MODE_COUNT; ++mode) {
      for (int32_t opacity : opacities) {
        const Clip& c = clips[caseIndex++ % 4];
        prepare(mode, opacity);
        // The reference: the kernel of the table, row after row.
        std::vector<uint8_t> out = original;
        // Opacity 256 shifts to 1 and picks the odd kernel slot, while 0..255 pick the even slot;
        // the maskAlpha call below always uses the even slot 2 * mode.
        const int index = 2 * mode + (opacity >> 8);
        const size_t bytes = static_cast<size_t>(c.width) * 4;
        for (int32_t k = 0; k < c.rows; ++k) {
          // Rows are addressed by the fixed widths of the test layers, 37 pixels for the
          // destination and 29 for the source and mask, and the mask shares the source's offsets.
          uint8_t* d = out.data() + ((c.dy + k) * 37 + c.dx) * 4;
          const size_t so = ((c.sy + k) * 29 + c.sx) * 4;
          const uint8_t* s = source.pixels.data() + so;
          const uint8_t* m = mask.pixels.data() + so;
          const int16_t p = source.record.progress, soft = source.record.softness;
          if (type == JOB_BLEND) g_blendKernels.plain[index](d, s, opacity, bytes);
          if (type == JOB_BLEND_ALPHA) g_blendKernels.alpha[index](d, s, opacity, bytes);
          if (type == JOB_BLEND_MASK) g_blendKernels.mask[index](d, s, m, p, soft, bytes);
          if (type == JOB_BLEND_MASK_ALPHA) g_blendKernels.maskAlpha[2 * mode](d, s, m, p, soft, bytes);
        }
        expected.push_back(std::move(out));
      }
    }
  }
  // A count of 0 stops every thread, so the same jobs run with no workers; the result must match
  // the reference bytes in every case.
  for (int32_t workers = 0; workers <= MAX_WORKERS; ++workers) {
    if (workers == 0) {
      StopWorkerThreads();
    } else {
      ASSERT_EQ(RestartWorkerThreads(workers), 0);
    }
    caseIndex = 0;
    for (int32_t type : types) {
      for (int mode = 0; mode < BLEND_MODE_COUNT; ++mode) {
        for (int32_t opacity : opacities) {
          const Clip& c = clips[caseIndex % 4];
          prepare(mode, opacity);
          destination.pixels = original;
          // The pointer is set again after the vector assignment, so the record never keeps an
          // address the assignment may have freed.
          destination.record.pixels = destination.pixels.data();
          SubmitWorkerJob(BlendJob(type, &destination.record, &source.record, &mask.record,
                                   {c.sx, c.sy, c.dx, c.dy, c.width, c.rows}),
                          0, c.rows);
          ASSERT_EQ(destination.pixels, expected[caseIndex])
              << "job " << type << " mode " << mode << " opacity " << opacity << " workers " << workers;
          ++caseIndex;
        }
      }
    }
  }
}

TEST_F(WorkerPoolTest, ClipBlocksOutsideTheImagesAreNotDrawn) {
  TestLayer source(8, 8, 4);
  TestLayer destination(8, 8, 5);
  const std::vector<uint8_t> original = destination.pixels;
  struct Clip {
    int32_t sx, sy, dx, dy, width, rows;
  };
  ASSERT_EQ(RestartWorkerThreads(2), 0);
  // Each clip reaches past an image edge or has a negative width (dx 1 with width 8, sy 8, sx -1,
  // dy 8, sy -2, width -3), and each must leave the destination unchanged, so the whole block is
  // dropped rather than trimmed.
  for (const Clip c : {Clip{0, 0, 1, 0, 8, 8}, Clip{0, 8, 0, 0, 8, 2}, Clip{-1, 0, 0, 0, 2, 2}, Clip{0, 0, 0, 8, 1, 2},
                       Clip{0, -2, 0, 0, 1, 2}, Clip{0, 0, 0, 0, -3, 2}}) {
    SubmitWorkerJob(
        BlendJob(JOB_BLEND, &destination.record, &source.record, nullptr, {c.sx, c.sy, c.dx, c.dy, c.width, c.rows}), 0,
        c.rows);
    EXPECT_EQ(destination.pixels, original);
  }
  // A masked blend without a mask draws nothing.
  SubmitWorkerJob(BlendJob(JOB_BLEND_MASK, &destination.record, &source.record, nullptr, {0, 0, 0, 0, 8, 8}), 0, 8);
  EXPECT_EQ(destination.pixels, original);
}

TEST_F(WorkerPoolTest, EmptyBandsAndUnknownTypesStillReportDone) {
  TestLayer source(5, 5, 6);
  TestLayer destination(5, 5, 7);
  for (int32_t workers = 1; workers <= MAX_WORKERS; ++workers) {
    ASSERT_EQ(RestartWorkerThreads(workers), 0);
    ASSERT_EQ(RunningWorkerCount(), workers);
    // Two rows on up to four workers: some bands are empty.
    WorkerJob job = BlendJob(JOB_BLEND, &destination.record, &source.record, nullptr, {0, 0, 0, 0, 5, 2});
    WorkerJob finished[MAX_WORKERS];
    // For two rows on four workers the band formula gives [0,0), [0,1), [1,1) and [1,2), yet each
    // worker still fills its finished slot with its own index, and the row counts add up to
    // exactly 2.
    SubmitWorkerJob(job, 0, 2, finished);
    int32_t rows = 0;
    for (int32_t i = 0; i < workers; ++i) {
      EXPECT_EQ(finished[i].workerIndex, i);
      rows += finished[i].endRow - finished[i].firstRow;
    }
    EXPECT_EQ(rows, 2);
    // A type no worker knows: nothing changes, every worker answers.
    const std::vector<uint8_t> before = destination.pixels;
    // Type 0, a negative type and types above the known range must all change no pixel, and every
    // worker must send the job back with its type unchanged.
    for (int32_t type : {0, 42, 1002, -1}) {
      job.type = type;
      SubmitWorkerJob(job, 0, 5, finished);
      EXPECT_EQ(destination.pixels, before);
      for (int32_t i = 0; i < workers; ++i) EXPECT_EQ(finished[i].type, type);
    }
  }
}

// Every row of 0..37 written once, in bands that follow the band rule or in
// chunks handed to whichever thread is free, whoever runs them.
TEST_F(WorkerPoolTest, RowBandsRunEachRowOnce) {
  std::vector<int32_t> rows(37, 0);
  for (int32_t chunkRows : {0, 1, 3}) {
    for (int32_t workers = 0; workers <= MAX_WORKERS; ++workers) {
      if (workers == 0) {
        StopWorkerThreads();
        // With no threads running, g_workerCount still says 3, so the submission path must cover
        // every row even though the count claims workers that do not exist.
        g_workerCount = 3;
      } else {
        ASSERT_EQ(RestartWorkerThreads(workers), 0);
      }
      // Twenty rounds on each setting give races between bands or chunks a chance to show as a row
      // counted twice or not at all.
      for (int round = 0; round < 20; ++round) {
        std::fill(rows.begin(), rows.end(), 0);
        WorkerJob job{};
        job.type = JOB_ROW_BANDS;
        job.rowPlan = &rows;
        job.chunkRows = chunkRows;
        job.rowBand = [](const void* plan, int32_t firstRow, int32_t endRow) {
          // The plan comes in as const void*, so the const is cast away to count the rows; each
          // call only touches its own rows from firstRow to endRow.
          auto* out = const_cast<std::vector<int32_t>*>(static_cast<const std::vector<int32_t>*>(plan));
          for (int32_t r = firstRow; r < endRow; ++r) (*out)[r] += 1;
        };
        SubmitWorkerJob(job, 0, 37);
        ASSERT_EQ(rows, std::vector<int32_t>(37, 1)) << workers << " workers, chunks of " << chunkRows;
      }
    }
  }
}

// With one worker, and for a chunked job of a single chunk, the calling
// thread runs every row: no worker would share the work.
TEST_F(WorkerPoolTest, OneWorkerAndSingleChunksRunOnTheCallingThread) {
  std::vector<std::thread::id> rows(12);
  WorkerJob job{};
  job.type = JOB_ROW_BANDS;
  job.rowPlan = &rows;
  job.rowBand = [](const void* plan, int32_t firstRow, int32_t endRow) {
    auto* out = const_cast<std::vector<std::thread::id>*>(static_cast<const std::vector<std::thread::id>*>(plan));
    for (int32_t r = firstRow; r < endRow; ++r) (*out)[r] = std::this_thread::get_id();
  };
  const std::vector<std::thread::id> caller(12, std::this_thread::get_id());
  struct Case {
    int32_t workers, chunkRows;
  };
  // One worker, with or without chunks, and chunk sizes of 12 or 100 on a 12-row range each leave
  // a single piece of work, which the calling thread is expected to run.
  for (const Case c : {Case{1, 0}, Case{1, 5}, Case{4, 12}, Case{4, 100}}) {
    ASSERT_EQ(RestartWorkerThreads(c.workers), 0);
    std::fill(rows.begin(), rows.end(), std::thread::id{});
    job.chunkRows = c.chunkRows;
    SubmitWorkerJob(job, 0, 12);
    EXPECT_EQ(rows, caller) << c.workers << " workers, chunks of " << c.chunkRows;
  }
}

// The two halves of a compressed picture: a header, part 1, part 2.
struct TwoPartFile {
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> pixels;  // what inflating gives
  uint32_t unpacked1 = 0, packed1 = 0, unpacked2 = 0, packed2 = 0;
};

// Builds INFLATE_DATA_OFFSET zero bytes of header, then the zlib stream of the first split bytes,
// then the zlib stream of the rest; every third pixel byte is zeroed so the random data still
// compresses.
TwoPartFile MakeTwoPartFile(size_t pixelBytes, size_t split, uint32_t seed) {
  TwoPartFile f;
  f.pixels = RandomBytes(pixelBytes, seed);
  for (size_t i = 0; i < pixelBytes; i += 3) f.pixels[i] = 0;  // something to compress
  f.bytes.assign(INFLATE_DATA_OFFSET, 0);
  const auto pack = [&](const uint8_t* data, size_t n, uint32_t* unpacked, uint32_t* packed) {
    // compressBound gives the largest possible output; compress2 then lowers size to the actual
    // length, and only that many bytes are appended.
    uLongf size = compressBound(n);
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress2(out.data(), &size, data, n, 6), Z_OK);
    f.bytes.insert(f.bytes.end(), out.begin(), out.begin() + size);
    *unpacked = static_cast<uint32_t>(n);
    *packed = static_cast<uint32_t>(size);
  };
  pack(f.pixels.data(), split, &f.unpacked1, &f.packed1);
  pack(f.pixels.data() + split, pixelBytes - split, &f.unpacked2, &f.packed2);
  return f;
}

// fileBytes is passed separately from f.bytes, so a test can claim a file that is shorter than the
// buffer.
WorkerJob InflateJob(const TwoPartFile& f, uint8_t* destination, size_t destinationBytes, size_t fileBytes) {
  WorkerJob job{};
  job.type = JOB_INFLATE_HALF;
  job.part1Unpacked = f.unpacked1;
  job.part1Packed = f.packed1;
  job.part2Unpacked = f.unpacked2;
  job.part2Packed = f.packed2;
  job.destination = destination;
  job.destinationBytes = destinationBytes;
  job.fileData = f.bytes.data();
  job.fileBytes = fileBytes;
  return job;
}

TEST_F(WorkerPoolTest, InflateHalvesOnWorkersZeroAndOne) {
  // A split inside a pixel, and one at a row.
  const TwoPartFile files[] = {MakeTwoPartFile(4 * 33 * 21, 4 * 33 * 10 + 2, 11),
                               MakeTwoPartFile(4 * 64 * 64, 4 * 64 * 32, 12)};
  for (const TwoPartFile& f : files) {
    for (int32_t workers = 1; workers <= MAX_WORKERS; ++workers) {
      ASSERT_EQ(RestartWorkerThreads(workers), 0);
      // Filling with 0xEE makes it possible to check which bytes the inflate actually wrote.
      std::vector<uint8_t> out(f.pixels.size(), 0xEE);
      WorkerJob finished[MAX_WORKERS];
      // A row range of 0..0 is passed, and the part each worker inflates is then read from its
      // finished slot.
      SubmitWorkerJob(InflateJob(f, out.data(), out.size(), f.bytes.size()), 0, 0, finished);
      EXPECT_EQ(finished[0].status, Z_OK);
      EXPECT_EQ(finished[0].producedBytes, f.unpacked1);
      EXPECT_TRUE(std::equal(out.begin(), out.begin() + f.unpacked1, f.pixels.begin()));
      if (workers == 1) {
        // One worker inflates part 1 only; the caller does part 2.
        EXPECT_EQ(out[f.unpacked1], 0xEE);
        continue;
      }
      EXPECT_EQ(finished[1].status, Z_OK);
      EXPECT_EQ(out, f.pixels) << workers << " workers";
      // Workers above index 1 have no part to inflate, but they must still report Z_OK.
      for (int32_t i = 2; i < workers; ++i) EXPECT_EQ(finished[i].status, Z_OK);
    }
  }
}

TEST_F(WorkerPoolTest, InflateStaysInsideTheDestinationAndTheFile) {
  const TwoPartFile f = MakeTwoPartFile(4 * 40 * 40, 4 * 40 * 20, 13);
  ASSERT_EQ(RestartWorkerThreads(2), 0);
  WorkerJob finished[MAX_WORKERS];
  {
    // A destination shorter than the parts claim: each part stops at its end.
    std::vector<uint8_t> out(f.pixels.size() - 100);
    SubmitWorkerJob(InflateJob(f, out.data(), out.size(), f.bytes.size()), 0, 0, finished);
    EXPECT_EQ(finished[0].status, Z_OK);
    EXPECT_EQ(finished[1].status, Z_BUF_ERROR);
    EXPECT_EQ(finished[1].producedBytes, out.size() - f.unpacked1);
  }
  {
    // A destination that ends inside part 1: part 2 has nowhere to go.
    std::vector<uint8_t> out(f.unpacked1 - 1);
    SubmitWorkerJob(InflateJob(f, out.data(), out.size(), f.bytes.size()), 0, 0, finished);
    EXPECT_NE(finished[0].status, Z_OK);
    EXPECT_NE(finished[1].status, Z_OK);
  }
  {
    // A file cut inside part 2, and one cut inside part 1.
    std::vector<uint8_t> out(f.pixels.size());
    // Removing the last 10 bytes leaves part 1 whole, so part 1 succeeds and part 2 fails; the
    // second cut keeps only 5 bytes of part 1, so both parts fail.
    const std::vector<uint8_t> cut2(f.bytes.begin(), f.bytes.end() - 10);
    WorkerJob job = InflateJob(f, out.data(), out.size(), cut2.size());
    job.fileData = cut2.data();
    SubmitWorkerJob(job, 0, 0, finished);
    EXPECT_EQ(finished[0].status, Z_OK);
    EXPECT_NE(finished[1].status, Z_OK);
    const std::vector<uint8_t> cut1(f.bytes.begin(), f.bytes.begin() + INFLATE_DATA_OFFSET + 5);
    job.fileData = cut1.data();
    job.fileBytes = cut1.size();
    SubmitWorkerJob(job, 0, 0, finished);
    EXPECT_NE(finished[0].status, Z_OK);
    EXPECT_NE(finished[1].status, Z_OK);
  }
}

// Four workers make two events each (start, done) and four threads: the
// first, a middle and the last creation of each fail in turn.
TEST_F(WorkerPoolTest, StartFailuresShowTheirMessageAndLeaveNothingRunning) {
  // Four workers need eight events and four threads, so the failures scripted below hit the first,
  // a middle and the last creation of each kind.
  g_workerCount = 4;
  struct Case {
    bool event;
    int nth;
    const char* message;
  };
  // The three event-creation cases expect one message and the three thread-start cases expect the
  // other; each message follows a fixed prefix in the box text.
  const Case cases[] = {
      {true, 1, "イベントが作成できませんでした。"},  {true, 6, "イベントが作成できませんでした。"},
      {true, 8, "イベントが作成できませんでした。"},  {false, 1, "スレッドが起動できませんでした。"},
      {false, 3, "スレッドが起動できませんでした。"}, {false, 4, "スレッドが起動できませんでした。"},
  };
  for (const Case& c : cases) {
    plat::ClearRecorded();
    if (c.event) {
      plat::ScriptEventCreationFailure(c.nth);
    } else {
      plat::ScriptThreadStartFailure(c.nth);
    }
    EXPECT_EQ(StartWorkerThreads(), -1) << c.nth;
    EXPECT_TRUE(BoxShown(std::string("[エラー]\n\n") + c.message)) << c.nth;
    // After any failure, the workers already started must be gone, so nothing is left running.
    EXPECT_EQ(RunningWorkerCount(), 0);
  }
  // The next start succeeds.
  EXPECT_EQ(StartWorkerThreads(), 0);
  EXPECT_EQ(RunningWorkerCount(), 4);
  // A start while four workers are running returns 0 and changes nothing.
  EXPECT_EQ(StartWorkerThreads(), 0) << "a second start leaves the workers as they are";
  EXPECT_EQ(RunningWorkerCount(), 4);
}

TEST_F(WorkerPoolTest, ShutdownJoinsAndLaterSubmissionsRunInline) {
  TestLayer source(9, 9, 8);
  TestLayer destination(9, 9, 9);
  std::vector<uint8_t> expected = destination.pixels;
  const std::vector<uint8_t> original = destination.pixels;
  ASSERT_EQ(RestartWorkerThreads(3), 0);
  SubmitWorkerJob(BlendJob(JOB_BLEND, &destination.record, &source.record, nullptr, {0, 0, 0, 0, 9, 9}), 0, 9);
  expected = destination.pixels;
  StopWorkerThreads();
  EXPECT_EQ(RunningWorkerCount(), 0);
  StopWorkerThreads();  // nothing more to stop
  // After the stop the band count stays at 3, so the inline run that follows splits the rows the
  // same way and must give the bytes the threads gave.
  EXPECT_EQ(SubmissionBandCount(), 3);
  destination.pixels = original;
  destination.record.pixels = destination.pixels.data();
  SubmitWorkerJob(BlendJob(JOB_BLEND, &destination.record, &source.record, nullptr, {0, 0, 0, 0, 9, 9}), 0, 9);
  EXPECT_EQ(destination.pixels, expected);
}

// Two threads submitting at once (the frame thread and the paint path) are
// served one after the other.
TEST_F(WorkerPoolTest, TwoSubmittersAreSerialised) {
  ASSERT_EQ(RestartWorkerThreads(MAX_WORKERS), 0);
  TestLayer source(17, 13, 10);
  source.record.opacity = 200;
  TestLayer first(17, 13, 11);
  TestLayer second(17, 13, 12);
  std::vector<uint8_t> expected = first.pixels;
  for (int32_t k = 0; k < 13; ++k) {
    // The reference is the plain kernel in slot 0, which is mode 0 with an opacity below 256;
    // full-width rows make each row start at k * 17 * 4.
    g_blendKernels.plain[0](expected.data() + k * 17 * 4, source.pixels.data() + k * 17 * 4, 200, 17 * 4);
  }
  const std::vector<uint8_t> original = first.pixels;
  second.pixels = original;
  second.record.pixels = second.pixels.data();
  const auto submitter = [&](TestLayer* target, std::vector<uint8_t>* results) {
    for (int round = 0; round < 50; ++round) {
      // Copying into the existing buffer, instead of assigning a new one, keeps record.pixels
      // valid while the other thread runs.
      std::memcpy(target->pixels.data(), original.data(), original.size());
      SubmitWorkerJob(BlendJob(JOB_BLEND, &target->record, &source.record, nullptr, {0, 0, 0, 0, 17, 13}), 0, 13);
      // Mismatched round numbers are collected and checked only after the join, so both threads
      // finish all 50 rounds before anything is judged.
      if (target->pixels != expected) results->push_back(static_cast<uint8_t>(round));
    }
  };
  std::vector<uint8_t> failures1, failures2;
  std::thread other(submitter, &second, &failures2);
  submitter(&first, &failures1);
  other.join();
  EXPECT_TRUE(failures1.empty());
  EXPECT_TRUE(failures2.empty());
}

}  // namespace
}  // namespace vt
