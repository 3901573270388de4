// Text streams of the message window: bytes appended through the text and
// value commands, written straight into the text and code buffers (as the
// system variables can), marks with any code byte and odd sizes, then the
// message end and the typewriter run to the end over a small layer with the
// skip key held. The typewriter must stay inside its buffers and its layer
// whatever the text and codes hold. Writes seeds (Japanese and ASCII pages,
// a full page, a lone lead byte) into an empty corpus folder named on the
// command line.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/input_state.h"
#include "data/loader_tables.h"
#include "fuzz/fuzz_support.h"
#include "layers/layer_image.h"
#include "layers/layer_record.h"
#include "platform/core/clock.h"
#include "platform/text/cp932.h"
#include "script/command_table.h"
#include "script/evaluator.h"
#include "script/object_tree.h"
#include "script/script_file.h"
#include "script/script_runtime.h"
#include "shell/tree_roots.h"
#include "text/commands/message_commands.h"
#include "text/message_state.h"
#include "text/typewriter.h"
#include "tools/expression_builder.h"
#include "tools/project_writer.h"

namespace {

// The operations of an input, by its first byte modulo OP_COUNT; each takes
// a length byte and that many bytes after it (fewer at the input's end).
enum Op : uint8_t {
  OP_TEXT,         // the text command
  OP_VALUE,        // the value command: a kind byte, then the piece
  OP_WRITE_TEXT,   // replaces the text buffer
  OP_WRITE_CODES,  // replaces the code buffer
  OP_MARKS,        // each byte appended as a mark
  OP_STYLE,        // size, height, delay from the bytes
  OP_COUNT
};

std::vector<uint8_t> g_definitions;

// One instruction with one argument record over `operand`, run as the
// current instruction of a task of its own.
struct Instruction {
  uint8_t record[vt::ARGUMENT_RECORD_SIZE] = {};
  uint8_t count = 1;
  const uint8_t* records[1] = {record};
  vt::TaskContext task{};
  Instruction(const std::vector<uint8_t>& operand, uint8_t kind) {
    record[vt::ARG_KIND] = kind;
    const auto length = static_cast<uint32_t>(operand.size());
    std::memcpy(record + 4, &length, 4);
    task.argCounts = &count;
    task.argRecords = records;
    task.exprArea = operand.data();
    task.exprAreaSize = length;
    task.instructionCount = 1;
    vt::g_currentTask = &task;
    vt::g_currentInstruction = 0;
  }
  ~Instruction() { vt::g_currentTask = nullptr; }
};

void ReplaceBuffer(char* buffer, const std::vector<uint8_t>& bytes) {
  const size_t n = std::min(bytes.size(), vt::MESSAGE_BUFFER_SIZE - 1);
  if (n != 0) std::memcpy(buffer, bytes.data(), n);
  buffer[n] = '\0';
}

void Apply(uint8_t op, const std::vector<uint8_t>& bytes) {
  vt::MessageState& m = vt::g_messageState;
  switch (op % OP_COUNT) {
    case OP_TEXT: {
      Instruction i(bytes, vt::KIND_TEXT);
      vt::CmdMessageAppendText();
      break;
    }
    case OP_VALUE: {
      const uint8_t kind = bytes.empty() ? 0 : bytes[0] % 5;
      std::vector<uint8_t> piece(bytes.begin() + (bytes.empty() ? 0 : 1), bytes.end());
      vt::tools::ExpressionBuilder e;
      int64_t number = 0;
      if (!piece.empty()) std::memcpy(&number, piece.data(), std::min<size_t>(piece.size(), 8));
      if (kind == vt::KIND_TEXT) {
        piece.insert(piece.begin(), '"');
        piece.push_back('"');
        e.Raw('M', piece);
      } else if (kind == vt::KIND_DECIMAL) {
        e.Double(static_cast<double>(number) / 7.0);
      } else {
        e.Int(number);
      }
      Instruction i(e.bytes(), kind);
      vt::CmdMessageAppendValue();
      break;
    }
    case OP_WRITE_TEXT:
      ReplaceBuffer(m.text, bytes);
      break;
    case OP_WRITE_CODES:
      ReplaceBuffer(m.codes, bytes);
      break;
    case OP_MARKS:
      for (uint8_t b : bytes) vt::AppendMessageMarks(reinterpret_cast<const char*>(&b), 1, vt::MarkAttributes::SIZE);
      break;
    case OP_STYLE:
      if (bytes.size() >= 1) m.size = bytes[0];
      if (bytes.size() >= 2) m.height = bytes[1];
      if (bytes.size() >= 3) m.charDelay = bytes[2] % 3;
      break;
    default:
      break;
  }
}

std::vector<uint8_t> Op(uint8_t op, const std::string& bytes) {
  std::vector<uint8_t> out(bytes.size() + 2);
  out[0] = op;
  out[1] = static_cast<uint8_t>(bytes.size());
  if (!bytes.empty()) std::memcpy(out.data() + 2, bytes.data(), bytes.size());
  return out;
}

void WriteSeeds(const std::string& folder) {
  const std::string page = plat::Utf8ToCp932("「こんにちは。」と彼は言った！？ＡＢＣ");
  std::string full;
  for (int k = 0; k < 12; ++k) full += plat::Utf8ToCp932("あいうえお");
  const std::vector<std::vector<uint8_t>> seeds = {
      Op(OP_TEXT, page),
      [&] {
        auto s = Op(OP_STYLE, std::string("\x14\x14\x01", 3));
        auto t = Op(OP_TEXT, full);
        s.insert(s.end(), t.begin(), t.end());
        auto p = Op(OP_MARKS, "pR");
        s.insert(s.end(), p.begin(), p.end());
        auto u = Op(OP_TEXT, page);
        s.insert(s.end(), u.begin(), u.end());
        return s;
      }(),
      [&] {
        auto s = Op(OP_VALUE, std::string("\x03") + "x\t\x82");
        auto t = Op(OP_TEXT, "AB\x88");
        s.insert(s.end(), t.begin(), t.end());
        auto c = Op(OP_WRITE_CODES, "2121Z");
        s.insert(s.end(), c.begin(), c.end());
        return s;
      }(),
      [&] {
        auto s = Op(OP_TEXT, page);
        auto t = Op(OP_WRITE_TEXT, "\x82");
        s.insert(s.end(), t.begin(), t.end());
        return s;
      }(),
  };
  for (size_t k = 0; k < seeds.size(); ++k) fuzz::WriteSeed(folder, "seed" + std::to_string(k), seeds[k]);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  g_definitions = vt::tools::BuildCommandDefinitionsFile(vt::tools::MinimalProject());
  fuzz::WriteSeedsIntoEmptyCorpora(*argc, *argv, WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vt::BuildLoaderTables();
  vt::LoadCommandDefinitionsFromBlock(vt::tools::CopyToBlock(g_definitions),
                                      static_cast<uint32_t>(g_definitions.size()));
  vt::CreateTreeRoots();
  vt::ObjectNode* node = vt::CreateNode(vt::g_layerRoot, "W0/msg", 1, 0);
  vt::LayerRecord* record = vt::AttachNewLayerRecord(node);
  if (record != nullptr) vt::SetLayerImage(record, vt::AllocImageBuffer(nullptr, 64, 48, ""), 64, 48, 1);
  vt::g_messageState.target = node;

  size_t at = 0;
  while (at < size) {
    const uint8_t op = data[at++];
    const size_t length = at < size ? data[at++] : 0;
    const size_t n = std::min(length, size - at);
    Apply(op, std::vector<uint8_t>(data + at, data + at + n));
    at += n;
  }
  vt::MessageState& m = vt::g_messageState;
  {
    Instruction end({}, 0);
    vt::CmdMessageEnd();
    end.task.waitsForMessage = 1;
    // The typewriter to the end: the skip key held, the clock moving.
    vt::g_keyStateTable.counter[17] = 1;
    for (int k = 0; k < 3 * vt::MESSAGE_CODE_LIMIT && end.task.waitsForMessage != 0; ++k) {
      plat::AdvanceVirtualTime(7);
      vt::StepMessage(&end.task);
      if (m.textPos < 0 || m.textPos > m.textLength || m.codePos < 0 || m.codePos > m.codeCount ||
          m.codeCount > vt::MESSAGE_CODE_LIMIT || m.textLength > vt::MESSAGE_TEXT_LIMIT)
        std::abort();
    }
  }
  fuzz::ResetBetweenRuns();
  return 0;
}
