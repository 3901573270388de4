/*
 * Builds GIF byte streams from a description for tests. WriteGif writes the header and screen
 * descriptor, the optional global colour table, then each block by kind, then the trailer when
 * asked. Image rows are reordered into pass order when interlaced and compressed by GifLzwData,
 * which packs variable-width codes through BitWriter and cuts the bytes into sub-blocks of
 * subBlockSize. Colour tables are padded with zero entries up to the power of two given by
 * SizeField, and extension data is written as length-prefixed sub-blocks ending with a zero byte.
 */
#include "tools/gif_writer.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>

namespace vt::tools {

namespace {

// The 12-bit code limit; GifLzwData adds no entries once next reaches it.
constexpr int MAX_CODES = 4096;
// Codes written with a full table before a deferred clear.
constexpr int DEFERRED_CODES = 600;

// Little-endian: low byte first, and only the low 16 bits are kept.
void PutLe16(std::vector<uint8_t>& out, int value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// The size field of a colour table's packed byte: 2^(field + 1) entries.
int SizeField(const GifColourTable& table) {
  // Smallest field whose 2 << field covers the table; e.g. 5 entries give field 2 (8 entries), and
  // 2 or fewer, empty included, give field 0.
  int field = 0;
  while ((2u << field) < table.size()) ++field;
  return field;
}

void PutTable(std::vector<uint8_t>& out, const GifColourTable& table) {
  const size_t entries = size_t{2} << SizeField(table);
  for (size_t i = 0; i < entries; ++i) {
    // Entries past the table's end are written as zeros to fill the power-of-two size.
    const std::array<uint8_t, 3> c = i < table.size() ? table[i] : std::array<uint8_t, 3>{0, 0, 0};
    out.insert(out.end(), c.begin(), c.end());
  }
}

void PutSubBlocks(std::vector<uint8_t>& out, const std::vector<std::vector<uint8_t>>& blocks) {
  for (const auto& b : blocks) {
    // Each sub-block is its length byte then its bytes; the zero byte after the loop ends the
    // sequence.
    out.push_back(static_cast<uint8_t>(b.size()));
    out.insert(out.end(), b.begin(), b.end());
  }
  out.push_back(0);
}

std::vector<std::vector<uint8_t>> Pieces(const std::vector<std::string>& texts) {
  std::vector<std::vector<uint8_t>> out;
  // Each string's bytes become one sub-block.
  for (const std::string& t : texts) out.emplace_back(t.begin(), t.end());
  return out;
}

// Codes packed least significant bit first.
struct BitWriter {
  std::vector<uint8_t> bytes;
  uint32_t bits = 0;
  int count = 0;
  void Put(int code, int width) {
    // The new code goes above the bits still pending and whole bytes leave from the low end; e.g.
    // Put(4, 3) then Put(1, 3) leaves 12 in 6 bits with no byte yet.
    bits |= static_cast<uint32_t>(code) << count;
    count += width;
    while (count >= 8) {
      bytes.push_back(static_cast<uint8_t>(bits));
      bits >>= 8;
      count -= 8;
    }
  }
  void Flush() {
    // Leftover bits become a last byte with zero high bits.
    if (count > 0) bytes.push_back(static_cast<uint8_t>(bits));
    bits = 0;
    count = 0;
  }
};

}  // namespace

GifBlock GifImage(int32_t left, int32_t top, int32_t width, int32_t height, std::vector<uint8_t> indices) {
  GifBlock b;
  b.kind = GifBlockKind::IMAGE;
  b.left = left;
  b.top = top;
  b.width = width;
  b.height = height;
  b.indices = std::move(indices);
  return b;
}

GifBlock GifGraphicControl(int disposal, bool transparent, int delay, uint8_t transparentIndex) {
  GifBlock b;
  b.kind = GifBlockKind::GRAPHIC_CONTROL;
  b.disposal = disposal;
  b.transparent = transparent;
  b.delay = delay;
  b.transparentIndex = transparentIndex;
  return b;
}

GifBlock GifComment(const std::vector<std::string>& pieces) {
  GifBlock b;
  b.kind = GifBlockKind::COMMENT;
  b.subBlocks = Pieces(pieces);
  return b;
}

GifBlock GifLoopCount(int loops) {
  GifBlock b;
  b.kind = GifBlockKind::APPLICATION;
  const std::string id = "NETSCAPE2.0";
  b.header.assign(id.begin(), id.end());
  // One sub-block: byte 1, then the loop count little-endian.
  b.subBlocks.push_back({1, static_cast<uint8_t>(loops), static_cast<uint8_t>(loops >> 8)});
  return b;
}

GifBlock GifPlainText(const std::vector<std::string>& pieces) {
  GifBlock b;
  b.kind = GifBlockKind::PLAIN_TEXT;
  b.header = {0, 0, 0, 0, 16, 0, 8, 0, 8, 8, 1, 0};
  b.subBlocks = Pieces(pieces);
  return b;
}

GifBlock GifRaw(std::vector<uint8_t> bytes) {
  GifBlock b;
  b.kind = GifBlockKind::RAW;
  b.raw = std::move(bytes);
  return b;
}

std::vector<uint8_t> GifLzwData(const std::vector<uint8_t>& indices, int minCodeSize, int subBlockSize,
                                bool deferredClear) {
  // E.g. minCodeSize 2 gives clear 4, end 5, first free code 6 and width 3.
  const int clear = 1 << minCodeSize;
  const int end = clear + 1;
  int next = end + 1;
  int width = minCodeSize + 1;
  int fullCodes = 0;
  std::unordered_map<uint32_t, int> table;
  BitWriter w;
  // The clear code is written at the width in use before the width drops back, matching what the
  // decoder reads.
  const auto reset = [&] {
    w.Put(clear, width);
    table.clear();
    next = end + 1;
    width = minCodeSize + 1;
    fullCodes = 0;
  };
  // Every stream starts with a clear code; empty indices give only clear and end.
  reset();
  if (!indices.empty()) {
    int current = indices[0];
    for (size_t i = 1; i < indices.size(); ++i) {
      // The code of the string so far sits above the 8-bit next index; codes below 4096 fit in the
      // 32-bit key.
      const uint32_t key = static_cast<uint32_t>(current) << 8 | indices[i];
      if (const auto found = table.find(key); found != table.end()) {
        current = found->second;
        continue;
      }
      // On a miss the longest known string is written; with minCodeSize 2, the code written when
      // next is 8 still takes 3 bits, then the width becomes 4.
      w.Put(current, width);
      // The decoder widens its codes as it makes the entry that fills the
      // current width.
      if (next >= (1 << width) && width < 12) ++width;
      // With 4096 entries nothing more is added; without deferredClear the table resets at once,
      // otherwise after 600 more codes at width 12.
      if (next >= MAX_CODES) {
        if (!deferredClear || ++fullCodes >= DEFERRED_CODES) reset();
      } else {
        table[key] = next++;
      }
      // The index that missed starts the next string.
      current = indices[i];
    }
    w.Put(current, width);
    // The last code gets the same widening check, so the end code uses the width the decoder
    // expects.
    if (next >= (1 << width) && width < 12) ++width;
  }
  w.Put(end, width);
  w.Flush();

  // Min code size byte first, then chunks of up to subBlockSize bytes, each with a length byte;
  // e.g. 600 bytes at 255 give 255, 255, 90, then the zero terminator.
  std::vector<uint8_t> out{static_cast<uint8_t>(minCodeSize)};
  for (size_t at = 0; at < w.bytes.size(); at += static_cast<size_t>(subBlockSize)) {
    const size_t n = std::min(static_cast<size_t>(subBlockSize), w.bytes.size() - at);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), w.bytes.begin() + static_cast<ptrdiff_t>(at),
               w.bytes.begin() + static_cast<ptrdiff_t>(at + n));
  }
  out.push_back(0);
  return out;
}

