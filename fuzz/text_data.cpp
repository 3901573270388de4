// Runs bytes as a comma-separated text file through both modes of the
// text-data command: the fields into a string array, and the count. The
// bytes are in a buffer of exactly their size, so a read past the file is
// caught. Writes seeds (tables of our text-data writer with each kind of
// line end, quotes, apostrophes, blanks and two-byte characters) into an
// empty corpus folder named on the command line.
#include "data/text_data.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/commands/text_data_commands.h"
#include "fuzz/fuzz_support.h"
#include "script/variables.h"
#include "tools/text_data_writer.h"
#include "tools/variable_setup.h"

namespace {

constexpr int32_t FIELDS = 1000;
constexpr int32_t ELEMENTS = 16;

void WriteSeeds(const std::string& folder) {
  const std::vector<vt::tools::TextDataRow> table = {
      {"name", " age", "note"}, {"Aki", "17", "likes \"tea\", and cake"}, {"\x95\x5C", "\x83\x5C", "it's"}, {},
      {"\t", "", "x"},
  };
  int n = 0;
  for (const char* end : {"\r\n", "\n", "\r"})
    for (bool finalEnd : {true, false}) {
      const std::string text = vt::tools::WriteTextData(table, end, finalEnd);
      fuzz::WriteSeed(folder, "seed" + std::to_string(n++), std::vector<uint8_t>(text.begin(), text.end()));
    }
  const std::string endsInLead = vt::tools::WriteTextData({{"a", "\x95"}}, "\r\n", false);
  fuzz::WriteSeed(folder, "seed" + std::to_string(n), std::vector<uint8_t>(endsInLead.begin(), endsInLead.end()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::WriteSeedsIntoEmptyCorpora(*argc, *argv, WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetBetweenRuns();
  if (!vt::CreateVariableTable(1100) || !vt::tools::MakeStringVariable(FIELDS, {ELEMENTS})) std::abort();
  const char* bytes = reinterpret_cast<const char*>(data);
  if (vt::StoreTextDataFields(bytes, size, FIELDS) != 0) std::abort();
  for (int32_t k = 0; k < ELEMENTS; ++k) {
    const char* field = vt::ReadElementString(FIELDS, k);
    if (field == nullptr || std::strlen(field) >= vt::TEXT_DATA_FIELD_SIZE) std::abort();
  }
  if (vt::CountTextDataFields(bytes, size) < 1) std::abort();
  fuzz::ResetBetweenRuns();
  return 0;
}
