// Comma-separated text data: the reader of a text file's fields, which the
// text-data command (data/commands/text_data_commands.h) stores in a string
// array or counts. Lines end at CR LF, CR or LF; fields end at a ',' outside
// quotes ('"' and '\'' each toggle a quote, and the quote characters stay
// in the field); blanks and tabs before a field's first character are
// dropped; a line without a ',' gives no field unless it is empty, when it
// gives one empty field. Text is CP932: a two-byte character is one
// character, so its trail byte never ends a field.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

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

// Count mode: one more than the fields of the bytes as they are.
uint64_t CountTextDataFields(const char* bytes, size_t length);

}  // namespace vt
