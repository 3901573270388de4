/*
 * Serializes a ProjectDescription into the byte images of a compiled project's data files. Each
 * Build*File function writes through the little-endian Bytes sink; most start with zeroed header
 * bytes and a count that a damage switch can replace with a wrong one. BuildProjectFiles collects
 * all seven images and the compiled script files under the names the runtime asks for, then
 * applies the truncation switches. WriteProjectFiles turns backslash-separated names into folders
 * on disk. Label order and the label start table both come from LabelKey, so LabelsInFileOrder and
 * BuildLabelFile must keep using the same key.
 */
#include "tools/project_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/byte_order.h"
#include "common/hash.h"
#include "tools/script_writer.h"

namespace vt::tools {

namespace {

// Little-endian byte sink.
struct Bytes {
  std::vector<uint8_t> data;
  void U8(uint32_t v) { data.push_back(static_cast<uint8_t>(v)); }
  // Wider values are built from narrower ones, low half first, so every multi-byte field comes out
  // little-endian.
  void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v);
    U16(v >> 16);
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
  }
  void Zeros(size_t n) { data.insert(data.end(), n, 0); }
  void Raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    data.insert(data.end(), b, b + n);
  }
  // Text is written NUL-terminated, unlike the length-prefixed names in the script list and label
  // files.
  void Text(const std::string& s) {
    Raw(s.data(), s.size());
    U8(0);
  }
  // Overwrites four bytes that are already written, so at + 4 must not exceed data.size().
  void PutU32(size_t at, uint32_t v) { WriteLe32(data.data() + at, v); }
};

// Texts for the file errors by errno value 0..36 (the numbering of the
// runtime the compiled projects were made for: 15, 26 and 35 unused).
const char* const DEFAULT_FILE_ERROR_TEXTS[37] = {
    "No error",
    "Operation not permitted",
    "No such file or folder",
    "No such process",
    "Interrupted call",
    "Input or output error",
    "No such device or address",
    "Argument list too long",
    "Not an executable format",
    "Bad file handle",
    "No child processes",
    "Resource temporarily unavailable",
    "Not enough memory",
    "Permission denied",
    "Bad address",
    "Unknown error",
    "Device or resource busy",
    "File exists",
    "Link across devices",
    "No such device",
    "Not a folder",
    "Is a folder",
    "Invalid argument",
    "Too many open files in the system",
    "Too many open files",
    "Not a terminal",
    "Unknown error",
    "File too large",
    "No space left on the device",
    "Illegal seek",
    "Read-only file system",
    "Too many links",
    "Broken pipe",
    "Argument out of domain",
    "Result too large",
    "Unknown error",
    "Deadlock avoided",
};

}  // namespace

ProjectDescription MinimalProject() {
  ProjectDescription p;
  // Identity mapping: script key k reads key-state index k.
  for (int k = 0; k < 256; ++k) p.keyCodeMap[k] = static_cast<uint8_t>(k);
  p.scripts.push_back({0, "script\\main.txt", 0});
  p.labels.push_back({"SYSTEM_START", 0, 0, 0, 0, std::nullopt});
  // The start file: one instruction that does nothing.
  ScriptWriter start;
  start.Add(9);
  p.scriptFiles[0] = start.Build();
  return p;
}

uint32_t LabelKey(const LabelEntry& label) {
  // An explicit key wins over the hash. Otherwise the key is MurmurHash2 of the name bytes with
  // seed 0.
  return label.key ? *label.key : MurmurHash2(label.name.data(), label.name.size(), 0);
}

std::vector<LabelEntry> LabelsInFileOrder(const ProjectDescription& project) {
  std::vector<LabelEntry> labels = project.labels;
  // The sort is stable and uses only the top byte of the key, so labels that share a top byte keep
  // their description order. For example, a label keyed 0x03000000 moves ahead of one keyed
  // 0x12abcdef, whatever their names.
  if (!project.keepLabelOrder)
    std::stable_sort(labels.begin(), labels.end(), [](const LabelEntry& a, const LabelEntry& b) {
      return (LabelKey(a) >> 24) < (LabelKey(b) >> 24);
    });
  return labels;
}

