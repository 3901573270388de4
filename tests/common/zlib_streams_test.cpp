// Whole zlib streams: what we write is a zlib stream that zlib reads back,
// and what we read gives zlib's own verdict and bytes on every kind of
// stream, sound or damaged, whoever wrote it.
#include "common/zlib_streams.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace vt {
namespace {

std::vector<uint8_t> Noise(size_t size, uint32_t seed) {
  std::vector<uint8_t> out(size);
  // This is a linear congruential step, and the top byte of each new state becomes the output
  // byte. The same seed always gives the same bytes.
  for (uint8_t& b : out) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
  return out;
}

// Words over noise: compresses as text and pictures do.
std::vector<uint8_t> Mixed(size_t size) {
  std::vector<uint8_t> out = Noise(size, 5);
  static const char WORDS[] = "the save item of a layer and its pixels ";
  // In each run of 192 bytes, the first 64 stay noise and the next 128 take the repeating phrase.
  // For example, bytes 64..191 are text and bytes 192..255 are noise again.
  for (size_t i = 0; i < size; ++i)
    if ((i / 64) % 3 != 0) out[i] = static_cast<uint8_t>(WORDS[i % (sizeof WORDS - 1)]);
  return out;
}

std::vector<uint8_t> ZlibCompress(const std::vector<uint8_t>& raw, int level) {
  uLongf length = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> out(length);
  // compressBound is room enough for any input of that size. The vector is then shrunk to the
  // length compress2 reports.
  EXPECT_EQ(compress2(out.data(), &length, raw.data(), static_cast<uLong>(raw.size()), level), Z_OK);
  out.resize(length);
  return out;
}

TEST(ZlibStreamsTest, WhatWeWriteZlibReads) {
  // The inputs run from empty and a single byte up to 300000 bytes, mixing compressible text with
  // incompressible noise.
  for (const std::vector<uint8_t>& raw :
       {std::vector<uint8_t>{}, std::vector<uint8_t>{7}, Mixed(40), Mixed(5000), Noise(70000, 3), Mixed(300000)}) {
    SCOPED_TRACE(raw.size());
    std::vector<uint8_t> stream(ZlibStreamBound(raw.size()));
    // A result of 0 means the stream did not fit (see the small-room check below). Any positive
    // length counts, even for the empty input, which still needs a header and a checksum.
    const size_t length = DeflateZlibStream(raw.data(), raw.size(), stream.data(), stream.size(), 1);
    ASSERT_GT(length, 0u);
    // The one spare byte lets uncompress write more than expected, so extra output would show up
    // as a size mismatch.
    std::vector<uint8_t> back(raw.size() + 1);
    uLongf produced = static_cast<uLongf>(back.size());
    ASSERT_EQ(uncompress(back.data(), &produced, stream.data(), static_cast<uLong>(length)), Z_OK);
    back.resize(produced);
    EXPECT_EQ(back, raw);
  }
  // Room too small for the stream: nothing.
  const std::vector<uint8_t> raw = Noise(1000, 1);
  std::vector<uint8_t> small(100);
  // 1000 bytes of noise cannot fit into 100 bytes, so DeflateZlibStream gives 0.
  EXPECT_EQ(DeflateZlibStream(raw.data(), raw.size(), small.data(), small.size(), 1), 0u);
}

// Every stream, sound or not, inflates as zlib's uncompress inflates it:
// the same status, length and bytes.
TEST(ZlibStreamsTest, InflatingGivesZlibsVerdictAndBytes) {
  const std::vector<uint8_t> raw = Mixed(20000);
  const std::vector<uint8_t> ours = [&] {
    std::vector<uint8_t> s(ZlibStreamBound(raw.size()));
    s.resize(DeflateZlibStream(raw.data(), raw.size(), s.data(), s.size(), 1));
    return s;
  }();
  // This is zlib's own stream at level 1. Inflating both kinds of stream shows the reader accepts
  // either writer.
  const std::vector<uint8_t> older = ZlibCompress(raw, 1);  // as older builds wrote
  struct Case {
    std::string name;
    std::vector<uint8_t> stream;
    size_t room;
  };
  std::vector<Case> cases;
  for (const auto& [who, stream] : {std::pair{"ours", ours}, std::pair{"zlib's", older}}) {
    const std::string w = who;
    cases.push_back({w + " exact", stream, raw.size()});
    cases.push_back({w + " more room", stream, raw.size() + 100});
    // One byte too little room makes uncompress fail with a status other than Z_OK. Only that
    // status must match.
    cases.push_back({w + " less room", stream, raw.size() - 1});
    cases.push_back({w + " no room", stream, 0});
    std::vector<uint8_t> trailing = stream;
    trailing.insert(trailing.end(), {1, 2, 3});
    cases.push_back({w + " bytes after the end", trailing, raw.size()});
    // Dropping the last two bytes cuts into the four-byte Adler-32 trailer.
    cases.push_back({w + " cut before the checksum", {stream.begin(), stream.end() - 2}, raw.size()});
    cases.push_back({w + " cut in half", {stream.begin(), stream.begin() + stream.size() / 2}, raw.size()});
    std::vector<uint8_t> checksum = stream;
    // Flipping the lowest bit of the last byte leaves the data whole but breaks the Adler-32
    // check.
    checksum.back() ^= 1;
    cases.push_back({w + " wrong checksum", checksum, raw.size()});
    std::vector<uint8_t> header = stream;
    // Byte 1 is the zlib FLG byte. Flipping its low bit breaks the rule that CMF * 256 + FLG is a
    // multiple of 31.
    header[1] ^= 1;
    cases.push_back({w + " bad header", header, raw.size()});
    // The damage lands on the first deflate byte after the two-byte header, a third of the way in,
    // and two thirds of the way in.
    for (size_t at : {size_t{2}, stream.size() / 3, stream.size() * 2 / 3}) {
      std::vector<uint8_t> flipped = stream;
      flipped[at] ^= 0x5A;
      cases.push_back({w + " flipped at " + std::to_string(at), flipped, raw.size()});
    }
  }
  cases.push_back({"empty", {}, raw.size()});
  cases.push_back({"noise", Noise(500, 9), raw.size()});
  // This stream holds no data and is inflated into zero bytes of room.
  cases.push_back({"nothing in it", ZlibCompress({}, 1), 0});
  // Ours, and zlib's alone swapped in as benchmarks do.
  for (const ZlibInflater swapped : {ZlibInflater{nullptr}, &InflateZlibStreamWithZlib}) {
    SetZlibInflater(swapped);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + (swapped != nullptr ? " (zlib alone)" : ""));
      // Both buffers hold one byte more than the room, filled with 0xEE. Only the first length
      // bytes are compared.
      std::vector<uint8_t> theirs(c.room + 1, 0xEE);
      uLongf theirLength = static_cast<uLongf>(c.room);
      const int theirStatus =
          uncompress(theirs.data(), &theirLength, c.stream.data(), static_cast<uLong>(c.stream.size()));
      std::vector<uint8_t> mine(c.room + 1, 0xEE);
      size_t myLength = c.room;
      const int myStatus = InflateZlibStream(mine.data(), &myLength, c.stream.data(), c.stream.size());
      EXPECT_EQ(myStatus, theirStatus);
      // On a failure only the status has to agree; the lengths and bytes are not compared.
      if (theirStatus != Z_OK) continue;
      EXPECT_EQ(myLength, static_cast<size_t>(theirLength));
      EXPECT_TRUE(std::equal(mine.begin(), mine.begin() + myLength, theirs.begin()));
    }
  }
  ResetZlibStreams();
}

}  // namespace
}  // namespace vt
