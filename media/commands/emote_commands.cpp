/*
 * The control and query commands of a layer's motion player. Each one evaluates its command
 * arguments, finds the layer named by ids 0 and 1, and then acts through the motion bridge.
 * Control applies its steps in a fixed order: play, stop, action, switch, flag, the three values,
 * parameters, variable pairs, then variable text. Each step runs only when its argument is given
 * and, for most steps, only when the layer has a player. Query answers the first of its question
 * ids that is given and writes an integer, or the variable text as a string, into the output
 * element.
 */
#include "media/commands/emote_commands.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "layers/find_layer.h"
#include "layers/layer_record.h"
#include "media/emote_bridge.h"
#include "script/command_arguments.h"
#include "script/object_tree.h"
#include "script/variables.h"

namespace vt {

namespace {

// Copies one CP932 text into a command's name buffer; false when it is too
// long.
bool TakeName(const ArgumentEntry* a, char* out) {
  // A missing argument or text counts as empty text, which still passes through the length check.
  const char* text = a != nullptr && a->text != nullptr ? a->text : "";
  if (!EmoteNameFits(text)) return false;
  std::strcpy(out, text);
  return true;
}

int64_t ValueOf(int id, int64_t fallback) {
  const ArgumentEntry* a = GivenArgument(id);
  return a != nullptr ? a->value : fallback;
}

bool Given(int id) { return GivenArgument(id) != nullptr; }

// The layer of ids 0 and 1: 0 with *layer set (null when the command names
// none), 1 when a named layer is missing (the command then ends with 0),
// -1 when the path does not resolve.
int FindEmoteLayer(LayerRecord** layer) {
  *layer = nullptr;
  const ArgumentEntry* name = GivenArgument(EMOTE_ARG_NAME);
  const ArgumentEntry* number = GivenArgument(EMOTE_ARG_NUMBER);
  if (name == nullptr && number == nullptr) return 0;
  // A number without a name gives "." plus the number; for example, name "bg" with number 3 gives
  // "bg.3".
  std::string path = name != nullptr && name->text != nullptr ? name->text : "";
  if (number != nullptr) path += "." + std::to_string(number->value);
  int8_t mode = 0;
  const ObjectNode* node = FindLayer(path.c_str(), nullptr, &mode);
  // A negative mode means the path did not resolve. This differs from a resolved path with no node
  // or payload, which returns 1 and ends the command quietly.
  if (mode < 0) return -1;
  if (node == nullptr || node->payload == nullptr) return 1;
  *layer = static_cast<LayerRecord*>(node->payload);
  return 0;
}

// Ids 20..22: the pairs of a names variable and a values variable.
void SetVariablesFromArrays(LayerRecord* layer) {
  const ArgumentEntry* names = GivenArgument(EMOTE_ARG_VAR_NAMES);
  const ArgumentEntry* values = GivenArgument(EMOTE_ARG_VAR_VALUES);
  if (names == nullptr || values == nullptr) return;
  const VariableRecord* nameVariable = VariableAt(names->variable);
  const VariableRecord* valueVariable = VariableAt(values->variable);
  if (nameVariable == nullptr || valueVariable == nullptr) return;
  int64_t n = ValueOf(EMOTE_ARG_VAR_COUNT, 0);
  // The count is capped by both arrays' element counts and EMOTE_PAIR_MAX. For example, a count of
  // 300 with arrays of 10 and 12 elements gives 10. A zero or negative count sets nothing.
  n = std::min({n, nameVariable->elementCount, valueVariable->elementCount, int64_t{EMOTE_PAIR_MAX}});
  // The fade time is converted to frames once and shared by every pair.
  const float frames = static_cast<float>(ValueOf(EMOTE_ARG_MS, 0)) * EMOTE_FRAMES_PER_MS;
  for (int64_t i = 0; i < n; ++i) {
    const char* name = ReadElementString(names->variable, i);
    // A missing or empty name ends the list; a name that is too long skips only its own pair.
    if (name == nullptr || name[0] == '\0') break;
    if (!EmoteNameFits(name)) continue;
    const float value = static_cast<float>(ReadElementDouble(values->variable, i));
    EmoteEntryTable.setVariable(EmotePlayerOf(layer), name, value, frames, 0.0f);
  }
}

}  // namespace

int32_t CmdEmoteControl() {
  if (!MotionPluginAvailable()) return 0;
  if (EvaluateCommandArguments(SLOT_EMOTE_CONTROL) != 0) return -1;
  LayerRecord* layer = nullptr;
  const int found = FindEmoteLayer(&layer);
  // A missing layer (1) ends the command with 0, and an unresolved path (-1) ends it with -1.
  if (found != 0) return found < 0 ? -1 : 0;
  void* player = EmotePlayerOf(layer);
  char timeline[EMOTE_NAME_SIZE];
  // Without a timeline that is given and fits, both the play and stop steps are skipped.
  const bool haveTimeline = Given(EMOTE_ARG_TIMELINE) && TakeName(GivenArgument(EMOTE_ARG_TIMELINE), timeline);
  const float ms = static_cast<float>(ValueOf(EMOTE_ARG_MS, 0));

  if (player != nullptr && haveTimeline && Given(EMOTE_ARG_PLAY)) {
    const int64_t kind = ValueOf(EMOTE_ARG_PLAY, 0);
    if (kind == 2) {
      // The weight defaults to 100, which is a full weight of 1.0; a weight of 50 gives 0.5.
      PlayEmoteSubTimeline(layer, timeline, ms, static_cast<float>(ValueOf(EMOTE_ARG_WEIGHT, 100)) / 100.0f);
    } else if (kind == 1) {
      PlayEmoteMainTimeline(layer, timeline);
    }
  }
  if (player != nullptr && haveTimeline && Given(EMOTE_ARG_STOP)) {
    const int64_t kind = ValueOf(EMOTE_ARG_STOP, 0);
    if (kind == 2) {
      StopEmoteSubTimeline(layer, timeline, ms);
    } else if (kind == 1) {
      StopEmoteMainTimeline(layer, timeline);
    }
  }
  if (player != nullptr && ValueOf(EMOTE_ARG_ACTION, 0) == 1) EmoteEntryTable.requestAction(player);
  if (Given(EMOTE_ARG_SWITCH)) {
    const uint8_t on = ValueOf(EMOTE_ARG_SWITCH, 0) != 0 ? 1 : 0;
    // A named layer without a player holds no slot: nothing changes.
    if (layer == nullptr || player != nullptr) SetEmoteLayerSwitch(layer, on);
  }
  if (player != nullptr && Given(EMOTE_ARG_FLAG))
    EmoteEntryTable.setFlag(player, ValueOf(EMOTE_ARG_FLAG, 0) != 0 ? 1 : 0);
  static void (*const SETTERS[])(LayerRecord*, float) = {SetEmoteFloatA, SetEmoteFloatB, SetEmoteFloatC};
  for (int k = 0; k < 3; ++k) {
    const int id = EMOTE_ARG_VALUE1 + k;
    // With no layer named, the setters get a null layer. A named layer without a player is
    // skipped. Values are in 1/256, so 384 gives 1.5.
    if (!Given(id) || (layer != nullptr && player == nullptr)) continue;
    SETTERS[k](layer, static_cast<float>(ValueOf(id, 0)) / 256.0f);
  }
  if (player != nullptr && Given(EMOTE_ARG_PARAMETERS)) {
    if (ValueOf(EMOTE_ARG_PARAMETERS, 0) != 0) {
      float p[5];
      // Parameter 1 defaults to 0 and parameters 2 to 5 default to 1.
      for (int k = 0; k < 5; ++k) p[k] = static_cast<float>(ValueOf(EMOTE_ARG_PARAMETER1 + k, k == 0 ? 0 : 1));
      EmoteEntryTable.setParameters(player, p[0], p[1], p[2], p[3], p[4]);
    } else {
      EmoteEntryTable.resetParameters(player);
    }
  }
  if (player != nullptr) SetVariablesFromArrays(layer);
  if (player != nullptr && Given(EMOTE_ARG_VAR_TEXT)) {
    const ArgumentEntry* text = GivenArgument(EMOTE_ARG_VAR_TEXT);
    ApplyEmoteVariables(layer, text->text != nullptr ? text->text : "");
  }
  return 0;
}

int32_t CmdEmoteQuery() {
  if (!MotionPluginAvailable()) return 0;
  if (EvaluateCommandArguments(SLOT_EMOTE_QUERY) != 0) return -1;
  LayerRecord* layer = nullptr;
  const int found = FindEmoteLayer(&layer);
  if (found != 0) return found < 0 ? -1 : 0;
  const ArgumentEntry* out = GivenArgument(EMOTE_QUERY_OUTPUT);
  if (out == nullptr) return 0;
  void* player = EmotePlayerOf(layer);
  int64_t answer = 0;
  if (Given(EMOTE_QUERY_BYTE)) {
    if (player != nullptr) answer = EmoteEntryTable.queryByte(player) == 1 ? 1 : 0;
  } else if (Given(EMOTE_QUERY_PLAYING)) {
    const ArgumentEntry* name = GivenArgument(EMOTE_QUERY_TIMELINE);
    if (player != nullptr) {
      if (name != nullptr) {
        // A timeline name that is too long answers 0 without asking the bridge.
        answer = EmoteNameFits(name->text) ? IsEmoteTimelinePlaying(layer, name->text) : 0;
      } else {
        // Without a timeline name, the entry table is asked directly; only a result of exactly 1
        // answers 1.
        answer = EmoteEntryTable.timelinePlaying(player, "") == 1 ? 1 : 0;
      }
    }
  } else if (Given(EMOTE_QUERY_EXISTS)) {
    const ArgumentEntry* name = GivenArgument(EMOTE_QUERY_TIMELINE);
    if (name != nullptr) answer = EmoteTimelineExists(layer, name->text);
  } else if (Given(EMOTE_QUERY_VARIABLES)) {
    char text[EMOTE_TEXT_SIZE];
    ListEmoteVariables(layer, text);
    // The text goes out as a string, and the function returns before the integer write below.
    WriteElementString(out->variable, out->element, text);
    return 0;
  } else {
    // When no question id is given, the output element is left untouched.
    return 0;
  }
  WriteElementInt(out->variable, out->element, answer);
  return 0;
}

}  // namespace vt