std::vector<uint8_t> BuildCommandDefinitionsFile(const ProjectDescription& project) {
  Bytes out;
  out.Zeros(8);
  // Layout: 8 zero bytes, the command count, 4 zero bytes, then each command's name, a one-byte
  // argument count, and for each argument its name and two type bytes.
  out.I32(project.damage.commandCount.value_or(static_cast<int32_t>(project.commands.size())));
  out.Zeros(4);
  for (const CommandDefinition& c : project.commands) {
    out.Text(c.name);
    out.U8(static_cast<uint32_t>(c.arguments.size()));
    for (const ArgumentDefinition& a : c.arguments) {
      out.Text(a.name);
      out.U8(a.evaluationType);
      out.U8(a.checkClass);
    }
  }
  // Exactly 37 texts are always written. Entry e comes from fileErrorTexts when that vector is
  // long enough, otherwise from the defaults. Entries beyond the 37th are ignored.
  for (int e = 0; e < 37; ++e)
    out.Text(e < static_cast<int>(project.fileErrorTexts.size()) ? project.fileErrorTexts[e]
                                                                 : std::string(DEFAULT_FILE_ERROR_TEXTS[e]));
  // The 256-byte key code map ends the file.
  out.Raw(project.keyCodeMap.data(), project.keyCodeMap.size());
  return out.data;
}

std::vector<uint8_t> BuildScriptIndexFile(const ProjectDescription& project) {
  Bytes out;
  out.Zeros(4);
  // The file is always 16 bytes: 4 zero bytes, the engine version, the highest variable number,
  // and scriptIndexValue.
  out.I32(project.damage.engineVersion.value_or(ENGINE_VERSION));
  out.I32(project.variableCount);
  out.U32(project.scriptIndexValue);
  return out.data;
}

std::vector<uint8_t> BuildScriptListFile(const ProjectDescription& project) {
  Bytes out;
  out.Zeros(8);
  out.I32(project.damage.scriptCount.value_or(static_cast<int32_t>(project.scripts.size())));
  for (const ScriptFileEntry& s : project.scripts) {
    out.U32(s.number);
    out.U32(static_cast<uint32_t>(s.name.size()));
    // Script names are length-prefixed with no terminating NUL, and 16 zero bytes follow each
    // name.
    out.Raw(s.name.data(), s.name.size());
    out.Zeros(16);
    out.U32(s.value);
  }
  return out.data;
}

std::vector<uint8_t> BuildConfigFile(const ProjectDescription& project) {
  const ProjectSettings& s = project.settings;
  Bytes out;
  out.Zeros(16);
  out.I32(s.screenWidth);
  out.I32(s.screenHeight);
  out.I32(s.mainWindowVisible);
  // The probe orders are written raw at their fixed widths of 8 and 4 bytes, with unused entries
  // left as zero.
  out.Raw(s.imageProbeOrder.data(), s.imageProbeOrder.size());
  out.Raw(s.soundProbeOrder.data(), s.soundProbeOrder.size());
  out.I32(s.framesOnOwnThread);
  out.I32(s.developmentMode);
  out.I32(s.soundEnabled);
  out.I32(s.resizable);
  out.I32(s.mainWindowMode);
  out.Zeros(16);  // three values the runtime does not use, and four bytes not read
  // The caption carries a 16-bit length prefix and no NUL.
  out.U16(static_cast<uint32_t>(s.caption.size()));
  out.Raw(s.caption.data(), s.caption.size());
  return out.data;
}

std::vector<uint8_t> BuildLabelFile(const ProjectDescription& project) {
  const std::vector<LabelEntry> labels = LabelsInFileOrder(project);
  const auto count = static_cast<uint32_t>(labels.size());
  Bytes out;
  out.Zeros(8);
  out.I32(project.damage.labelCount.value_or(static_cast<int32_t>(count)));
  // Entry k: the first label whose key's top byte is k or more.
  std::array<uint32_t, 256> start{};
  if (project.labelStartIndex) {
    start = *project.labelStartIndex;
  } else {
    for (uint32_t k = 0; k < 256; ++k) {
      start[k] = count;
      for (uint32_t i = 0; i < count; ++i)
        if ((LabelKey(labels[i]) >> 24) >= k) {
          start[k] = i;
          break;
        }
    }
  }
  // The table always holds 256 words, 1024 bytes, right after the 12-byte header.
  for (uint32_t e : start) out.U32(e);
  for (const LabelEntry& l : labels) {
    // Each label record is at least 13 bytes: a one-byte name length, the name, the key, the
    // instruction, the file number and two depth bytes.
    out.U8(static_cast<uint32_t>(l.name.size()));
    out.Raw(l.name.data(), l.name.size());
    out.U32(LabelKey(l));
    out.U32(l.instruction);
    out.U16(l.scriptFile);
    out.U8(l.blockDepth);
    out.U8(l.loopDepth);
  }
  // Dropping 3 bytes ends the file inside the last label's record. With no labels there is no
  // record to cut, so 512 bytes come off the 1036-byte header and table, leaving 524 bytes.
  if (project.damage.labelTableCutShort) out.data.resize(out.data.size() - (labels.empty() ? 512 : 3));
  return out.data;
}

