// The registry file: exported registry files in their encodings, the value
// forms, escapes, deletions, and what a query finds or misses.
#include "platform/files/registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/backend.h"

namespace plat {
namespace {

// The header line that opens a version 5 export; every parsed case below starts with it except the
// REGEDIT4 one.
const char* const V5 = "Windows Registry Editor Version 5.00\r\n";

// The UTF-16LE bytes of an ASCII or BMP UTF-8 text, with the byte-order mark.
std::string Utf16File(const std::u16string& text) {
  // FF FE is the UTF-16LE byte-order mark, and each code unit follows low byte first, e.g. u'A'
  // (0x0041) becomes 41 00.
  std::string out = "\xFF\xFE";
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

// One lookup: the file's bytes, where to look, and the raw bytes Find should give, or nullopt when
// nothing should be found.
struct FindCase {
  const char* what;
  std::string file;
  RegistryRoot root;
  std::string subKey;     // CP932
  std::string valueName;  // CP932
  std::optional<std::string> data;
};

// Found data comes back as raw bytes. Strings are converted to CP932 and end in a NUL, so "value"
// gives 6 bytes. dword:0001e240 gives its four bytes little-endian, 40 e2 01 00. The hex(2) string
// stored as UTF-16 comes back as the 4 single bytes "%A%\0".
TEST(RegistryFile, ValuesByFormAndEncoding) {
  const std::string key = "[HKEY_CURRENT_USER\\Software\\Game]\r\n";
  // Every file here parses; the cases differ only in what Find returns. Later lines override
  // earlier ones, "=-" deletes a value, a [-key] line deletes that key together with its sub keys,
  // and comment lines or malformed lines are skipped without failing the parse.
  const FindCase cases[] = {
      {"string", std::string(V5) + key + "\"Name\"=\"value\"\r\n", RegistryRoot::CURRENT_USER, "Software\\Game", "Name",
       std::string("value\0", 6)},
      {"escapes", std::string(V5) + key + "\"Path\"=\"C:\\\\a\\\\\\\"q\\\"\"\r\n", RegistryRoot::CURRENT_USER,
       "Software\\Game", "Path", std::string("C:\\a\\\"q\"\0", 9)},
      {"escaped quote in the name", std::string(V5) + key + "\"a\\\"b\"=\"x\"\r\n", RegistryRoot::CURRENT_USER,
       "Software\\Game", "a\"b", std::string("x\0", 2)},
      {"names without regard to case", std::string(V5) + key + "\"Name\"=\"v\"\r\n", RegistryRoot::CURRENT_USER,
       "SOFTWARE\\game", "NAME", std::string("v\0", 2)},
      {"default value", std::string(V5) + key + "@=\"d\"\r\n", RegistryRoot::CURRENT_USER, "Software\\Game", "",
       std::string("d\0", 2)},
      {"dword", std::string(V5) + key + "\"N\"=dword:0001e240\r\n", RegistryRoot::CURRENT_USER, "Software\\Game", "N",
       std::string("\x40\xe2\x01\x00", 4)},
      {"binary over continued lines", std::string(V5) + key + "\"B\"=hex:01,02,\\\r\n  03,ff\r\n",
       RegistryRoot::CURRENT_USER, "Software\\Game", "B", std::string("\x01\x02\x03\xff", 4)},
      {"expandable string in UTF-16", std::string(V5) + key + "\"E\"=hex(2):25,00,41,00,25,00,00,00\r\n",
       RegistryRoot::CURRENT_USER, "Software\\Game", "E", std::string("%A%\0", 4)},
      {"UTF-16LE file with Japanese",
       Utf16File(u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\作品]\r\n"
                 u"\"場所\"=\"フォルダ\"\r\n"),
       RegistryRoot::LOCAL_MACHINE, "SOFTWARE\\\x8d\xec\x95\x69", "\x8f\xea\x8f\x8a",
       std::string("\x83\x74\x83\x48\x83\x8b\x83\x5f\0", 9)},
      {"REGEDIT4 in the ANSI code page", "REGEDIT4\r\n\r\n[HKEY_USERS\\\x8d\xec]\r\n\"k\"=\"\x82\xa0\"\r\n",
       RegistryRoot::USERS, "\x8d\xec", "k", std::string("\x82\xa0\0", 3)},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + std::string(V5) + key + "\"k\"=\"\xE3\x81\x82\"\r\n",
       RegistryRoot::CURRENT_USER, "Software\\Game", "k", std::string("\x82\xa0\0", 3)},
      {"short root name", std::string(V5) + "[HKCU\\Software\\Game]\n\"k\"=\"s\"\n", RegistryRoot::CURRENT_USER,
       "Software\\Game", "k", std::string("s\0", 2)},
      {"later line wins", std::string(V5) + key + "\"k\"=\"1\"\r\n" + key + "\"k\"=\"2\"\r\n",
       RegistryRoot::CURRENT_USER, "Software\\Game", "k", std::string("2\0", 2)},
      {"missing value", std::string(V5) + key + "\"k\"=\"1\"\r\n", RegistryRoot::CURRENT_USER, "Software\\Game", "j",
       std::nullopt},
      {"missing key", std::string(V5) + key + "\"k\"=\"1\"\r\n", RegistryRoot::CURRENT_USER, "Software\\Other", "k",
       std::nullopt},
      {"other root", std::string(V5) + key + "\"k\"=\"1\"\r\n", RegistryRoot::LOCAL_MACHINE, "Software\\Game", "k",
       std::nullopt},
      {"deleted value", std::string(V5) + key + "\"k\"=\"1\"\r\n\"k\"=-\r\n", RegistryRoot::CURRENT_USER,
       "Software\\Game", "k", std::nullopt},
      {"deleted key with its sub keys",
       std::string(V5) +
           "[HKEY_CURRENT_USER\\Software\\Game\\Sub]\r\n\"k\"=\"1\"\r\n[-HKEY_CURRENT_USER\\Software\\Game]\r\n",
       RegistryRoot::CURRENT_USER, "Software\\Game\\Sub", "k", std::nullopt},
      {"comment and broken lines skipped",
       std::string(V5) + key + "; \"k\"=\"0\"\r\n\"k\"=\"open\r\n\"j\"=dword:xyz\r\n\"i\"=\"fine\"\r\n",
       RegistryRoot::CURRENT_USER, "Software\\Game", "i", std::string("fine\0", 5)},
  };
  for (const FindCase& c : cases) {
    RegistryFile registry;
    std::string error;
    // Parse writes its reason into error, which is printed beside the case name when a file is
    // refused.
    ASSERT_TRUE(RegistryFile::Parse(c.file, &registry, &error)) << c.what << ": " << error;
    EXPECT_EQ(registry.Find(c.root, c.subKey, c.valueName), c.data) << c.what;
  }
}

// Parse returns false for each of these: an empty file, blank lines only, a key with no header
// line, and a header with an unlisted version.
TEST(RegistryFile, OtherFilesAreRefused) {
  for (const std::string& bytes :
       {std::string(), std::string("\r\n\r\n"), std::string("[HKEY_USERS\\x]\n\"a\"=\"b\"\n"),
        std::string("Windows Registry Editor Version 4.00\n")}) {
    RegistryFile registry;
    EXPECT_FALSE(RegistryFile::Parse(bytes, &registry)) << bytes;
  }
}

// Each test scripts its own per-process .reg path; TearDown deletes it, and removing a file that
// was never written does not throw.
class RegistryQueryTest : public testing::Test {
 protected:
  void SetUp() override { ResetHeadless(); }
  void TearDown() override {
    ResetHeadless();
    std::filesystem::remove(path_);
  }
  std::string path_ =
      std::filesystem::temp_directory_path() / ("vantir-registry-" + std::to_string(::getpid()) + ".reg");
};

TEST_F(RegistryQueryTest, FileNoFileAndCapacity) {
  // No file at all: nothing is found.
  ScriptRegistryFile(path_);
  // With no file at that path, the query gives nullopt rather than failing.
  EXPECT_EQ(QueryRegistryValue(RegistryRoot::CURRENT_USER, "Software", "k", 1024), std::nullopt);
  {
    std::ofstream f(path_, std::ios::binary);
    // "k" holds 1023 characters, which is 1024 bytes with its terminator and exactly fills the
    // 1024 capacity; "long" holds 1024 characters, which needs 1025.
    f << V5 << "[HKEY_CURRENT_USER\\Software]\r\n\"k\"=\"" << std::string(1023, 'a') << "\"\r\n\"long\"=\""
      << std::string(1024, 'b') << "\"\r\n";
  }
  const auto found = QueryRegistryValue(RegistryRoot::CURRENT_USER, "Software", "k", 1024);
  ASSERT_TRUE(found.has_value());
  // The returned size counts the terminator, so 1023 characters give 1024.
  EXPECT_EQ(found->size(), 1024u);
  // Data with its terminator longer than the buffer is not read.
  EXPECT_EQ(QueryRegistryValue(RegistryRoot::CURRENT_USER, "Software", "long", 1024), std::nullopt);
  // The headless back end never falls back to the user's own file.
  ScriptRegistryFile("");
  // With no scripted file, the path is whatever VANTIR_REGISTRY_FILE holds, or "" when it is
  // unset.
  EXPECT_EQ(RegistryFilePath(), std::getenv("VANTIR_REGISTRY_FILE") ? std::getenv("VANTIR_REGISTRY_FILE") : "");
}

}  // namespace
}  // namespace plat
