/*
 * Loads an image sheet file into a layer and decodes one of its frames into that layer's picture,
 * driven by three script commands. CmdImageSheet resolves the layer from the name and number
 * arguments, then may call LoadImageSheet, which reads the whole file, checks that the header and
 * its three per-frame tables fit, unscrambles each frame's streams that lie inside the file and
 * hangs the ImageSheet on the layer record. SelectSheetFrame then decodes a frame's colour stream
 * and, when the sheet has alpha, its alpha stream, in that order. Both decoders share one
 * long-lived JPEG object and the global memory source, so they cannot run nested; ResetImageSheets
 * destroys that object.
 */
#include "layers/image_sheet.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "common/message_box.h"
#include "common/sjis.h"
#include "layers/dirty_rects.h"
#include "images/image_buffer.h"
#include "images/jpeg_decoder.h"
#include "layers/layer_record.h"
#include "pixels/memory.h"
#include "script/command_arguments.h"
#include "script/command_table.h"
#include "common/errors.h"
#include "script/object_tree.h"
#include "data/resources.h"
#include "script/variables.h"

namespace vt {

namespace {

// LocateExact's result for a pack that could not be opened; 0 means not found, and any other value
// of 0 or below is reported as unreadable.
constexpr int LOCATE_PACK_OPEN_FAILED = -2;

// The one decompression object of every sheet frame, made at the first
// frame and kept; its error manager long-jumps to recovery.jump.
struct SheetDecoder {
  jpeg_decompress_struct object;
  JpegRecovery recovery;
  jpeg_source_mgr source;
  // Set only after jpeg_create_decompress has returned; until then SheetObject tries again on each
  // call. ResetImageSheets clears it with the rest.
  bool made;
};
SheetDecoder g_sheetDecoder = {};

// The decoder, made when needed; null when the library could not make it.
jpeg_decompress_struct* SheetObject() {
  SheetDecoder& d = g_sheetDecoder;
  if (d.made) return &d.object;
  d.object.err = jpeg_std_error(&d.recovery.manager);
  d.recovery.manager.error_exit = JpegErrorExit;
  d.object.mem = nullptr;
  // A library error while the object is being made jumps back here; made stays false, so the
  // caller gets null and a later call retries.
  if (setjmp(d.recovery.jump) != 0) return nullptr;
  jpeg_create_decompress(&d.object);
  d.source.init_source = JpegInitSource;
  d.source.fill_input_buffer = JpegFillFromMemory;
  d.source.skip_input_data = JpegSkipInMemory;
  d.source.resync_to_restart = jpeg_resync_to_restart;
  d.source.term_source = JpegTermSource;
  d.source.next_input_byte = nullptr;
  d.source.bytes_in_buffer = 0;
  d.object.src = &d.source;
  d.made = true;
  return &d.object;
}

// Points the shared memory source at one stream with both flags cleared, and empties the library's
// input buffer so its next read calls JpegFillFromMemory for this stream instead of going on with
// bytes left from the previous frame.
void UseStream(const uint8_t* stream, uint32_t size) {
  g_jpegMemorySource = {stream, size, 0, 0};
  g_sheetDecoder.source.next_input_byte = nullptr;
  g_sheetDecoder.source.bytes_in_buffer = 0;
}

LayerRecord* RecordOf(ObjectNode* node) { return node != nullptr ? static_cast<LayerRecord*>(node->payload) : nullptr; }

// Where frame k's streams lie, read once (unscrambling a stream may change
// the tables when a stream lies over them).
struct FrameStreams {
  uint32_t offset;
  uint32_t colourSize;
  uint32_t alphaSize;
  bool inside;  // both streams lie inside the file
};

// Reads frame k's entries from the three tables; the alpha stream starts right after the colour
// stream.
FrameStreams StreamsOf(const ImageSheet& sheet, int32_t k) {
  FrameStreams f;
  f.offset = ReadLe32(sheet.offsets + 4 * static_cast<size_t>(k));
  f.colourSize = ReadLe32(sheet.colourSizes + 4 * static_cast<size_t>(k));
  f.alphaSize = ReadLe32(sheet.alphaSizes + 4 * static_cast<size_t>(k));
  // Summed in 64 bits so a large offset cannot wrap: an offset of 0xFFFFFFF0 with a colour size of
  // 0x20 gives a sum past any 32-bit size, not 0x10.
  f.inside = uint64_t{f.offset} + f.colourSize + f.alphaSize <= sheet.size;
  return f;
}

void Unscramble(uint8_t* stream, uint32_t size) {
  // Each byte is XORed with a value that depends only on its position from the stream's start, so
  // running this twice restores the stream; LoadImageSheet runs it once per stream.
  for (uint32_t j = 0; j < size; ++j) stream[j] ^= SheetScrambleByte(j);
}

// The layer the command names by its arguments 1 and 2. False after a
// failed path or a missing layer (reported, with the command's name).
bool FindSheetLayer(uint8_t slot, ObjectNode** node) {
  const ArgumentEntry* name = GivenArgument(SHEET_ARG_NAME);
  const ArgumentEntry* number = GivenArgument(SHEET_ARG_NUMBER);
  std::string path = name != nullptr && name->text != nullptr ? name->text : "";
  // The number becomes a dotted suffix: name "bg" with number 3 resolves "bg.3".
  if (number != nullptr) path += "." + std::to_string(number->value);
  char resolved[PATH_BUFFER_SIZE];
  const int8_t mode = ResolvePath(resolved, path.c_str(), g_layerFolder, 0);
  if (mode < 0) return false;
  *node = FindNodeByPath(g_layerRoot, resolved, mode);
  if (*node == nullptr) {
    ReportScriptErrorFormat(ERROR_NO_SUCH_LAYER, 1, CommandName(slot), resolved);
    return false;
  }
  return true;
}

}  // namespace

// Only a height above IMAGE_MAX_SIDE with an allowed width is handled here, with the same box and
// error that AllocImageBuffer gives for a width above it; every other case is left to
// AllocImageBuffer, called with no name.
uint8_t* AllocSheetFrameBuffer(uint8_t* oldBuffer, int32_t width, int32_t height) {
  if (height > IMAGE_MAX_SIDE && width <= IMAGE_MAX_SIDE) {
    ShowMessageBox("", SysText("ＣＧサイズが大きすぎます。X=%d, Y=%d"), width, height);
    ReportError(ERROR_OUT_OF_MEMORY, 1);
    return nullptr;
  }
  return AllocImageBuffer(oldBuffer, width, height, nullptr);
}

int32_t LoadImageSheet(ObjectNode* node, const char* name) {
  LayerRecord* layer = RecordOf(node);
  if (layer == nullptr) return -1;
  ResourceLocation location;
  const int found = LocateExact(&location, name, 0);
  if (found <= 0) {
    ReportErrorFormat(found == 0                         ? ERROR_FILE_NOT_FOUND
                      : found == LOCATE_PACK_OPEN_FAILED ? ERROR_PACK_OPEN
                                                         : ERROR_FILE_UNREADABLE,
                      1, name);
    ReportErrorFormat(ERROR_FILE_UNREADABLE, 1, name);
    return -1;
  }
  if (ReadLocatedFile(&location, name) != 0) {
    std::free(location.data);
    ReportErrorFormat(ERROR_FILE_UNREADABLE, 1, name);
    return -1;
  }
  uint8_t* data = location.data;
  const uint32_t size = location.size;
  // The header and its three tables lie inside the file.
  const int32_t count = size >= SHEET_TABLES_AT ? static_cast<int32_t>(ReadLe32(data + SHEET_COUNT_AT)) : -1;
  // Each frame takes 12 table bytes (offset, colour size, alpha size), so 10 frames need
  // SHEET_TABLES_AT + 120 bytes. The product is 64-bit, so a huge count cannot wrap past the
  // check.
  if (count < 0 || SHEET_TABLES_AT + uint64_t{12} * static_cast<uint64_t>(count) > size) {
    std::free(data);
    ReportErrorFormat(ERROR_FILE_UNREADABLE, 1, name);
    return -1;
  }
  // What the layer holds is released only after the file has passed its checks, so a file that
  // fails those checks leaves the layer's current sheet in place.
  FreeLayerExtraData(layer);
  auto* sheet = static_cast<ImageSheet*>(AllocateZeroed(sizeof(ImageSheet)));
  if (sheet == nullptr) {
    std::free(data);
    ReportError(ERROR_OUT_OF_MEMORY, 1);
    return -1;
  }
  const auto n = static_cast<size_t>(count);
  sheet->count = count;
  sheet->alphaFlag = static_cast<int32_t>(ReadLe32(data + SHEET_ALPHA_FLAG_AT));
  sheet->info1 = static_cast<int32_t>(ReadLe32(data + SHEET_INFO_AT));
  sheet->info2 = static_cast<int32_t>(ReadLe32(data + SHEET_INFO_AT + 4));
  sheet->info3 = static_cast<int32_t>(ReadLe32(data + SHEET_INFO_AT + 8));
  // The sheet now owns the file buffer; the three table pointers below point into it.
  sheet->data = data;
  sheet->size = size;
  sheet->offsets = data + SHEET_TABLES_AT;
  sheet->colourSizes = data + SHEET_TABLES_AT + 4 * n;
  sheet->alphaSizes = data + SHEET_TABLES_AT + 8 * n;
  for (int32_t k = 0; k < count; ++k) {
    const FrameStreams f = StreamsOf(*sheet, k);
    // A frame whose streams run past the file's end stays scrambled; SelectSheetFrame skips the
    // same frame by the same test.
    if (!f.inside) continue;
    Unscramble(data + f.offset, f.colourSize);
    Unscramble(data + f.offset + f.colourSize, f.alphaSize);
  }
  layer->imageSheet = sheet;
  return 0;
}

void SelectSheetFrame(ObjectNode* node, int64_t frame) {
  LayerRecord* layer = RecordOf(node);
  if (layer == nullptr || layer->imageSheet == nullptr) return;
  const ImageSheet& sheet = *layer->imageSheet;
  if (sheet.data == nullptr || sheet.count <= 0) return;
  // Out-of-range frames are clamped: with 5 frames, 9 shows frame 4 and -3 shows frame 0.
  const auto k = static_cast<int32_t>(std::clamp<int64_t>(frame, 0, sheet.count - 1));
  // Set before decoding, since DecodeSheetColorFrame hands layer->hasAlpha to SetLayerImage; only
  // a flag of exactly 1 turns it on, while any nonzero flag decodes the alpha stream.
  layer->hasAlpha = sheet.alphaFlag == 1 ? 1 : 0;
  const FrameStreams f = StreamsOf(sheet, k);
  if (f.inside) {
    DecodeSheetColorFrame(sheet.data + f.offset, f.colourSize, node);
    // Alpha comes after colour: the alpha decoder writes only into a picture that already has the
    // frame's size.
    if (sheet.alphaFlag != 0) DecodeSheetAlphaFrame(sheet.data + f.offset + f.colourSize, f.alphaSize, node);
  }
  // Marked even when the frame's streams lie outside the file and nothing was decoded.
  MarkLayerDirty(node);
}

// The two frame decoders set a recovery point: what they use after it is
// volatile, so that a long jump back finds it as it was.
void DecodeSheetColorFrame(const uint8_t* stream, uint32_t size, ObjectNode* node) {
  ObjectNode* const volatile target = node;
  LayerRecord* const volatile layer = RecordOf(node);
  jpeg_decompress_struct* const volatile cinfo = SheetObject();
  if (layer == nullptr || cinfo == nullptr) return;
  UseStream(stream, size);
  // A picture of another size, made here and given to the layer when whole.
  uint8_t* volatile fresh = nullptr;
  // Re-arms the shared recovery point for this frame: an error anywhere below lands here and frees
  // the picture not yet given, leaving the layer's picture as it was, or part-written when
  // decoding went into it.
  if (setjmp(g_sheetDecoder.recovery.jump) != 0) {
    jpeg_abort_decompress(cinfo);
    std::free(fresh);
    g_jpegMemorySource = {};
    return;
  }
  jpeg_read_header(cinfo, TRUE);
  const auto width = static_cast<int32_t>(cinfo->image_width);
  const auto height = static_cast<int32_t>(cinfo->image_height);
  // A layer whose picture already has the frame's size is decoded into directly; otherwise a new
  // buffer is made.
  if (width != layer->width || height != layer->height || layer->pixels == nullptr) {
    // Sized before the library sizes its own buffers by the picture.
    fresh = AllocSheetFrameBuffer(nullptr, width, height);
    if (fresh == nullptr) {
      jpeg_abort_decompress(cinfo);
      g_jpegMemorySource = {};
      return;
    }
  }
  // Blue, green, red, 255 from colour and grey streams alike.
  cinfo->out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(cinfo);
  uint8_t* pixels = fresh != nullptr ? fresh : layer->pixels;
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  while (cinfo->output_scanline < cinfo->output_height) {
    // One scanline per call, placed width * 4 bytes apart: in a 640-wide frame, row 2 starts at
    // byte 5120.
    JSAMPROW row = pixels + static_cast<size_t>(cinfo->output_scanline) * rowBytes;
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  // Data that ran out while the library still needed it: no new picture.
  const bool whole = !(g_jpegMemorySource.ranOut != 0 && g_sheetDecoder.recovery.manager.num_warnings > 0);
  jpeg_finish_decompress(cinfo);
  // The object is kept for the next frame, not destroyed; abort returns it to its start state.
  jpeg_abort_decompress(cinfo);
  g_jpegMemorySource = {};
  // When decoding went straight into the layer's picture, the layer already holds the result,
  // whole or not.
  if (fresh == nullptr) return;
  if (!whole) {
    std::free(fresh);
    return;
  }
  // Marked before and after the swap, once with the layer at its old size and once at its new
  // size.
  MarkLayerDirty(target);
  SetLayerImage(layer, fresh, width, height, layer->hasAlpha);
  MarkLayerDirty(target);
}

void DecodeSheetAlphaFrame(const uint8_t* stream, uint32_t size, ObjectNode* node) {
  LayerRecord* const volatile layer = RecordOf(node);
  jpeg_decompress_struct* const volatile cinfo = SheetObject();
  if (layer == nullptr || cinfo == nullptr || layer->pixels == nullptr) return;
  UseStream(stream, size);
  // Re-arms the shared recovery point for this stream; an error keeps the alpha bytes written so
  // far.
  if (setjmp(g_sheetDecoder.recovery.jump) != 0) {
    jpeg_abort_decompress(cinfo);
    g_jpegMemorySource = {};
    return;
  }
  jpeg_read_header(cinfo, TRUE);
  // Only a one-component stream of exactly the layer's size is used; anything else leaves the
  // picture's alpha untouched.
  if (cinfo->num_components != 1 || static_cast<int64_t>(cinfo->image_width) != layer->width ||
      static_cast<int64_t>(cinfo->image_height) != layer->height) {
    jpeg_abort_decompress(cinfo);
    g_jpegMemorySource = {};
    return;
  }
  cinfo->out_color_space = JCS_GRAYSCALE;
  jpeg_start_decompress(cinfo);
  const JDIMENSION width = cinfo->output_width;
  // The row is taken from the library's image pool, which finish or abort releases.
  JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, width + 16, 1);
  while (cinfo->output_scanline < cinfo->output_height) {
    const JDIMENSION y = cinfo->output_scanline;
    jpeg_read_scanlines(cinfo, row, 1);
    uint8_t* out = layer->pixels + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
    // Only byte 3 of each BGRA pixel, its alpha, is written; the colour stays.
    for (JDIMENSION x = 0; x < width; ++x) out[4 * x + 3] = row[0][x];
  }
  jpeg_finish_decompress(cinfo);
  jpeg_abort_decompress(cinfo);
  g_jpegMemorySource = {};
}

void ResetImageSheets() {
  // Clearing made along with the rest lets SheetObject make a new decoder on its next call.
  if (g_sheetDecoder.made) jpeg_destroy_decompress(&g_sheetDecoder.object);
  g_sheetDecoder = {};
}

int32_t CmdImageSheet() {
  if (EvaluateCommandArguments(SLOT_IMAGE_SHEET) != 0) return -1;
  // Without a name the command does nothing and succeeds.
  if (GivenArgument(SHEET_ARG_NAME) == nullptr) return 0;
  ObjectNode* node = nullptr;
  if (!FindSheetLayer(SLOT_IMAGE_SHEET, &node)) return -1;
  if (const ArgumentEntry* file = GivenArgument(SHEET_ARG_FILE); file != nullptr) {
    const char* text = file->text != nullptr ? file->text : "";
    // A copy, so that lowering the name and turning '/' into '\\' leave the argument's own text
    // unchanged.
    std::vector<char> name(text, text + std::strlen(text) + 1);
    LowerCaseAscii(name.data());
    ReplaceByteSjis(name.data(), '/', '\\');
    LoadImageSheet(node, name.data());  // its failure is reported, not the command's
  }
  // Runs after the load so that one command can load and show; it also runs when the load failed,
  // on whatever sheet the layer still has.
  if (const ArgumentEntry* frame = GivenArgument(SHEET_ARG_FRAME); frame != nullptr)
    SelectSheetFrame(node, frame->value);
  return 0;
}

int32_t CmdImageSheetFree() {
  if (EvaluateCommandArguments(SLOT_IMAGE_SHEET_FREE) != 0) return -1;
  if (GivenArgument(SHEET_ARG_NAME) == nullptr) return 0;
  ObjectNode* node = nullptr;
  if (!FindSheetLayer(SLOT_IMAGE_SHEET_FREE, &node)) return -1;
  FreeLayerExtraData(RecordOf(node));
  return 0;
}

int32_t CmdImageSheetInfo() {
  if (EvaluateCommandArguments(SLOT_IMAGE_SHEET_INFO) != 0) return -1;
  ObjectNode* node = nullptr;
  if (!FindSheetLayer(SLOT_IMAGE_SHEET_INFO, &node)) return -1;
  const ArgumentEntry* target = GivenArgument(SHEET_ARG_TARGET);
  if (target == nullptr) return 0;
  const LayerRecord* layer = RecordOf(node);
  if (layer == nullptr || layer->imageSheet == nullptr) {
    // 0 of the element's own type; a text element is the wrong type.
    const VariableRecord* v = VariableAt(target->variable);
    if (v != nullptr && v->type == VARIABLE_DECIMAL)
      WriteElementDouble(target->variable, target->element, 0.0);
    else
      WriteElementInt(target->variable, target->element, 0);
    return 0;
  }
  const ImageSheet& sheet = *layer->imageSheet;
  const struct {
    int id;
    int32_t value;
  } answers[] = {{SHEET_ARG_COUNT, sheet.count},
                 {SHEET_ARG_INFO1, sheet.info1},
                 {SHEET_ARG_INFO2, sheet.info2},
                 {SHEET_ARG_INFO3, sheet.info3}};
  // The first of count, info1, info2 and info3 that is given is written, in that order; at most
  // one value is written per call.
  for (const auto& a : answers) {
    if (GivenArgument(a.id) != nullptr) {
      WriteElementInt(target->variable, target->element, a.value);
      break;
    }
  }
  return 0;
}

}  // namespace vt
