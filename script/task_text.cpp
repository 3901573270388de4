/*
 * Turns a task's control state into a text and back. SerializeTaskContext writes the header bytes,
 * then the block, call and loop frames, each group after its depth, then the message word, the
 * next instruction and the current file's name, spelling every number as letters 'a'..'p'.
 * RestoreTaskContext decodes and checks the whole text into a DecodedText first. It then finds and
 * loads the named file, allocates the frames the task lacks, switches the task's file, and only
 * after that writes the frames. Errors are reported and return 0; null arguments return -1.
 */
#include "script/task_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/sjis.h"
#include "script/command_table.h"
#include "common/errors.h"
#include "script/flow_control.h"
#include "script/script_file.h"
#include "script/script_list.h"
#include "script/commands/task_commands.h"

namespace vt {

namespace {

// Compared byte for byte by Decode and written raw, not as letters.
constexpr char HEADER[TASK_TEXT_HEADER_SIZE] = {1, 2, 3, 4, 5, 6, 7, 8};
// The bytes around the frames: header, three depths, message word, next
// instruction and name length.
constexpr size_t FIXED_SIZE = TASK_TEXT_HEADER_SIZE + 3 * 2 + 3 * 8;
// How much of an unknown name the report shows.
constexpr size_t REPORTED_NAME_LENGTH = 262;

// ---- Writing -------------------------------------------------------------------

void PutNibbles(std::string& out, uint32_t value, int nibbles) {
  // Most significant nibble first, each as 'a' plus its value: PutByte(0x3C) appends "dm", and
  // PutWord spells 32 bits in 8 letters.
  for (int k = nibbles - 1; k >= 0; --k) out.push_back(static_cast<char>('a' + ((value >> (4 * k)) & 0xFu)));
}
inline void PutByte(std::string& out, uint32_t value) { PutNibbles(out, value & 0xFFu, 2); }
inline void PutWord(std::string& out, uint32_t value) { PutNibbles(out, value, 8); }
// Only the low 32 bits are written; Signed sign-extends them on reading, so values within the
// int32 range return unchanged.
inline uint32_t Low32(int64_t v) { return static_cast<uint32_t>(v); }

// ---- Reading -------------------------------------------------------------------

// Reads letters from the text; any shortfall or letter outside 'a'..'p'
// makes it fail, and it stays failed.
class Letters {
 public:
  Letters(const char* text, size_t length) : p_(text), left_(length) {}
  bool ok() const { return ok_; }
  size_t left() const { return left_; }
  const char* position() const { return p_; }
  // When too few letters are left, nothing is consumed and the failure shows in ok().
  void Skip(size_t n) {
    if (!Take(n)) return;
    p_ += n;
    left_ -= n;
  }
  uint32_t Byte() { return Nibbles(2); }
  uint32_t Word() { return Nibbles(8); }

 private:
  // Once ok_ is false it never becomes true again, so every later read returns 0 and consumes
  // nothing.
  bool Take(size_t n) {
    if (ok_ && n > left_) ok_ = false;
    return ok_;
  }
  uint32_t Nibbles(int n) {
    if (!Take(static_cast<size_t>(n))) return 0;
    uint32_t value = 0;
    for (int k = 0; k < n; ++k) {
      const char c = p_[k];
      // A bad letter fails the reader without advancing it.
      if (c < 'a' || c > 'p') {
        ok_ = false;
        return 0;
      }
      value = (value << 4) | static_cast<uint32_t>(c - 'a');
    }
    p_ += n;
    left_ -= static_cast<size_t>(n);
    return value;
  }

