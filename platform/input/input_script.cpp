/*
 * Turns the text of an input script into ScriptedInput events. ParseInputScript cuts the text into
 * lines and skips blank lines and '#' lines. It hands each remaining line to a fresh LineParser.
 * The parser splits the line into words, reads the frame number, and dispatches on the second word
 * to one method per event kind. That method checks the word count and every number's range, then
 * fills the event or names the problem. Back in the loop, drops of one frame are merged and each
 * click gains its release. Finally, everything is stably sorted by frame. The first bad line stops
 * the whole parse.
 */
#include "platform/input/input_script.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>

#include "platform/desktop/dialogs.h"
#include "platform/desktop/messages.h"
#include "platform/files/files.h"
#include "platform/text/cp932.h"

namespace plat {
namespace {

// Frames beyond this are refused: no run lasts that long, and frame + 1
// (a click's release) cannot overflow.
constexpr uint64_t MAX_FRAME = uint64_t{1} << 48;
// Numbers of any field stop here (every range below lies within it).
constexpr uint64_t NUMBER_LIMIT = uint64_t{1} << 62;
// SDL's axis range; the x and y fields of a "joy" line must lie within it.
constexpr int32_t AXIS_MIN = -32768;
constexpr int32_t AXIS_MAX = 32767;
constexpr int32_t CLIENT_LIMIT = 32767;  // a packed client position holds 16 bits
// 273 x 120 = 32760 fits, while 274 notches would give 32880.
constexpr int32_t MAX_NOTCHES = 273;     // 273 x 120 fits the 16-bit delta

// '\n' never reaches here because lines are already cut at it; treating '\r' as space keeps CRLF
// line ends out of the words.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The words of a line, and where each begins (the drop keeps the rest of
// the line whole).
struct Words {
  std::vector<std::string_view> words;
  std::vector<size_t> starts;
};

// Runs of spaces separate words, and a line of only spaces gives no words. For example, "  41
// click left" gives the words "41", "click" and "left", starting at 2, 5 and 11.
Words Split(std::string_view line) {
  Words w;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsSpace(line[i])) ++i;
    if (i >= line.size()) break;
    const size_t start = i;
    while (i < line.size() && !IsSpace(line[i])) ++i;
    w.words.push_back(line.substr(start, i - start));
    w.starts.push_back(start);
  }
  return w;
}

