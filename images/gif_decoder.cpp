#include "images/gif_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/errors.h"
#include "data/resources.h"
#include "layers/layer_image.h"
#include "layers/layer_record.h"
#include "pixels/memory.h"

namespace vt {

namespace {

constexpr uint8_t LABEL_IMAGE = 0x2C;
constexpr uint8_t LABEL_EXTENSION = 0x21;
constexpr uint8_t LABEL_TRAILER = 0x3B;
constexpr uint8_t EXTENSION_PLAIN_TEXT = 0x01;
constexpr uint8_t EXTENSION_GRAPHIC_CONTROL = 0xF9;
constexpr uint8_t EXTENSION_COMMENT = 0xFE;
constexpr uint8_t EXTENSION_APPLICATION = 0xFF;
constexpr int LZW_MAX_WIDTH = 12;

// The file's bytes: a read past the end gives zeros and stays at the end.
struct GifReader {
  const uint8_t* data;
  size_t size;
  size_t position;

  uint8_t Byte() { return position < size ? data[position++] : 0; }
  uint16_t Le16() {
    const uint8_t low = Byte();
    return static_cast<uint16_t>(low | Byte() << 8);
  }
  void Read(uint8_t* out, size_t count) {
    const size_t have = std::min(count, size - position);
    std::memcpy(out, data + position, have);
    std::memset(out + have, 0, count - have);
    position += have;
  }
  void Skip(size_t count) { position += std::min(count, size - position); }
  // Data sub-blocks up to and with the zero-length one.
  void SkipSubBlocks() {
    for (uint8_t length = Byte(); length != 0; length = Byte()) Skip(length);
  }
};

// The LZW decoder's working block: its state, the output stack, and the
// suffix and prefix tables.
struct LzwState {
  int codeSize;
  uint16_t clearCode;
  uint16_t endCode;
  uint16_t nextFree;
  int width;  // bits of the next code
  uint16_t limit;
  uint16_t previous;  // LZW_NO_PREFIX after a clear
  int stackDepth;
  uint32_t bits;
  int bitCount;
  uint8_t block[255];  // the current data sub-block
  int blockLength;
  int blockPosition;
  bool endOfData;
  uint8_t stack[LZW_TABLE_SIZE];
  uint8_t suffix[LZW_TABLE_SIZE];
  uint16_t prefix[LZW_TABLE_SIZE];
};

void ClearTable(LzwState& s) {
  std::fill(std::begin(s.prefix), std::end(s.prefix), LZW_NO_PREFIX);
  s.nextFree = static_cast<uint16_t>(s.clearCode + 2);
  s.width = s.codeSize + 1;
  s.limit = static_cast<uint16_t>(1u << s.width);
  s.previous = LZW_NO_PREFIX;
}

// The next code, or -1 when the data has ended.
int ReadCode(LzwState& s, GifReader& reader) {
  while (s.bitCount < s.width) {
    if (s.blockPosition >= s.blockLength) {
      if (s.endOfData) return -1;
      const uint8_t length = reader.Byte();
      if (length == 0) {
        s.endOfData = true;
        return -1;
      }
      reader.Read(s.block, length);
      s.blockLength = length;
      s.blockPosition = 0;
    }
    s.bits |= uint32_t{s.block[s.blockPosition++]} << s.bitCount;
    s.bitCount += 8;
  }
  const int code = static_cast<int>(s.bits & ((1u << s.width) - 1));
  s.bits >>= s.width;
  s.bitCount -= s.width;
  return code;
}

// Pushes the string of code onto the stack (its last byte first) and
// returns its first byte, or -1 when the table does not hold it.
int PushString(LzwState& s, uint16_t code) {
  int steps = 0;
  while (code > s.endCode) {
    if (code >= LZW_TABLE_SIZE || s.stackDepth >= LZW_TABLE_SIZE || ++steps > LZW_TABLE_SIZE) return -1;
    s.stack[s.stackDepth++] = s.suffix[code];
    code = s.prefix[code];
  }
  if (code >= s.clearCode || s.stackDepth >= LZW_TABLE_SIZE) return -1;
  s.stack[s.stackDepth++] = static_cast<uint8_t>(code);
  return code;
}

// Makes the entry of the next free code, while there is room: the previous
// code followed by first. The table stays full at 4096 until a clear.
void AddEntry(LzwState& s, int first) {
  if (s.previous == LZW_NO_PREFIX || s.nextFree >= LZW_TABLE_SIZE) return;
  s.prefix[s.nextFree] = s.previous;
  s.suffix[s.nextFree] = static_cast<uint8_t>(first);
  ++s.nextFree;
  if (s.nextFree >= s.limit && s.width < LZW_MAX_WIDTH) {
    ++s.width;
    s.limit = static_cast<uint16_t>(1u << s.width);
  }
}

void WriteStack(LzwState& s, uint8_t* row, int32_t width, int32_t& at) {
  while (s.stackDepth > 0 && at < width) row[at++] = s.stack[--s.stackDepth];
}

// Decodes the next row of width indices. A row ends early at the end of
// the data or at a code the table cannot expand; what it holds stays.
void DecodeRow(LzwState& s, GifReader& reader, uint8_t* row, int32_t width) {
  int32_t at = 0;
  WriteStack(s, row, width, at);
  while (at < width) {
    const int code = ReadCode(s, reader);
    if (code < 0) return;
    if (code == s.clearCode) {
      ClearTable(s);
      continue;
    }
    if (code == s.endCode) {
      s.endOfData = true;
      return;
    }
    int first;
    if (code < s.clearCode) {
      first = code;
      s.stack[s.stackDepth++] = static_cast<uint8_t>(code);
    } else if (code < s.nextFree) {
      first = PushString(s, static_cast<uint16_t>(code));
    } else if (code == s.nextFree && s.previous != LZW_NO_PREFIX) {
      // The code being made: the previous string and its own first byte.
      first = WalkLzwPrefix(s.prefix, s.previous, s.clearCode);
      if (first >= s.clearCode) {
        first = -1;
      } else {
        s.stack[s.stackDepth++] = static_cast<uint8_t>(first);
        if (PushString(s, s.previous) < 0) first = -1;
      }
    } else {
      first = -1;
    }
    if (first < 0) {
      s.stackDepth = 0;
      return;
    }
    AddEntry(s, first);
    s.previous = static_cast<uint16_t>(code);
    WriteStack(s, row, width, at);
  }
}

// Decodes a frame's indices (the minimum code size byte and the data
// sub-blocks) into indices, rows in the file's order (interlaced: four
// passes). Reads up to the data's zero-length sub-block. False without
// memory for the working block.
bool DecodeIndices(GifReader& reader, uint8_t* indices, int32_t width, int32_t height, bool interlaced) {
  const int codeSize = reader.Byte();
  auto* s = static_cast<LzwState*>(AllocateZeroed(sizeof(LzwState)));
  if (s == nullptr) return false;
  s->codeSize = codeSize;
  // Sizes whose codes do not fit 12 bits decode nothing.
  if (codeSize >= 1 && codeSize < LZW_MAX_WIDTH) {
    s->clearCode = static_cast<uint16_t>(1u << codeSize);
    s->endCode = static_cast<uint16_t>(s->clearCode + 1);
    ClearTable(*s);
    const auto decode = [&](int32_t y) {
      DecodeRow(*s, reader, indices + static_cast<size_t>(y) * static_cast<size_t>(width), width);
    };
    if (interlaced) {
      const int32_t starts[4] = {0, 4, 2, 1};
      const int32_t steps[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int32_t y = starts[pass]; y < height; y += steps[pass]) decode(y);
    } else {
      for (int32_t y = 0; y < height; ++y) decode(y);
    }
  }
  if (!s->endOfData) reader.SkipSubBlocks();
  std::free(s);
  return true;
}

// The values of the last graphic control and application extensions.
struct ExtensionValues {
  int32_t disposal = 0;
  int32_t transparent = 0;
  int32_t delay = 0;
  int32_t transparentIndex = 0;
  int32_t loopCount = 1;
};

// Reads one extension after its 0x21: false for a label the decoder does
// not know. Each is read sub-block by sub-block up to its zero-length one.
bool ReadExtension(GifReader& reader, ExtensionValues& values) {
  const uint8_t label = reader.Byte();
  switch (label) {
    case EXTENSION_GRAPHIC_CONTROL: {
      uint8_t fields[255];
      const uint8_t length = reader.Byte();
      std::memset(fields, 0, 4);
      reader.Read(fields, length);
      values.disposal = (fields[0] >> 2) & 7;
      values.transparent = fields[0] & 1;
      values.delay = fields[1] | fields[2] << 8;
      values.transparentIndex = fields[3];
      if (length != 0) reader.SkipSubBlocks();
      return true;
    }
    case EXTENSION_COMMENT:
      reader.SkipSubBlocks();
      return true;
    case EXTENSION_PLAIN_TEXT:
    case EXTENSION_APPLICATION: {
      // The header block (grid and colours, or the identifier), then data.
      const uint8_t length = reader.Byte();
      if (length == 0) return true;
      reader.Skip(length);
      if (label == EXTENSION_APPLICATION) {
        uint8_t data[255];
        const uint8_t dataLength = reader.Byte();
        if (dataLength == 0) return true;
        reader.Read(data, dataLength);
        if (dataLength >= 3) values.loopCount = data[1] | data[2] << 8;
      }
      reader.SkipSubBlocks();
      return true;
    }
    default:
      return false;
  }
}

// What one decode makes before anything of the layer changes.
struct GifResult {
  std::vector<GifFrame*> frames;
  uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  uint8_t hasAlpha = 0;

