// The error codes the engine reports (common/errors.h reports them). A code
// selects the text of a report: built in, else from the project's compiled
// error texts, else a default text. The leading digits group the codes by
// what failed; 9xxxxx are internal errors and damaged compiled data.
#pragma once
#include <cstdint>

namespace vt {

// Not an error: the notice of the libraries the engine carries (the "/info"
// switch, the compiler bridge's licence request).
inline constexpr int32_t ERROR_LICENSE_NOTICE = 100000;
inline constexpr int32_t ERROR_OUT_OF_MEMORY = 100010;
// A file of a type the command does not take (an image named as a sound).
inline constexpr int32_t ERROR_FILE_TYPE = 100030;

// Images.
inline constexpr int32_t ERROR_NOT_AN_IMAGE = 100030;     // the located file is of no image type
inline constexpr int32_t ERROR_BMP_MAGIC = 100070;        // a bitmap without "BM"
inline constexpr int32_t ERROR_BMP_LAYOUT = 100080;       // a bitmap's data or colours outside the file
inline constexpr int32_t ERROR_BMP_FORMAT = 100090;       // a depth or compression not decoded
inline constexpr int32_t ERROR_IMAGE_TOO_LARGE = 100091;  // a side above 8192 pixels (or none)
inline constexpr int32_t ERROR_BMP_TOP_DOWN = 100092;     // a bitmap stored top row first
inline constexpr int32_t ERROR_PNG_DAMAGED = 100200;
inline constexpr int32_t ERROR_JPEG_DAMAGED = 100210;
inline constexpr int32_t ERROR_GIF_DAMAGED = 100215;
inline constexpr int32_t ERROR_PSD_REFUSED = 100220;  // Photoshop files are not decoded

// Object paths.
inline constexpr int32_t ERROR_NO_FOLDER = 100230;      // a folder of the path does not exist
inline constexpr int32_t ERROR_BAD_PATH = 100242;       // a blank in a segment, or too long
inline constexpr int32_t ERROR_NO_SUCH_LAYER = 101250;  // a layer, or a menu bar's folder, that does not exist

// Command arguments (the check classes of the definitions).
inline constexpr int32_t ERROR_ARGUMENT_RANGE = 101000;
inline constexpr int32_t ERROR_ARGUMENT_BELOW = 101010;
inline constexpr int32_t ERROR_ARGUMENT_COLOUR_OR_NONE = 101020;
inline constexpr int32_t ERROR_ARGUMENT_COLOUR = 101030;
inline constexpr int32_t ERROR_ARGUMENT_ABOVE_3 = 101210;
inline constexpr int32_t ERROR_ARGUMENT_NEGATIVE = 101220;
// A number above the count of what it numbers (a font number, a style).
inline constexpr int32_t ERROR_ARGUMENT_ABOVE_COUNT = 101240;

// Layers.
inline constexpr int32_t ERROR_POINT_NEEDS_BOTH_COORDINATES = 101295;  // an image point without x or y
inline constexpr int32_t ERROR_NEW_LAYER_WITHOUT_ORDER = 100240;  // a new plain layer or menu item without an order key
inline constexpr int32_t ERROR_RESIZE_NEEDS_BOTH_SIDES = 100243;  // a plain layer's width without height
inline constexpr int32_t ERROR_RESIZE_WITHOUT_IMAGE = 100244;     // a plain layer resized without a load
inline constexpr int32_t ERROR_NO_LAYER_TO_SET = 101230;          // a missing plain layer without image or share
inline constexpr int32_t ERROR_GROUP_WITH_IMAGE = 101280;         // an image or shared record for a group
inline constexpr int32_t ERROR_MASK_SIZE = 100310;                // a rule mask of another size than its layer
// Menus: a new menu item without a caption.
inline constexpr int32_t ERROR_NEW_MENU_ITEM_WITHOUT_CAPTION = 100260;
// Screen modes: the display refused the full-screen mode.
inline constexpr int32_t ERROR_DISPLAY_MODE_REFUSED = 105210;

// The image operation command: a rectangle given to an operation on the
// whole layer (swaps, rotation, mosaic, scatter), a further layer named as a
// group, and operations without the further layers they need.
inline constexpr int32_t ERROR_SWAP_WITH_RECTANGLE = 101281;
inline constexpr int32_t ERROR_ROTATE_WITH_RECTANGLE = 101282;
inline constexpr int32_t ERROR_MOSAIC_WITH_RECTANGLE = 101283;
inline constexpr int32_t ERROR_SCATTER_WITH_RECTANGLE = 101284;
inline constexpr int32_t ERROR_FURTHER_LAYER_IS_GROUP = 101291;
inline constexpr int32_t ERROR_COPY_WITHOUT_SECOND = 101296;
inline constexpr int32_t ERROR_SWAP_WITHOUT_SECOND = 101297;
inline constexpr int32_t ERROR_OPERATION_WITHOUT_LAYER = 101298;
// A sound file named for a sound folder.
inline constexpr int32_t ERROR_SOUND_FILE_FOR_FOLDER = 101292;

// Variables and assignment.
inline constexpr int32_t ERROR_TOO_MANY_ELEMENTS = 101100;
inline constexpr int32_t ERROR_NO_ELEMENTS = 101110;
inline constexpr int32_t ERROR_ELEMENT_TYPE = 101140;
inline constexpr int32_t ERROR_NOT_ASSIGNABLE = 101150;

// Flow control and the variable commands.
inline constexpr int32_t ERROR_NO_OPEN_FRAME = 101300;
inline constexpr int32_t ERROR_EMPTY_TEXT = 101450;
inline constexpr int32_t ERROR_TOO_DEEP = 101600;

// The window commands: a value the window cannot take (naming the command,
// the argument and the value); a new sub window without a title; the main
// window cannot be hidden.
inline constexpr int32_t ERROR_WINDOW_ARGUMENT = 101310;
inline constexpr int32_t ERROR_WINDOW_NEEDS_TITLE = 101320;
inline constexpr int32_t ERROR_MAIN_WINDOW_HIDDEN = 101330;

// Tasks.
inline constexpr int32_t ERROR_TASK_GROUP_PATH = 101293;  // a task name that names a group
inline constexpr int32_t ERROR_NO_SUCH_TASK = 101400;
inline constexpr int32_t ERROR_MAIN_TASK_END = 101420;        // the main task cannot be ended
inline constexpr int32_t ERROR_UNKNOWN_SCRIPT_FILE = 102130;  // a task text names no script file

// Save data.
inline constexpr int32_t ERROR_SAVE_FILE_NOT_OPENED = 102100;
inline constexpr int32_t ERROR_NO_SAVE_ENTRY = 102110;
inline constexpr int32_t ERROR_SAVED_TYPE_DIFFERS = 102120;
inline constexpr int32_t ERROR_SAVE_FILE_NOT_WRITTEN = 102140;
inline constexpr int32_t ERROR_SAVE_NAME_SEPARATOR = 102150;
inline constexpr int32_t ERROR_SAVE_NAME_TOO_LONG = 102160;
inline constexpr int32_t ERROR_SAVE_BUFFER_FILLED = 102170;
inline constexpr int32_t ERROR_NOT_A_SAVE_FILE = 108030;
inline constexpr int32_t ERROR_SAVE_FILE_VERSION = 108040;
inline constexpr int32_t ERROR_LAYER_ITEM_AS_VARIABLE = 108050;
inline constexpr int32_t ERROR_SAVED_VALUE_TOO_LARGE = 108070;
inline constexpr int32_t ERROR_SAVED_DIMENSION_COUNT = 108080;
inline constexpr int32_t ERROR_SAVED_DIMENSION_SIZE = 108090;
inline constexpr int32_t ERROR_VARIABLE_ITEM_AS_LAYER = 108100;
inline constexpr int32_t ERROR_SAVED_LAYER_DAMAGED = 108110;

// Text display: the message window's text or code buffers are full; an
// appended value is too long; a font could not be made.
inline constexpr int32_t ERROR_MESSAGE_TEXT_FULL = 102000;
inline constexpr int32_t ERROR_MESSAGE_VALUE_TOO_LONG = 102030;
inline constexpr int32_t ERROR_FONT_NOT_CREATED = 102040;

// Movies: no file name for the DirectShow player; the movie did not play.
inline constexpr int32_t ERROR_MOVIE_NO_NAME = 101510;
inline constexpr int32_t ERROR_MOVIE_NOT_PLAYED = 101520;

// Files and packs.
inline constexpr int32_t ERROR_FILE_UNREADABLE = 104010;
inline constexpr int32_t ERROR_FILE_NO_MEMORY = 104030;
inline constexpr int32_t ERROR_FILE_NOT_FOUND = 104060;
inline constexpr int32_t ERROR_PACK_ENTRY_DAMAGED = 104100;
inline constexpr int32_t ERROR_TOO_MANY_FOLDERS = 104110;
inline constexpr int32_t ERROR_FOLDERS_TOO_DEEP = 104111;
inline constexpr int32_t ERROR_PACK_VERSION = 104120;
inline constexpr int32_t ERROR_TOO_MANY_PACKS = 104130;
inline constexpr int32_t ERROR_TOO_MANY_PACK_ENTRIES = 104140;
inline constexpr int32_t ERROR_PACK_ENTRY_DUPLICATE = 104150;
inline constexpr int32_t ERROR_SCRIPT_INDEX_VERSION = 105000;
inline constexpr int32_t ERROR_INFLATE_NO_MEMORY = 106010;

// The expression machine and the commands that name variables or labels.
inline constexpr int32_t ERROR_INDEX_OUT_OF_RANGE = 107010;
inline constexpr int32_t ERROR_INDEX_COUNT = 107020;
inline constexpr int32_t ERROR_NO_SUCH_VARIABLE = 108010;
inline constexpr int32_t ERROR_LOOP_END_WITHOUT_LOOP = 108120;
inline constexpr int32_t ERROR_NO_SUCH_LABEL = 108180;
inline constexpr int32_t ERROR_CONVERSION_OF_LIKE_TYPES = 108200;
inline constexpr int32_t ERROR_NOT_A_NUMBER = 108210;
inline constexpr int32_t ERROR_NEEDS_STRING_VARIABLES = 108220;

// The sound thread: the device refused its cooperative level; the request
// ring was full.
inline constexpr int32_t ERROR_SOUND_COOPERATIVE_LEVEL = 110010;
inline constexpr int32_t ERROR_SOUND_QUEUE_FULL = 110200;

// Text commands.
inline constexpr int32_t ERROR_SUBSTRING_START = 120010;
inline constexpr int32_t ERROR_SUBSTRING_LENGTH = 120020;
inline constexpr int32_t ERROR_REMOVAL_START = 120110;
inline constexpr int32_t ERROR_REMOVAL_LENGTH = 120120;
inline constexpr int32_t ERROR_TEXT_NUMBER_MISMATCH = 160010;

// Internal errors and damaged compiled data.
inline constexpr int32_t ERROR_NO_MAIN_TASK = 900000;
// A damaged task-context text shares the code of the missing main task.
inline constexpr int32_t ERROR_BAD_TASK_TEXT = 900000;
// So do save data that the engine cannot use: a buffer, slot or entry
// number outside its range, nothing to build, or damaged save data (a field
// no save writes, sizes that do not fit the file, the slot or the item).
inline constexpr int32_t ERROR_BAD_SAVE_DATA = 900000;
inline constexpr int32_t ERROR_BAD_MESSAGE_CODE = 900010;  // a display code the typewriter does not know
inline constexpr int32_t ERROR_NO_PATH = 900020;           // a node made without a path
inline constexpr int32_t ERROR_BAD_BYTECODE = 900030;
inline constexpr int32_t ERROR_INFLATE_BUFFER = 900040;
// An instruction whose command has no handler, or whose records the
// definitions cannot describe.
inline constexpr int32_t ERROR_BAD_INSTRUCTION = 900050;
inline constexpr int32_t ERROR_DEFINITION_OUTSIDE_TABLE = 900070;
inline constexpr int32_t ERROR_CAPTION_TOO_LONG = 901000;
inline constexpr int32_t ERROR_SCREEN_SETTING = 901020;  // the project's screen size or frame-thread switch
inline constexpr int32_t ERROR_SCRIPT_NUMBER = 901030;   // a script file number outside the list
inline constexpr int32_t ERROR_PACK_OPEN = 901040;

}  // namespace vt