// A decimal integer with an optional sign (hex with "0x" when allowed),
// within [low, high].
std::optional<int64_t> Number(std::string_view word, int64_t low, int64_t high, bool hex = false) {
  // 2^62 has 19 decimal digits, so 20 characters leave room for a sign; longer words, even with
  // leading zeros, are refused here.
  if (word.empty() || word.size() > 20) return std::nullopt;
  bool negative = false;
  size_t i = 0;
  if (word[0] == '-' || word[0] == '+') {
    negative = word[0] == '-';
    i = 1;
  }
  int base = 10;
  // "0x" needs at least one digit after it. "-0x10" reads as -16, while a bare "0x" stays decimal
  // and then fails on the 'x'.
  if (hex && word.size() > i + 2 && word[i] == '0' && (word[i + 1] == 'x' || word[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // A lone sign has no digits and is refused.
  if (i >= word.size()) return std::nullopt;
  uint64_t value = 0;
  for (; i < word.size(); ++i) {
    const char c = word[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    // Checked before the step, which could wrap around at 2^64.
    if (value > (NUMBER_LIMIT - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base)) return std::nullopt;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
  }
  // The loop keeps value at or below 2^62, so both the cast and the negation fit in int64 before
  // the range check.
  const int64_t signedValue = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
  if (signedValue < low || signedValue > high) return std::nullopt;
  return signedValue;
}

// One parser per line. Parse fills event; when it returns false, problem holds the message for the
// error. Fail always returns false, so each check can return it directly.
struct LineParser {
  std::string_view line;
  Words w;
  ScriptedInput event;
  std::string problem;

  bool Fail(std::string what) {
    problem = std::move(what);
    return false;
  }

  // The count includes the frame and the event word, so "41 click left" is 3.
  bool Count(size_t n, const char* form) {
    return w.words.size() == n ? true : Fail(std::string("expected \"") + form + "\"");
  }

  bool Key() {
    if (!Count(4, "FRAME key VK down|up")) return false;
    const auto vk = Number(w.words[2], 0, 255);
    if (!vk) return Fail("the key is not a number 0..255");
    if (w.words[3] != "down" && w.words[3] != "up") return Fail("the key goes \"down\" or \"up\"");
    event.kind = ScriptedInputKind::KEY;
    event.key = static_cast<int32_t>(*vk);
    event.down = w.words[3] == "down";
    return true;
  }

  bool Mouse() {
    if (!Count(4, "FRAME mouse X Y")) return false;
    const auto x = Number(w.words[2], -CLIENT_LIMIT, CLIENT_LIMIT);
    const auto y = Number(w.words[3], -CLIENT_LIMIT, CLIENT_LIMIT);
    if (!x || !y) return Fail("the position is not two numbers -32767..32767");
    event.kind = ScriptedInputKind::MOUSE;
    event.x = static_cast<int32_t>(*x);
    event.y = static_cast<int32_t>(*y);
    return true;
  }

  bool Click() {
    if (!Count(3, "FRAME click left|right|middle")) return false;
    const std::string_view b = w.words[2];
    if (b == "left") {
      event.button = ScriptedButton::LEFT;
    } else if (b == "right") {
      event.button = ScriptedButton::RIGHT;
    } else if (b == "middle") {
      event.button = ScriptedButton::MIDDLE;
    } else {
      return Fail("the button is left, right or middle");
    }
    event.kind = ScriptedInputKind::BUTTON;
    // Only the press is made here; ParseInputScript adds the release one frame later.
    event.down = true;
    return true;
  }

  bool Wheel() {
    if (!Count(3, "FRAME wheel NOTCHES")) return false;
    const auto n = Number(w.words[2], -MAX_NOTCHES, MAX_NOTCHES);
    // A turn of 0 notches is refused even though it lies within the range.
    if (!n || *n == 0) return Fail("the notches are a number -273..273 other than 0");
    event.kind = ScriptedInputKind::WHEEL;
    event.notches = static_cast<int32_t>(*n);
    return true;
  }

  bool Drop() {
    if (w.words.size() < 3) return Fail("expected \"FRAME drop NAME\"");
    // The name runs from the third word's start to the end of the line, so spaces inside it
    // survive. For example, "50 drop Z:\a b.png " gives "Z:\a b.png" once the trailing space is
    // trimmed.
    std::string_view name = line.substr(w.starts[2]);
    while (!name.empty() && IsSpace(name.back())) name.remove_suffix(1);
    event.kind = ScriptedInputKind::DROP;
    event.names.push_back(Utf8ToCp932(name));
    return true;
  }

  bool Joystick() {
    if (w.words.size() < 3)
      return Fail("expected \"FRAME joy SLOT [x X] [y Y] [buttons B]\" or \"FRAME joy SLOT off\"");
    const auto slot = Number(w.words[2], 0, 15);
    if (!slot) return Fail("the pad's slot is not a number 0..15");
    event.kind = ScriptedInputKind::JOYSTICK;
    event.slot = static_cast<int32_t>(*slot);
    // "off" counts only as the single fourth word; a longer line treats it as a field name and
    // fails.
    if (w.words.size() == 4 && w.words[3] == "off") {
      event.connected = false;
      return true;
    }
    // A valid line has 3 + 2k words, one name and one value per field. Fields not given keep their
    // defaults: axes 0, no buttons, connected.
    if (w.words.size() % 2 == 0) return Fail("every field of the pad needs its value");
    bool seen[3] = {};
    for (size_t i = 3; i + 1 < w.words.size(); i += 2) {
      const std::string_view field = w.words[i];
      const int which = field == "x" ? 0 : field == "y" ? 1 : field == "buttons" ? 2 : -1;
      if (which < 0) return Fail("a pad's fields are x, y and buttons");
      if (seen[which]) return Fail("a field of the pad is given twice");
      seen[which] = true;
      if (which == 2) {
        // Buttons, like menu ids, may be written in hex, for example "buttons 0x5".
        const auto b = Number(w.words[i + 1], 0, 0xFFFFFFFFll, true);
        if (!b) return Fail("the buttons are a number 0..4294967295");
        event.buttons = static_cast<uint32_t>(*b);
      } else {
        const auto axis = Number(w.words[i + 1], AXIS_MIN, AXIS_MAX);
        if (!axis) return Fail("an axis is a number -32768..32767");
        (which == 0 ? event.x : event.y) = static_cast<int32_t>(*axis);
      }
    }
    return true;
  }

  bool Close() {
    if (!Count(3, "FRAME close WINDOW")) return false;
    const auto window = Number(w.words[2], 0, 3);
    if (!window) return Fail("the window is a number 0..3");
    event.kind = ScriptedInputKind::CLOSE;
    event.window = static_cast<int32_t>(*window);
    return true;
  }

  bool Answer() {
    if (!Count(3, "FRAME answer yes|no|ok|cancel")) return false;
    const std::string_view a = w.words[2];
    event.kind = ScriptedInputKind::ANSWER;
    if (a == "yes") {
      event.answer = IDYES;
    } else if (a == "no") {
      event.answer = IDNO;
    } else if (a == "ok") {
      event.answer = IDOK;
    } else if (a == "cancel") {
      event.answer = IDCANCEL;
    } else {
      return Fail("the answer is yes, no, ok or cancel");
    }
    return true;
  }

  bool MenuChoice(ScriptedInputKind kind) {
    if (!Count(3, kind == ScriptedInputKind::MENU ? "FRAME menu ID" : "FRAME popup ID")) return false;
    const auto id = Number(w.words[2], 0, UINT32_MAX, true);
    if (!id) return Fail("the id is a number 0..4294967295");
    event.kind = kind;
    event.menuId = static_cast<uint32_t>(*id);
    return true;
  }

  bool Tray() {
    if (!Count(3, "FRAME tray left|right|double")) return false;
    const std::string_view b = w.words[2];
    event.kind = ScriptedInputKind::TRAY;
    if (b == "left") {
      event.trayMessage = WM_LBUTTONDOWN;
    } else if (b == "right") {
      event.trayMessage = WM_RBUTTONUP;
    } else if (b == "double") {
      event.trayMessage = WM_LBUTTONDBLCLK;
    } else {
      return Fail("the tray click is left, right or double");
    }
    return true;
  }

  bool Parse() {
    w = Split(line);
    // Parse only gets lines whose first character is neither space nor '#', so words[0] always
    // exists.
    const auto frame = Number(w.words[0], 0, static_cast<int64_t>(MAX_FRAME));
    if (!frame) return Fail("the line does not start with a frame number");
    event.frame = static_cast<uint64_t>(*frame);
    if (w.words.size() < 2) return Fail("the frame has no event");
    const std::string_view what = w.words[1];
    if (what == "key") return Key();
    if (what == "mouse") return Mouse();
    if (what == "click") return Click();
    if (what == "wheel") return Wheel();
    if (what == "drop") return Drop();
    if (what == "joy") return Joystick();
    if (what == "close") return Close();
    if (what == "answer") return Answer();
    if (what == "menu") return MenuChoice(ScriptedInputKind::MENU);
    if (what == "popup") return MenuChoice(ScriptedInputKind::POPUP);
    if (what == "tray") return Tray();
    // The unknown word is cut to 40 characters in the message.
    return Fail("unknown event \"" + std::string(what.substr(0, 40)) + "\"");
  }
};

}  // namespace

bool ParseInputScript(std::string_view text, std::vector<ScriptedInput>* events, InputScriptError* error) {
  std::vector<ScriptedInput> parsed;
  // Maps a frame to the index in parsed of that frame's first drop. The indices stay valid because
  // nothing is sorted until the loop ends.
  std::map<uint64_t, size_t> dropOfFrame;  // where each frame's drop is
  int lineNumber = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    // A last line without '\n' ends at text.size(), and at then passes the end, which stops the
    // loop.
    at = end + 1;
    ++lineNumber;
    size_t first = 0;
    while (first < line.size() && IsSpace(line[first])) ++first;
    if (first == line.size() || line[first] == '#') continue;

    LineParser p;
    p.line = line;
    p.event.line = lineNumber;
    if (!p.Parse()) {
      if (error) *error = InputScriptError{lineNumber, p.problem};
      return false;
    }
    // The drops of one frame are one drop of several files.
    if (p.event.kind == ScriptedInputKind::DROP) {
      // A later drop of the same frame only appends its name to the first drop, which keeps the
      // first line's number.
      const auto [same, first] = dropOfFrame.emplace(p.event.frame, parsed.size());
      if (!first) {
        parsed[same->second].names.push_back(p.event.names.front());
        continue;
      }
    }
    parsed.push_back(p.event);
    if (p.event.kind == ScriptedInputKind::BUTTON) {
      ScriptedInput release = p.event;
      // Frames are at most 2^48, so frame + 1 cannot overflow.
      release.frame = p.event.frame + 1;
      release.down = false;
      parsed.push_back(release);
    }
  }
  // The stable sort keeps script order within a frame, so a release pushed right after its click
  // stays ahead of any later line for the same frame.
  std::stable_sort(parsed.begin(), parsed.end(),
                   [](const ScriptedInput& a, const ScriptedInput& b) { return a.frame < b.frame; });
  // events is written only on success, and error only on failure.
  if (events) *events = std::move(parsed);
  return true;
}

std::string InputScriptPath() {
  const char* path = std::getenv("VANTIR_INPUT_SCRIPT");
  // An unset variable gives an empty path.
  return path != nullptr ? std::string(path) : std::string();
}

bool ReadInputScriptFile(const std::string& path, std::string* text) { return ReadHostFile(path, text); }

}  // namespace plat