  ~GifResult() {
    for (GifFrame* f : frames) std::free(f);
    std::free(pixels);
  }
};

// Frame 0 drawn over a transparent screen, clipped to it.
void DrawFirstFrame(GifFrame* frame, uint8_t* pixels, int32_t screenWidth, int32_t screenHeight) {
  const size_t count = static_cast<size_t>(screenWidth) * static_cast<size_t>(screenHeight);
  for (size_t i = 0; i < count; ++i) std::memcpy(pixels + 4 * i, &TRANSPARENT_PIXEL_COLOR, 4);
  const uint8_t* indices = GifFrameIndices(frame);
  const int32_t rows = std::min(frame->height, screenHeight - frame->top);
  const int32_t columns = std::min(frame->width, screenWidth - frame->left);
  for (int32_t i = 0; i < rows; ++i) {
    uint8_t* out =
        pixels +
        (static_cast<size_t>(frame->top + i) * static_cast<size_t>(screenWidth) + static_cast<size_t>(frame->left)) * 4;
    const uint8_t* in = indices + static_cast<size_t>(i) * static_cast<size_t>(frame->width);
    for (int32_t j = 0; j < columns; ++j) {
      const uint8_t k = in[j];
      out[4 * j] = frame->palette[3 * k + 2];
      out[4 * j + 1] = frame->palette[3 * k + 1];
      out[4 * j + 2] = frame->palette[3 * k];
      out[4 * j + 3] = frame->transparent != 0 && k == frame->transparentIndex ? 0 : 255;
    }
  }
}

// Parses the file into result: 0, or non-zero on failure.
int32_t Parse(GifReader& reader, const char* displayName, GifResult& result) {
  uint8_t palette[256 * 3] = {};
  reader.Skip(6);
  const int32_t screenWidth = reader.Le16();
  const int32_t screenHeight = reader.Le16();
  const uint8_t packed = reader.Byte();
  reader.Skip(2);
  if ((packed & 0x80) != 0) reader.Read(palette, size_t{3} << ((packed & 7) + 1));
  if (screenWidth > IMAGE_MAX_SIDE || screenHeight > IMAGE_MAX_SIDE) {
    ReportErrorFormat(ERROR_IMAGE_TOO_LARGE, 1, displayName);
    return -1;
  }
  if (screenWidth < 1 || screenHeight < 1) return -1;

  ExtensionValues values;
  uint64_t storedIndices = 0;
  for (;;) {
    const uint8_t label = reader.Byte();
    if (label == LABEL_TRAILER) break;
    if (label == LABEL_EXTENSION) {
      if (!ReadExtension(reader, values)) return -1;
      continue;
    }
    if (label != LABEL_IMAGE) return -1;
    const int32_t left = reader.Le16();
    const int32_t top = reader.Le16();
    const int32_t width = reader.Le16();
    const int32_t height = reader.Le16();
    const uint8_t imagePacked = reader.Byte();
    if ((imagePacked & 0x80) != 0) reader.Read(palette, size_t{3} << ((imagePacked & 7) + 1));
    const uint64_t indexBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    // Past the table or the limit of indices a frame is read over, not kept.
    if (result.frames.size() >= static_cast<size_t>(GIF_FRAME_TABLE_SIZE) ||
        storedIndices + indexBytes > GIF_MAX_INDEX_BYTES) {
      reader.Byte();  // the minimum code size
      reader.SkipSubBlocks();
      continue;
    }
    auto* frame = static_cast<GifFrame*>(std::malloc(GIF_FRAME_INDICES_AT + indexBytes + GIF_FRAME_SPARE_BYTES));
    if (frame == nullptr) return -1;
    result.frames.push_back(frame);
    storedIndices += indexBytes;
    // Rows the data does not reach hold index 0.
    std::memset(frame, 0, GIF_FRAME_INDICES_AT + indexBytes + GIF_FRAME_SPARE_BYTES);
    *frame = {left,
              top,
              width,
              height,
              values.disposal,
              values.transparent,
              values.delay,
              values.transparentIndex,
              values.loopCount,
              {}};
    std::memcpy(frame->palette, palette, sizeof palette);
    if (!DecodeIndices(reader, GifFrameIndices(frame), width, height, (imagePacked & 0x40) != 0)) return -1;
  }
  if (result.frames.empty()) return -1;

  result.pixels = AllocImageBuffer(nullptr, screenWidth, screenHeight, displayName);
  if (result.pixels == nullptr) return -1;
  result.width = screenWidth;
  result.height = screenHeight;
  DrawFirstFrame(result.frames[0], result.pixels, screenWidth, screenHeight);
  // Per-pixel alpha when the first frame or the last graphic control of the
  // file makes pixels transparent.
  result.hasAlpha = result.frames[0]->transparent != 0 || values.transparent != 0 ? 1 : 0;
  return 0;
}

}  // namespace

uint16_t WalkLzwPrefix(const uint16_t* prefix, uint16_t code, uint16_t clearCode) {
  for (int steps = 0; code > clearCode && code < LZW_TABLE_SIZE && steps < LZW_TABLE_SIZE; ++steps) code = prefix[code];
  return code;
}

int32_t DecodeGif(ResourceLocation* location, LayerRecord* layer, const char* displayName) {
  if (ReadLocatedFile(location, displayName) != 0) return -1;
  GifReader reader{location->data, location->size, 0};
  GifResult result;
  int32_t status = Parse(reader, displayName, result);
  std::free(location->data);
  location->data = nullptr;
  if (status == 0 && layer->gifFrames == nullptr) {
    layer->gifFrames = static_cast<GifFrame**>(AllocateZeroed(sizeof(GifFrame*) * GIF_FRAME_TABLE_SIZE));
    if (layer->gifFrames == nullptr) status = -1;
  }
  if (status != 0) return status;
  // The new frames take the table's places from 0 on; the old ones go.
  for (int i = 0; i < GIF_FRAME_TABLE_SIZE; ++i) {
    std::free(layer->gifFrames[i]);
    layer->gifFrames[i] = i < static_cast<int>(result.frames.size()) ? result.frames[static_cast<size_t>(i)] : nullptr;
  }
  result.frames.clear();
  SetLayerImage(layer, result.pixels, result.width, result.height, result.hasAlpha);
  result.pixels = nullptr;
  return 0;
}

}  // namespace vt
