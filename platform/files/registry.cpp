/*
 * Reads values from an exported registry file into a two-level map and answers lookups the way the
 * ANSI registry calls would. QueryRegistryValue takes the file path from the environment or the
 * back end, reads the file and runs RegistryFile::Parse. Parse decodes the text (FileText), joins
 * continued hex lines (LogicalLines) and walks the lines in order. A section line selects or
 * deletes keys through NormalizeKey, and a value line is split by ReadQuoted and converted by
 * ReadData. Find builds the lower-case path from the root enum and the caller's CP932 names;
 * nothing is kept between queries, so each call reads and parses the file again and records the
 * outcome.
 */
#include "platform/files/registry.h"

#include <cstdlib>
#include <iterator>
#include <vector>

#include "platform/core/backend_set.h"
#include "platform/core/record.h"
#include "platform/files/files.h"
#include "platform/files/registry_backend.h"
#include "platform/text/ascii_case.h"
#include "platform/text/cp932.h"
#include "platform/text/utf8.h"

namespace plat {
namespace {

// Indexed by RegistryRoot's value, so the order must follow the enum's; these are also the only
// roots NormalizeKey accepts.
constexpr const char* ROOT_NAMES[] = {
    "hkey_classes_root",     "hkey_current_user",   "hkey_local_machine", "hkey_users",
    "hkey_performance_data", "hkey_current_config", "hkey_dyn_data",
};

// UTF-16LE code units as UTF-8; an odd last byte is dropped and an unpaired
// surrogate becomes U+FFFD.
std::string Utf16LeToUtf8(std::string_view bytes) {
  std::string out;
  // n counts whole code units: with 5 bytes n is 2 and the fifth byte is never read.
  const size_t n = bytes.size() / 2;
  auto unit = [&](size_t i) {
    // Little-endian: the bytes 0x41,0x00 give the unit 0x0041.
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  };
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = unit(i);
    // A high surrogate followed by a low one combine: D83D,DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600, and i then skips the low unit.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // Reached by a lone low surrogate, or by a high one at the end or before a unit that is not
      // a low surrogate.
      c = 0xFFFD;
    }
    AppendUtf8(&out, c);
  }
  return out;
}

// The file's text as UTF-8, by its byte-order mark, else UTF-8 when it is
// valid UTF-8, else the ANSI code page (CP932).
std::string FileText(std::string_view bytes) {
  // Only the little-endian mark is recognised; a big-endian file goes on to the UTF-8 and CP932
  // tests.
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE)
    return Utf16LeToUtf8(bytes.substr(2));
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
  // Pure ASCII passes this test unchanged; only bytes that fail UTF-8 validation are taken as
  // CP932.
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return Cp932ToUtf8(bytes);
}

// Strips spaces and tabs at both ends and a carriage return at the end, so CRLF lines lose their
// '\r'; a leading '\r' stays.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The full key path of a section name in lower case, with the root's short
// forms written out; empty when the root is unknown.
std::string NormalizeKey(std::string_view path) {
  // Lowered before matching, so 'HKCU', 'hkcu' and 'HKEY_Current_User' all reach the same root.
  std::string lower = LowerAscii(path);
  while (!lower.empty() && lower.back() == '\\') lower.pop_back();
  const size_t slash = lower.find('\\');
  std::string root = lower.substr(0, slash);
  // rest keeps its leading backslash: 'hkcu\software\x' gives the root 'hkcu' and the rest
  // '\software\x'.
  const std::string rest = slash == std::string::npos ? std::string() : lower.substr(slash);
  static const std::pair<const char*, const char*> SHORT_FORMS[] = {
      {"hkcr", "hkey_classes_root"}, {"hkcu", "hkey_current_user"},   {"hklm", "hkey_local_machine"},
      {"hku", "hkey_users"},         {"hkcc", "hkey_current_config"},
  };
  // hkey_performance_data and hkey_dyn_data have no short form here and must be written out.
  for (const auto& [shortForm, full] : SHORT_FORMS)
    if (root == shortForm) root = full;
  for (const char* name : ROOT_NAMES)
    if (root == name) return root + rest;
  // An unknown root yields an empty path, which Parse treats as a section whose values are
  // skipped.
  return {};
}

// A quoted text with the escapes \\ and \" starting at s[*i] == '"'; *i is
// left after the closing quote. False when the quote is not closed.
bool ReadQuoted(std::string_view s, size_t* i, std::string* out) {
  out->clear();
  for (size_t k = *i + 1; k < s.size(); ++k) {
    const char c = s[k];
    // A backslash before anything other than '\' or '"' is kept as it stands, so "C:\dir" reads as
    // written.
    if (c == '\\' && k + 1 < s.size() && (s[k + 1] == '\\' || s[k + 1] == '"')) {
      out->push_back(s[++k]);
    } else if (c == '"') {
      *i = k + 1;
      return true;
    } else {
      out->push_back(c);
    }
  }
  return false;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Comma-separated hex bytes ("00,4f,ff"); false on anything else.
bool ReadHexBytes(std::string_view s, std::string* out) {
  out->clear();
  s = Trim(s);
  // Nothing after the colon is valid and gives empty data, as 'hex:' does for a zero-length binary
  // value.
  if (s.empty()) return true;
  size_t i = 0;
  for (;;) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    // Each byte needs exactly two digits; a lone '4' at the end is rejected rather than read as
    // 04.
    if (i + 2 > s.size()) return false;
    const int hi = HexDigit(s[i]);
    const int lo = HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    // '4f' gives 4 * 16 + 15 = 79.
    out->push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i == s.size()) return true;
    if (s[i] != ',') return false;
    // After a trailing comma the next pass finds fewer than two characters left and fails.
    ++i;
  }
}

