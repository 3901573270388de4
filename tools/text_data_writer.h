// Writing comma-separated text data as the text-data command reads it:
// rows of fields joined by ',', a field holding ',' or a line end put in
// double quotes, lines ended as asked.
//
//   WriteTextData({{"name", "age"}, {"Aki", "17"}})  -> "name,age\r\nAki,17\r\n"
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vt::tools {

using TextDataRow = std::vector<std::string>;

// The rows' bytes (CP932 fields as given), each line ended with lineEnd;
// without finalLineEnd the last line has none.
std::string WriteTextData(const std::vector<TextDataRow>& rows, std::string_view lineEnd = "\r\n",
                          bool finalLineEnd = true);

}  // namespace vt::tools
