// The text-data command: reads a text file through the resource locator
// and stores its fields (data/text_data.h) in a string array, or counts
// them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

inline constexpr uint8_t SLOT_READ_TEXT_DATA = 8;

// Argument ids.
inline constexpr int TEXT_DATA_NAME = 0;    // the file name (string)
inline constexpr int TEXT_DATA_COUNT = 1;   // store the number of fields in the result element
inline constexpr int TEXT_DATA_ARRAY = 2;   // store the fields in elements 0, 1, 2, ...
inline constexpr int TEXT_DATA_RESULT = 3;  // the result variable

inline constexpr size_t TEXT_DATA_FIELD_SIZE = 4096;  // a stored field, terminator included

// Array mode over a file's bytes: the bytes with CR LF appended are
// scanned and the fields stored in elements 0, 1, 2, ... of the variable
// (those past its end are passed over; a field longer than
// TEXT_DATA_FIELD_SIZE - 1 bytes keeps its first whole characters). 0, or
// -1 after a report: a variable that holds no texts (101140, once), no
// memory for the scan.
int32_t StoreTextDataFields(const char* bytes, size_t length, int32_t variable);

// The command: array mode (argument 3), then count mode (argument 2), each
// reading the file anew. 0, or -1 after a failure (a file found nowhere
// 104060, a pack that failed to open 901040, the readers' own reports,
// fields for a variable that holds no texts 101140). A count for a string
// variable reports 101140 too.
int32_t CmdReadTextData();

}  // namespace vt