// A value's data from the text after '='; false when it cannot be read,
// `remove` when the line deletes the value ("-").
bool ReadData(std::string_view text, bool unicodeFile, std::string* data, bool* remove) {
  *remove = false;
  text = Trim(text);
  // '-' deletes the value; Parse then erases it from the key instead of storing data.
  if (text == "-") {
    *remove = true;
    return true;
  }
  if (!text.empty() && text.front() == '"') {
    size_t i = 0;
    std::string utf8;
    // Anything other than blanks after the closing quote makes the line unreadable.
    if (!ReadQuoted(text, &i, &utf8) || !Trim(text.substr(i)).empty()) return false;
    *data = Utf8ToCp932(utf8);
    // String data carries its terminating zero, so "abc" gives four bytes.
    data->push_back('\0');
    return true;
  }
  // Only the first 16 characters are lowered, enough for the prefixes tested; the digits keep
  // their case, and HexDigit takes either case.
  const std::string lower = LowerAscii(text.substr(0, std::min<size_t>(text.size(), 16)));
  if (lower.rfind("dword:", 0) == 0) {
    const std::string_view digits = Trim(text.substr(6));
    // At most 8 hex digits, so the value always fits in 32 bits; 'dword:' followed by nothing is
    // rejected.
    if (digits.empty() || digits.size() > 8) return false;
    uint32_t v = 0;
    for (char c : digits) {
      const int d = HexDigit(c);
      if (d < 0) return false;
      v = v * 16 + static_cast<uint32_t>(d);
    }
    data->clear();
    // Little-endian: dword:00000102 gives the bytes 02,01,00,00.
    for (int k = 0; k < 4; ++k) data->push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
    return true;
  }
  if (lower.rfind("hex:", 0) == 0) return ReadHexBytes(text.substr(4), data);
  if (lower.rfind("hex(", 0) == 0) {
    // The type is the text between 'hex(' and the first '):', as '7' in 'hex(7):00,00'.
    const size_t close = text.find("):");
    if (close == std::string_view::npos) return false;
    // Types other than 1, 2 and 7 keep their bytes as they stand.
    const std::string type = LowerAscii(text.substr(4, close - 4));
    if (!ReadHexBytes(text.substr(close + 2), data)) return false;
    // Strings of a version 5 file are UTF-16LE; an ANSI reader gets them in
    // its code page.
    if (unicodeFile && (type == "1" || type == "2" || type == "7")) *data = Utf8ToCp932(Utf16LeToUtf8(*data));
    return true;
  }
  // Any other form, such as an unquoted word, is unreadable, and Parse skips the line.
  return false;
}

// The logical lines: a line of hex data ending in '\' goes on in the next.
std::vector<std::string> LogicalLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string current;
  bool continuing = false;
  size_t start = 0;
  // start <= size lets a final line without '\n' be read; text that ends in '\n' adds one last
  // empty line, which Parse skips.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // Each physical line is trimmed before joining, so the indentation of continuation lines is
    // dropped.
    std::string_view line = Trim(std::string_view(text).substr(start, end - start));
    start = end + 1;
    if (continuing) {
      current += line;
    } else {
      current = std::string(line);
    }
    // Only lines holding '=hex' continue; a quoted string that ends in a backslash stays a single
    // line.
    const bool hexLine = LowerAscii(current).find("=hex") != std::string::npos;
    continuing = hexLine && !current.empty() && current.back() == '\\';
    if (continuing) {
      // The backslash is removed: '"v"=hex:01,\' followed by '  02' joins to '"v"=hex:01,02'.
      current.pop_back();
      // At the end of the text a dangling continuation is still pushed rather than lost.
      if (start <= text.size()) continue;
    }
    lines.push_back(current);
  }
  return lines;
}

}  // namespace