  const char* p_;
  size_t left_;
  bool ok_ = true;
};

// The text decoded, before any of it reaches the task.
struct DecodedBlock {
  uint32_t savedLoopDepth;
  int32_t start;
  int32_t end;
};
struct DecodedCall {
  uint32_t savedBlockDepth;
  uint32_t savedLoopDepth;
  int32_t returnPosition;
  uint16_t returnFile;
};
struct DecodedLoop {
  uint32_t savedBlockDepth;
  int32_t start;
  int32_t end;
  int64_t counter;
  int64_t count;
};
// Filled only up to each depth; entries beyond the depths stay uninitialised and are never read.
struct DecodedText {
  uint32_t blockDepth;
  uint32_t callDepth;
  uint32_t loopDepth;
  DecodedBlock blocks[MAX_OPEN_FRAMES];
  DecodedCall calls[MAX_OPEN_FRAMES];
  DecodedLoop loops[MAX_OPEN_FRAMES];
  uint32_t messageWord1;
  int32_t nextInstruction;
  const char* name;
  size_t nameLength;
  // Letters used from the start of the text through the name, header included; anything after the
  // name is not read.
  size_t consumed;
};

inline int32_t Signed(uint32_t v) { return static_cast<int32_t>(v); }

// Depths: the count before a section must fit the frames a task has.
bool ReadDepth(Letters& in, uint32_t* depth) {
  *depth = in.Byte();
  // Accepting at most MAX_OPEN_FRAMES also keeps the section loops inside the fixed arrays.
  return in.ok() && *depth <= static_cast<uint32_t>(MAX_OPEN_FRAMES);
}

// Decodes and checks the structure: false for a damaged text.
bool Decode(const char* text, size_t length, DecodedText* d) {
  if (length < TASK_TEXT_HEADER_SIZE || std::memcmp(text, HEADER, TASK_TEXT_HEADER_SIZE) != 0) return false;
  Letters in(text + TASK_TEXT_HEADER_SIZE, length - TASK_TEXT_HEADER_SIZE);
  const uint32_t maxDepth = static_cast<uint32_t>(MAX_OPEN_FRAMES);
  if (!ReadDepth(in, &d->blockDepth)) return false;
  for (uint32_t k = 0; k < d->blockDepth; ++k) {
    DecodedBlock& b = d->blocks[k];
    b.savedLoopDepth = in.Byte();
    b.start = Signed(in.Word());
    b.end = Signed(in.Word());
    if (!in.ok() || b.savedLoopDepth > maxDepth) return false;
  }
  if (!ReadDepth(in, &d->callDepth)) return false;
  for (uint32_t k = 0; k < d->callDepth; ++k) {
    DecodedCall& c = d->calls[k];
    c.savedBlockDepth = in.Byte();
    c.savedLoopDepth = in.Byte();
    c.returnPosition = Signed(in.Word());
    c.returnFile = static_cast<uint16_t>(in.Word());
    if (!in.ok() || c.savedBlockDepth > maxDepth || c.savedLoopDepth > maxDepth) return false;
    // The return file must index the current script list.
    if (static_cast<int32_t>(c.returnFile) >= g_scriptFileList.count) return false;
  }
  if (!ReadDepth(in, &d->loopDepth)) return false;
  for (uint32_t k = 0; k < d->loopDepth; ++k) {
    DecodedLoop& l = d->loops[k];
    l.savedBlockDepth = in.Byte();
    l.start = Signed(in.Word());
    l.end = Signed(in.Word());
    l.counter = Signed(in.Word());
    l.count = Signed(in.Word());
    if (!in.ok() || l.savedBlockDepth > maxDepth) return false;
  }
  d->messageWord1 = in.Word();
  d->nextInstruction = Signed(in.Word());
  const uint32_t nameLength = in.Word();
  // The length is checked against what is left, so name never points past the text.
  if (!in.ok() || nameLength > in.left()) return false;
  d->name = in.position();
  d->nameLength = nameLength;
  in.Skip(nameLength);
  d->consumed = length - in.left();
  // A negative position is damage; the upper bound needs the loaded file and is checked by
  // RestoreTaskContext.
  return in.ok() && d->nextInstruction >= 0;
}

// The first file of the script list with the name, or -1.
int32_t FindScriptFile(const char* name, size_t length) {
  for (int32_t f = 0; f < g_scriptFileList.count; ++f) {
    const char* candidate = ScriptFileName(f);
    // Names must have equal length and match case-insensitively, so a prefix of a file's name does
    // not match; the first match wins.
    if (candidate != nullptr && std::strlen(candidate) == length && EqualNoCase(candidate, name, length)) return f;
  }
  return -1;
}

int64_t Refuse() {
  ReportError(ERROR_BAD_TASK_TEXT, 1);
  return 0;
}

// Frames the restored task needs beyond those it has, made before anything
// changes so that a failed allocation leaves the task as it was.
template <class Frame>
bool AllocateMissing(Frame* const* frames, uint32_t depth, Frame** made) {
  // Covers slots 0 through depth inclusive, capped at TASK_STACK_DEPTH: depth 2 covers slots 0, 1
  // and 2. Existing frames are kept; on failure the frames already made stay in made for Discard.
  for (uint32_t k = 0; k <= depth && k < static_cast<uint32_t>(TASK_STACK_DEPTH); ++k) {
    if (frames[k] != nullptr) continue;
    made[k] = static_cast<Frame*>(std::calloc(1, sizeof(Frame)));
    if (made[k] == nullptr) return false;
  }
  return true;
}

template <class Frame>
void Adopt(Frame** frames, Frame** made) {
  // Only slots filled by AllocateMissing change; the task's existing frames keep their contents.
  for (int k = 0; k < TASK_STACK_DEPTH; ++k)
    if (made[k] != nullptr) frames[k] = made[k];
}

template <class Frame>
void Discard(Frame** made) {
  // Unfilled slots are null, and free does nothing with null.
  for (int k = 0; k < TASK_STACK_DEPTH; ++k) std::free(made[k]);
}

}  // namespace

// The size SerializeTaskContext reserves, in chars, for these depths and name length.
size_t TaskContextTextLength(int blockDepth, int callDepth, int loopDepth, size_t nameLength) {
  return FIXED_SIZE + TASK_TEXT_BLOCK_FRAME_SIZE * static_cast<size_t>(blockDepth) +
         TASK_TEXT_CALL_FRAME_SIZE * static_cast<size_t>(callDepth) +
         TASK_TEXT_LOOP_FRAME_SIZE * static_cast<size_t>(loopDepth) + nameLength;
}

int64_t SerializeTaskContext(std::string* out, const TaskContext* ctx) {
  if (out == nullptr || ctx == nullptr) return -1;
  // Depths are clamped to 0..MAX_OPEN_FRAMES, so a negative depth writes no frames.
  const int blockDepth = std::clamp<int>(ctx->blockDepth, 0, MAX_OPEN_FRAMES);
  const int callDepth = std::clamp<int>(ctx->callDepth, 0, MAX_OPEN_FRAMES);
  const int loopDepth = std::clamp<int>(ctx->loopDepth, 0, MAX_OPEN_FRAMES);
  const char* name = ScriptFileName(ctx->scriptFile);
  // A file without a name writes a zero name length.
  if (name == nullptr) name = "";
  const size_t nameLength = std::strlen(name);

  std::string& s = *out;
  s.clear();
  s.reserve(TaskContextTextLength(blockDepth, callDepth, loopDepth, nameLength));
  s.append(HEADER, TASK_TEXT_HEADER_SIZE);
  // A frame inside the depth always exists; a missing one reads as zeros.
  PutByte(s, static_cast<uint32_t>(blockDepth));
  for (int k = 0; k < blockDepth; ++k) {
    const BlockFrame b = ctx->blockFrames[k] != nullptr ? *ctx->blockFrames[k] : BlockFrame{};
    PutByte(s, static_cast<uint8_t>(b.savedLoopDepth));
    PutWord(s, Low32(b.start));
    PutWord(s, Low32(b.end));
  }
  PutByte(s, static_cast<uint32_t>(callDepth));
  for (int k = 0; k < callDepth; ++k) {
    const CallFrame* c = ctx->callFrames[k];
    PutByte(s, c != nullptr ? static_cast<uint8_t>(c->savedBlockDepth) : 0);
    PutByte(s, c != nullptr ? static_cast<uint8_t>(c->savedLoopDepth) : 0);
    PutWord(s, c != nullptr ? Low32(c->returnPosition) : 0);
    PutWord(s, c != nullptr ? c->returnFile : 0);
  }
  PutByte(s, static_cast<uint32_t>(loopDepth));
  for (int k = 0; k < loopDepth; ++k) {
    const LoopFrame l = ctx->loopFrames[k] != nullptr ? *ctx->loopFrames[k] : LoopFrame{};
    PutByte(s, static_cast<uint8_t>(l.savedBlockDepth));
    PutWord(s, Low32(l.start));
    PutWord(s, Low32(l.end));
    PutWord(s, Low32(l.counter));
    PutWord(s, Low32(l.count));
  }
  PutWord(s, ctx->messageWord1);
  PutWord(s, Low32(ctx->nextInstruction));
  PutWord(s, static_cast<uint32_t>(nameLength));
  s.append(name, nameLength);
  return static_cast<int64_t>(s.size());
}

int64_t RestoreTaskContext(const char* text, size_t length, TaskContext* ctx) {
  if (text == nullptr || ctx == nullptr) return -1;
  DecodedText d;
  // Every check of the text's structure runs before anything changes.
  if (!Decode(text, length, &d)) return Refuse();

  const int32_t file = FindScriptFile(d.name, d.nameLength);
  if (file < 0) {
    // The text's name has no terminator, hence the bounded view, cut to REPORTED_NAME_LENGTH
    // bytes.
    ReportErrorFormat(ERROR_UNKNOWN_SCRIPT_FILE, 1, CommandName(SLOT_TASK_START),
                      std::string_view(d.name, std::min(d.nameLength, REPORTED_NAME_LENGTH)));
    return 0;
  }
  // The position must lie in the file; a file that does not load has
  // reported why.
  if (LoadScriptFile(static_cast<uint16_t>(file)) == 0) return 0;
  // This bound can only be checked now, because the instruction count is known once the file is
  // loaded.
  if (d.nextInstruction >= g_loadedScripts[file]->instructionCount) return Refuse();

  // Every frame the depths and the saved depths can reach exists afterwards.
  uint32_t blocks = d.blockDepth;
  uint32_t loops = d.loopDepth;
  // Example: block depth 1 whose frame saved loop depth 3, with loop depth 2, makes loops 3, so
  // loop slots 0..3 must exist.
  for (uint32_t k = 0; k < d.blockDepth; ++k) loops = std::max(loops, d.blocks[k].savedLoopDepth);
  for (uint32_t k = 0; k < d.callDepth; ++k) {
    blocks = std::max(blocks, d.calls[k].savedBlockDepth);
    loops = std::max(loops, d.calls[k].savedLoopDepth);
  }
  for (uint32_t k = 0; k < d.loopDepth; ++k) blocks = std::max(blocks, d.loops[k].savedBlockDepth);
  BlockFrame* newBlocks[TASK_STACK_DEPTH] = {};
  CallFrame* newCalls[TASK_STACK_DEPTH] = {};
  LoopFrame* newLoops[TASK_STACK_DEPTH] = {};
  // All three kinds are made before the file switch and Adopt, so running out of memory leaves the
  // task's frames and file as they were.
  if (!AllocateMissing(ctx->blockFrames, blocks, newBlocks) ||
      !AllocateMissing(ctx->callFrames, d.callDepth, newCalls) || !AllocateMissing(ctx->loopFrames, loops, newLoops)) {
    Discard(newBlocks);
    Discard(newCalls);
    Discard(newLoops);
    ReportError(ERROR_OUT_OF_MEMORY, 1);
    return 0;
  }
  // The file is loaded, so the switch cannot fail.
  if (ChangeScriptFile(ctx, static_cast<uint16_t>(file)) != 0) {
    Discard(newBlocks);
    Discard(newCalls);
    Discard(newLoops);
    return 0;
  }
  // Nothing after this point can fail.
  Adopt(ctx->blockFrames, newBlocks);
  Adopt(ctx->callFrames, newCalls);
  Adopt(ctx->loopFrames, newLoops);

  ctx->blockDepth = static_cast<int8_t>(d.blockDepth);
  for (uint32_t k = 0; k < d.blockDepth; ++k) {
    BlockFrame* b = ctx->blockFrames[k];
    b->savedLoopDepth = static_cast<int8_t>(d.blocks[k].savedLoopDepth);
    b->start = d.blocks[k].start;
    b->end = d.blocks[k].end;
  }
  // The call line, parameters and return values stay as they are.
  ctx->callDepth = static_cast<int8_t>(d.callDepth);
  for (uint32_t k = 0; k < d.callDepth; ++k) {
    CallFrame* c = ctx->callFrames[k];
    c->savedBlockDepth = static_cast<int8_t>(d.calls[k].savedBlockDepth);
    c->savedLoopDepth = static_cast<int8_t>(d.calls[k].savedLoopDepth);
    c->returnPosition = d.calls[k].returnPosition;
    c->returnFile = d.calls[k].returnFile;
  }
  ctx->loopDepth = static_cast<int8_t>(d.loopDepth);
  for (uint32_t k = 0; k < d.loopDepth; ++k) {
    LoopFrame* l = ctx->loopFrames[k];
    l->savedBlockDepth = static_cast<int8_t>(d.loops[k].savedBlockDepth);
    l->start = d.loops[k].start;
    l->end = d.loops[k].end;
    l->counter = d.loops[k].counter;
    l->count = d.loops[k].count;
  }
  // Only messageWord1 is in the text; messageWord2 and the waiting fields keep their values.
  ctx->messageWord1 = d.messageWord1;
  ctx->nextInstruction = d.nextInstruction;
  // The number of chars used, so the caller can find what follows the task text.
  return static_cast<int64_t>(d.consumed);
}

}  // namespace vt
