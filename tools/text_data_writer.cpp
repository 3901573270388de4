#include "tools/text_data_writer.h"

namespace vt::tools {

// Joins each row's fields with commas, wrapping a field in double quotes when it holds a comma, CR
// or LF.
std::string WriteTextData(const std::vector<TextDataRow>& rows, std::string_view lineEnd, bool finalLineEnd) {
  std::string out;
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t f = 0; f < rows[r].size(); ++f) {
      if (f > 0) out += ',';
      const std::string& field = rows[r][f];
      if (field.find_first_of(",\r\n") != std::string::npos)
        out += '"' + field + '"';
      else
        out += field;
    }
    // With finalLineEnd false, two rows get one line end between them; no rows give an empty
    // string.
    if (r + 1 < rows.size() || finalLineEnd) out += lineEnd;
  }
  return out;
}

}  // namespace vt::tools