// Later sections and values override earlier ones, and a section named again adds to the same key.
bool RegistryFile::Parse(std::string_view bytes, RegistryFile* out, std::string* error) {
  out->keys_.clear();
  // Tested on the raw bytes because FileText has already removed the mark.
  const bool unicodeFile =
      bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE;
  const std::vector<std::string> lines = LogicalLines(FileText(bytes));
  size_t k = 0;
  while (k < lines.size() && lines[k].empty()) ++k;
  if (k == lines.size()) {
    if (error) *error = "empty file";
    return false;
  }
  bool version5 = false;
  // The header must match exactly after trimming, case included.
  if (lines[k] == "Windows Registry Editor Version 5.00") {
    version5 = true;
  } else if (lines[k] != "REGEDIT4") {
    if (error) *error = "not an exported registry file: " + lines[k];
    return false;
  }
  // A version 5 file written as UTF-8 still holds UTF-16 strings in hex().
  const bool utf16Strings = unicodeFile || version5;
  std::map<std::string, std::string>* key = nullptr;
  for (++k; k < lines.size(); ++k) {
    const std::string_view line = lines[k];
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      // A section line always ends the previous key, so values after an unreadable or deleted
      // section are never attached to the key before it.
      key = nullptr;
      // rfind takes the last ']', so a key name holding ']' still reads; a line without one is
      // ignored.
      const size_t close = line.rfind(']');
      if (close == std::string_view::npos) continue;
      std::string_view name = line.substr(1, close - 1);
      if (!name.empty() && name.front() == '-') {
        const std::string removed = NormalizeKey(name.substr(1));
        // A deleted key takes its sub keys with it.
        for (auto it = out->keys_.begin(); it != out->keys_.end();)
          it = (it->first == removed || it->first.rfind(removed + "\\", 0) == 0) ? out->keys_.erase(it) : std::next(it);
        continue;
      }
      const std::string path = NormalizeKey(name);
      // operator[] creates the key even when no value follows, so an empty section still counts in
      // keyCount().
      if (!path.empty()) key = &out->keys_[path];
      continue;
    }
    // Values before the first readable section have no key and are dropped.
    if (key == nullptr) continue;
    std::string valueName;
    size_t i = 0;
    // '@' names the default value, stored under the empty name that Find looks up for an empty
    // value name.
    if (line.front() == '@') {
      i = 1;
    } else if (line.front() == '"') {
      if (!ReadQuoted(line, &i, &valueName)) continue;
    } else {
      continue;
    }
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // Blanks are allowed between the name and '='.
    if (i >= line.size() || line[i] != '=') continue;
    std::string data;
    bool remove = false;
    if (!ReadData(line.substr(i + 1), utf16Strings, &data, &remove)) continue;
    // Value names are stored lowered to match Find's lowered lookup.
    const std::string name = LowerAscii(valueName);
    if (remove) {
      key->erase(name);
    } else {
      (*key)[name] = std::move(data);
    }
  }
  return true;
}

std::optional<std::string> RegistryFile::Find(RegistryRoot root, std::string_view subKeyCp932,
                                              std::string_view valueNameCp932) const {
  const auto r = static_cast<size_t>(root);
  // A root value beyond the enum's seven gives nothing instead of indexing past ROOT_NAMES.
  if (r >= std::size(ROOT_NAMES)) return std::nullopt;
  std::string path = ROOT_NAMES[r];
  // The caller's CP932 sub key is converted and lowered so that it compares with the lowered UTF-8
  // paths Parse stored.
  const std::string sub = LowerAscii(Cp932ToUtf8(subKeyCp932));
  // 'Software\X' under CURRENT_USER becomes 'hkey_current_user\software\x'; an empty sub key asks
  // for the root itself.
  if (!sub.empty()) path += "\\" + sub;
  while (!path.empty() && path.back() == '\\') path.pop_back();
  const auto key = keys_.find(path);
  if (key == keys_.end()) return std::nullopt;
  const auto value = key->second.find(LowerAscii(Cp932ToUtf8(valueNameCp932)));
  if (value == key->second.end()) return std::nullopt;
  return value->second;
}

std::string RegistryFilePath() {
  const char* named = std::getenv("VANTIR_REGISTRY_FILE");
  // An empty variable counts as unset; otherwise the back end chooses, and may return empty for
  // none.
  if (named != nullptr && named[0] != '\0') return named;
  return detail::Installed().registry->defaultFile();
}

std::optional<std::string> QueryRegistryValue(RegistryRoot root, std::string_view subKeyCp932,
                                              std::string_view valueNameCp932, size_t capacity) {
  std::optional<std::string> result;
  const std::string path = RegistryFilePath();
  // A file that cannot be read (missing, a folder, a FIFO) holds no value.
  std::string bytes;
  // The file is read and parsed anew on every query, so edits to it take effect at once.
  if (!path.empty() && ReadHostFile(path, &bytes)) {
    RegistryFile registry;
    // A file that fails to parse is treated as holding no values.
    if (RegistryFile::Parse(bytes, &registry)) result = registry.Find(root, subKeyCp932, valueNameCp932);
  }
  // Data that does not fit the caller's buffer is not read at all.
  if (result && result->size() > capacity) result.reset();
  // The root is taken modulo the table size only for the record, so an out-of-range root still
  // logs a name after Find has returned nothing.
  Record("QueryRegistryValue", std::string(ROOT_NAMES[static_cast<size_t>(root) % std::size(ROOT_NAMES)]) + "\\" +
                                   Cp932ToUtf8(subKeyCp932) + " value=" + Cp932ToUtf8(valueNameCp932) +
                                   (result ? " found" : " missing"));
  return result;
}

}  // namespace plat