std::vector<uint8_t> WriteGif(const GifDescription& gif) {
  std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  PutLe16(out, gif.screenWidth);
  PutLe16(out, gif.screenHeight);
  const bool global = !gif.globalTable.empty();
  // The flag and size field are set only with a global table; the 0x70 bits are always set.
  out.push_back(static_cast<uint8_t>((global ? 0x80 : 0) | 0x70 | (global ? SizeField(gif.globalTable) : 0)));
  out.push_back(0);  // background
  out.push_back(0);  // aspect
  if (global) PutTable(out, gif.globalTable);
  for (const GifBlock& b : gif.blocks) {
    switch (b.kind) {
      case GifBlockKind::IMAGE: {
        out.push_back(0x2C);
        PutLe16(out, b.left);
        PutLe16(out, b.top);
        PutLe16(out, b.width);
        PutLe16(out, b.height);
        const bool local = !b.localTable.empty();
        out.push_back(static_cast<uint8_t>((local ? 0x80 : 0) | (b.interlaced ? 0x40 : 0) |
                                           (local ? SizeField(b.localTable) : 0)));
        if (local) PutTable(out, b.localTable);
        const GifColourTable& table = local ? b.localTable : gif.globalTable;
        // Without an explicit size it is derived from the local table, or else the global one: 2
        // entries give 2, 256 give 8, and an empty table gives 2.
        const int codeSize = b.minCodeSize != 0 ? b.minCodeSize : std::max(2, SizeField(table) + 1);
        std::vector<uint8_t> rows = b.indices;
        if (b.interlaced) {
          // Rows in the order of the four passes.
          rows.clear();
          // E.g. height 5 gives rows 0, 4, 2, 1, 3; indices must hold width * height entries.
          const int32_t starts[4] = {0, 4, 2, 1};
          const int32_t steps[4] = {8, 8, 4, 2};
          for (int pass = 0; pass < 4; ++pass)
            for (int32_t y = starts[pass]; y < b.height; y += steps[pass]) {
              const auto row = b.indices.begin() + static_cast<ptrdiff_t>(y) * b.width;
              rows.insert(rows.end(), row, row + b.width);
            }
        }
        const std::vector<uint8_t> data = GifLzwData(rows, codeSize, gif.subBlockSize, gif.deferredClear);
        out.insert(out.end(), data.begin(), data.end());
        break;
      }
      case GifBlockKind::GRAPHIC_CONTROL:
        out.insert(out.end(), {0x21, 0xF9, 4});
        // Disposal's low three bits go to bits 2..4 and the transparent flag to bit 0; then the
        // delay, the index and a zero terminator.
        out.push_back(static_cast<uint8_t>((b.disposal & 7) << 2 | (b.transparent ? 1 : 0)));
        PutLe16(out, b.delay);
        out.push_back(b.transparentIndex);
        out.push_back(0);
        break;
      case GifBlockKind::COMMENT:
        out.insert(out.end(), {0x21, 0xFE});
        PutSubBlocks(out, b.subBlocks);
        break;
      case GifBlockKind::PLAIN_TEXT:
      case GifBlockKind::APPLICATION:
        out.push_back(0x21);
        // Both share one layout: a label byte, the header's length and bytes, then the sub-blocks.
        out.push_back(b.kind == GifBlockKind::PLAIN_TEXT ? 0x01 : 0xFF);
        out.push_back(static_cast<uint8_t>(b.header.size()));
        out.insert(out.end(), b.header.begin(), b.header.end());
        PutSubBlocks(out, b.subBlocks);
        break;
      case GifBlockKind::RAW:
        // Raw bytes are copied with no framing at all.
        out.insert(out.end(), b.raw.begin(), b.raw.end());
        break;
    }
  }
  // Leaving the trailer out gives a file that simply stops after the last block.
  if (gif.trailer) out.push_back(0x3B);
  return out;
}

}  // namespace vt::tools