std::vector<uint8_t> BuildVariableDefinitionsFile(const ProjectDescription& project) {
  Bytes out;
  out.Zeros(8);
  // Unlike the other count fields, this count is 16 bits wide.
  out.U16(project.damage.variableDefinitionCount.value_or(static_cast<uint16_t>(project.variables.size())));
  for (const VariableDefinitionEntry& v : project.variables) {
    out.U8(v.definitionClass);
    out.U8(v.scope);
    out.U16(v.scriptFile);
    out.U16(v.number);
    out.U8(v.type);
    out.U8(static_cast<uint32_t>(v.sizes.size()));
    for (uint32_t size : v.sizes) out.U32(size);
    // Only types 1, 2 and 3 carry an initial value. A definition of any other type ends after its
    // sizes.
    if (v.type == 1) {
      out.U64(static_cast<uint64_t>(v.intValue));
    } else if (v.type == 2) {
      uint64_t bits = 0;
      // The double's bit pattern is copied as-is and then written as a little-endian 64-bit word.
      std::memcpy(&bits, &v.decimalValue, sizeof bits);
      out.U64(bits);
    } else if (v.type == 3) {
      out.U16(static_cast<uint32_t>(v.stringExpression.size()));
      out.Raw(v.stringExpression.data(), v.stringExpression.size());
    }
  }
  return out.data;
}

std::vector<uint8_t> BuildErrorTextsFile(const ProjectDescription& project) {
  Bytes out;
  out.Zeros(8);
  out.I32(project.damage.errorTextCount.value_or(static_cast<int32_t>(project.errorTexts.size())));
  out.Zeros(4);
  for (const ErrorTextDefinition& e : project.errorTexts) {
    out.U32(e.code);
    out.Text(e.text);
  }
  return out.data;
}

ProjectFiles BuildProjectFiles(const ProjectDescription& project) {
  ProjectFiles files;
  files[COMMAND_DEFINITIONS_FILE] = BuildCommandDefinitionsFile(project);
  files[SCRIPT_INDEX_FILE] = BuildScriptIndexFile(project);
  files[SCRIPT_LIST_FILE] = BuildScriptListFile(project);
  files[PROJECT_CONFIG_FILE] = BuildConfigFile(project);
  files[LABEL_TABLE_FILE] = BuildLabelFile(project);
  files[VARIABLE_DEFINITIONS_FILE] = BuildVariableDefinitionsFile(project);
  files[ERROR_TEXTS_FILE] = BuildErrorTextsFile(project);
  for (const auto& [number, bytes] : project.scriptFiles) {
    char name[32];
    // The file number is zero-padded to five digits, so script file 7 becomes
    // "vtbin\\vtt00007.vbn".
    std::snprintf(name, sizeof name, "vtbin\\vtt%05u.vbn", static_cast<unsigned>(number));
    files[name] = bytes;
  }
  for (const auto& [name, size] : project.damage.truncate) {
    auto it = files.find(name);
    // Truncation only shrinks. Names that are not among the files, and sizes at or beyond a file's
    // length, are ignored.
    if (it != files.end() && size < it->second.size()) it->second.resize(size);
  }
  return files;
}

bool WriteProjectFiles(const ProjectFiles& files, const std::string& folder) {
  namespace fs = std::filesystem;
  for (const auto& [name, bytes] : files) {
    std::string relative = name;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const fs::path path = fs::path(folder) / relative;
    std::error_code error;
    // An error creating folders is not reported here; it shows up as a failed stream below.
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Files are written in map order and the function returns at the first failure, so files
    // written before it stay on disk.
    if (!out) return false;
  }
  return true;
}

bool WriteProject(const ProjectDescription& project, const std::string& folder) {
  return WriteProjectFiles(BuildProjectFiles(project), folder);
}

uint8_t* CopyToBlock(const uint8_t* data, size_t size) {
  // At least one byte is allocated, so an empty image still yields a block. Because it comes from
  // malloc, it must be released with free.
  auto* block = static_cast<uint8_t*>(std::malloc(size == 0 ? 1 : size));
  if (size != 0) std::memcpy(block, data, size);
  return block;
}

}  // namespace vt::tools
