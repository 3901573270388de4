// Comma-separated text data: the script command that reads a text file
// through the resource locator and stores its fields in a string array, or
// counts them. Lines end at CR LF, CR or LF; fields end at a ',' outside
// quotes ('"' and '\'' each toggle a quote, and the quote characters stay
// in the field); blanks and tabs before a field's first character are
// dropped; a line without a ',' gives no field unless it is empty, when it
// gives one empty field. Text is CP932: a two-byte character is one
// character, so its trail byte never ends a field.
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

// Receives one field: its bytes (not terminated) and length. Returning
// false ends the scan.
using TextDataSink = bool (*)(void* context, const char* bytes, size_t length);

// Scans length bytes and passes every field to sink (null: none). Returns
// the number of fields found (up to where the sink ended the scan). Never
// reads outside the bytes: a CR at the end has no LF behind it, a lead
// byte at the end is one character.
//
// The command's array mode scans the file's bytes with CR LF appended, so
// that the last line ends; its count mode scans the bytes as read and
// counts one more: for a file that ends with a line end the two agree.
uint64_t ScanTextData(const char* bytes, size_t length, TextDataSink sink, void* context);

// Array mode over a file's bytes: the bytes with CR LF appended are
// scanned and the fields stored in elements 0, 1, 2, ... of the variable
// (those past its end are passed over; a field longer than
// TEXT_DATA_FIELD_SIZE - 1 bytes keeps its first whole characters). 0, or
// -1 after a report: a variable that holds no texts (101140, once), no
// memory for the scan.
int32_t StoreTextDataFields(const char* bytes, size_t length, int32_t variable);
// Count mode: one more than the fields of the bytes as they are.
uint64_t CountTextDataFields(const char* bytes, size_t length);

// The command: array mode (argument 3), then count mode (argument 2), each
// reading the file anew. 0, or -1 after a failure (a file found nowhere
// 104060, a pack that failed to open 901040, the readers' own reports,
// fields for a variable that holds no texts 101140). A count for a string
// variable reports 101140 too.
int32_t CmdReadTextData();

}  // namespace vt
