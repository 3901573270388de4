// A read-only registry: string and other values read from a file in the
// format of exported registry files ("Windows Registry Editor Version 5.00"
// in UTF-16LE, or "REGEDIT4" in the ANSI code page, or either header in
// UTF-8), so that a user can bring keys over from an exported file. Key and
// value names are matched without regard to ASCII case. Without a file no
// value is found.
//
// The file is $VANTIR_REGISTRY_FILE when that is set, else
// $XDG_CONFIG_HOME/vantir/registry.reg (~/.config/vantir/registry.reg). The
// headless back end reads only $VANTIR_REGISTRY_FILE or a file a test names,
// never the user's own, and records every query.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

enum class RegistryRoot : uint8_t {
  CLASSES_ROOT,
  CURRENT_USER,
  LOCAL_MACHINE,
  USERS,
  PERFORMANCE_DATA,
  CURRENT_CONFIG,
  DYN_DATA,
};

// One parsed registry file.
class RegistryFile {
 public:
  // Parses a file's bytes; false with a reason when they are not an
  // exported registry file. Lines that cannot be read are skipped.
  static bool Parse(std::string_view bytes, RegistryFile* out, std::string* error = nullptr);

  // The value's data as a program reading it with the ANSI calls gets it:
  // a string as CP932 bytes with its terminating zero, a DWORD as 4 bytes
  // (little-endian), binary data as it stands, UTF-16 strings of hex(1),
  // hex(2) and hex(7) values of a version 5 file as CP932. An empty value
  // name asks for the key's default value ("@"). Nothing when the key or
  // value is missing.
  std::optional<std::string> Find(RegistryRoot root, std::string_view subKeyCp932,
                                  std::string_view valueNameCp932) const;

  size_t keyCount() const { return keys_.size(); }

 private:
  // Full key path in lower case ("hkey_current_user\software\x") -> value
  // name in lower case ("" default) -> data.
  std::map<std::string, std::map<std::string, std::string>> keys_;
};

// The file that QueryRegistryValue reads (empty: none).
std::string RegistryFilePath();

// Reads a value from the registry file: nothing when there is no file, key
// or value, or when the data (with a string's terminator) is longer than
// capacity bytes.
std::optional<std::string> QueryRegistryValue(RegistryRoot root, std::string_view subKeyCp932,
                                              std::string_view valueNameCp932, size_t capacity);

// Headless only: the registry file to read (a file-system path, empty:
// none).
void ScriptRegistryFile(std::string path);

void ResetRegistry();

}  // namespace plat
