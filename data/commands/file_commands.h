// The file commands of scripts. The file operation makes folders, copies
// and deletes files, opens a file with the desktop's program, preloads
// files into the memory cache and writes a layer's picture as a BMP, PNG or
// JPEG file; the file query asks whether a folder, data file, image or
// sound exists, how large a file is and which program opens it. Paths are
// game paths (platform/files/files.h): relative to the working folder unless
// absolute, found without regard to ASCII case; what a command makes is
// named in lower case.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

inline constexpr uint8_t SLOT_FILE_OPERATION = 21;
inline constexpr uint8_t SLOT_FILE_QUERY = 22;

// Argument ids of the file operation; its steps run in this order: the
// preloads, the layer's picture, the folders, the copy, the deletion and
// one of the two opens.
inline constexpr int FILE_OP_PATH_A = 0;          // string
inline constexpr int FILE_OP_PATH_B = 1;          // string: the copy's target
inline constexpr int FILE_OP_FOLDER = 2;          // string
inline constexpr int FILE_OP_MAKE_FOLDERS = 3;    // every folder of FILE_OP_FOLDER
inline constexpr int FILE_OP_COPY = 4;            // A to B, B replaced
inline constexpr int FILE_OP_DELETE = 5;          // A (".sd" appended unless present), then the folder
inline constexpr int FILE_OP_OPEN = 6;            // A with the desktop's program
inline constexpr int FILE_OP_OPEN_AND_WAIT = 7;   // the same, until that program ends
inline constexpr int FILE_OP_PARAMETERS = 8;      // string: for an executable A
inline constexpr int FILE_OP_QUALITY = 9;         // JPEG 1..100 (90), PNG level 0..9 (5)
inline constexpr int FILE_OP_LAYER = 10;          // string: the layer whose picture is written to A
inline constexpr int FILE_OP_LAYER_NUMBER = 11;   // appended to the layer's name as "." and the number
inline constexpr int FILE_OP_BMP = 12;            // value 1 selects the format; the last one wins,
inline constexpr int FILE_OP_PNG = 13;            // PNG when none does
inline constexpr int FILE_OP_JPEG = 14;           //
inline constexpr int FILE_OP_PRELOAD_IMAGE = 15;  // value 1..4: A as an image into that cache list
inline constexpr int FILE_OP_PRELOAD_SOUND = 16;  // value 1..4: A as a sound

// Argument ids of the file query. The subject is the last of the first
// four given; the first of the questions given is answered into the
// result element.
inline constexpr int FILE_QUERY_FOLDER = 0;  // string
inline constexpr int FILE_QUERY_DATA = 1;    // string
inline constexpr int FILE_QUERY_IMAGE = 2;   // string: probed with image extensions
inline constexpr int FILE_QUERY_SOUND = 3;   // string: probed with sound extensions
inline constexpr int FILE_QUERY_EXISTS = 4;  // 1 or 0
inline constexpr int FILE_QUERY_SIZE = 5;    // bytes of a loose data file, else 0
inline constexpr int FILE_QUERY_PROGRAM = 6;
inline constexpr int FILE_QUERY_RESULT = 7;

// The file operation: 0, or -1 after a failure: a refused argument (a path
// or folder that does not fit LOCATOR_NAME_SIZE bytes with its terminator,
// data/resources.h; a preload list outside 1..4), a layer that does not
// exist (101250), a picture that could not be written. Failures of copies,
// deletions, folders and opens are not reported.
int32_t CmdFileOperation();
// The file query: 0, or -1 when its arguments fail. A subject that does not
// fit LOCATOR_NAME_SIZE bytes names nothing.
int32_t CmdFileQuery();

// Makes, in order, every folder the path names up to each '\' (a trail
// byte 0x5C is no separator); the text after the last '\' is no folder.
// Folders that exist or cannot be made are passed over.
void MakeFolders(const char* path);

// The name is found in the locator's sources (a loose file, the hand-over
// table, the pack index).
bool ExistsOnDiskOrPack(const char* name);

// A folder or file matching the name exists under the working folder. The
// name's last component may hold the wildcards '*' and '?' (the first match
// in name order counts); a trailing '\' is allowed. *isFolder and *size
// describe what was found.
bool FindFirstMatch(const char* name, bool* isFolder, uint64_t* size);

}  // namespace vt
