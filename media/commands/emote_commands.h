// The two motion commands: control sets the timelines, values, switch,
// flag, parameters and variables of a layer's player (or of every player
// when no layer is named) through the motion bridge (media/emote_bridge.h);
// query answers about a layer's player. Both do nothing while the plug-in
// is not loaded.
#pragma once
#include <cstdint>

namespace vt {

inline constexpr uint8_t SLOT_EMOTE_CONTROL = 12;
inline constexpr uint8_t SLOT_EMOTE_QUERY = 13;

// Argument ids of the control command.
inline constexpr int EMOTE_ARG_NAME = 0;         // text: the layer
inline constexpr int EMOTE_ARG_NUMBER = 1;       // the layer is name + "." + number
inline constexpr int EMOTE_ARG_SWITCH = 2;       // on/off switch, every player without a layer
inline constexpr int EMOTE_ARG_FLAG = 4;         // the script's flag (entry 212)
inline constexpr int EMOTE_ARG_VALUE1 = 5;       // /256: the first player value, every player without a layer
inline constexpr int EMOTE_ARG_VALUE2 = 6;       // /256: the second
inline constexpr int EMOTE_ARG_VALUE3 = 7;       // /256: the third
inline constexpr int EMOTE_ARG_PARAMETERS = 8;   // non-zero: ids 9..13 as the five parameters; 0: reset them
inline constexpr int EMOTE_ARG_PARAMETER1 = 9;   // default 0
inline constexpr int EMOTE_ARG_PARAMETER5 = 13;  // ids 10..13 default 1
inline constexpr int EMOTE_ARG_ACTION = 14;      // 1: the action request (entry 253)
inline constexpr int EMOTE_ARG_TIMELINE = 15;    // text: the timeline of ids 16 and 17
inline constexpr int EMOTE_ARG_PLAY = 16;        // 1 main, 2 blended
inline constexpr int EMOTE_ARG_STOP = 17;        // 1 main, 2 blended
inline constexpr int EMOTE_ARG_MS = 18;          // fade time of ids 16, 17, 20..22
inline constexpr int EMOTE_ARG_WEIGHT = 19;      // /100: the blend weight (default 100)
inline constexpr int EMOTE_ARG_VAR_NAMES = 20;   // a string variable of variable names
inline constexpr int EMOTE_ARG_VAR_VALUES = 21;  // a decimal variable of their values
inline constexpr int EMOTE_ARG_VAR_COUNT = 22;   // how many of them
inline constexpr int EMOTE_ARG_VAR_TEXT = 23;    // text: "name￡value x 1000￡..."
// Argument ids of the query command (the layer by ids 0 and 1 as above).
inline constexpr int EMOTE_QUERY_TIMELINE = 2;   // text
inline constexpr int EMOTE_QUERY_OUTPUT = 3;     // the element the answer goes to
inline constexpr int EMOTE_QUERY_BYTE = 4;       // the plug-in's byte (entry 252)
inline constexpr int EMOTE_QUERY_PLAYING = 5;    // the timeline (or any) plays
inline constexpr int EMOTE_QUERY_EXISTS = 6;     // the timeline exists
inline constexpr int EMOTE_QUERY_VARIABLES = 7;  // the variable text

// Ids 20..22 take at most this many pairs.
inline constexpr int EMOTE_PAIR_MAX = 256;

int32_t CmdEmoteControl();
int32_t CmdEmoteQuery();

}  // namespace vt
