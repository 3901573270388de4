#include "platform/input/key_table.h"

#include <array>
#include <cstddef>

namespace plat {
namespace {

// Shift, Ctrl and Alt of either side.
constexpr uint8_t EITHER_SHIFT = 0x10;
constexpr uint8_t EITHER_CONTROL = 0x11;
constexpr uint8_t EITHER_ALT = 0x12;

struct KeyPair {
  uint8_t scancode;
  uint8_t virtualKey;
};

// Keys whose virtual key is the same on both layouts, by position.
constexpr KeyPair COMMON_KEYS[] = {
    // Letters A..Z.
    {0x04, 'A'},
    {0x05, 'B'},
    {0x06, 'C'},
    {0x07, 'D'},
    {0x08, 'E'},
    {0x09, 'F'},
    {0x0A, 'G'},
    {0x0B, 'H'},
    {0x0C, 'I'},
    {0x0D, 'J'},
    {0x0E, 'K'},
    {0x0F, 'L'},
    {0x10, 'M'},
    {0x11, 'N'},
    {0x12, 'O'},
    {0x13, 'P'},
    {0x14, 'Q'},
    {0x15, 'R'},
    {0x16, 'S'},
    {0x17, 'T'},
    {0x18, 'U'},
    {0x19, 'V'},
    {0x1A, 'W'},
    {0x1B, 'X'},
    {0x1C, 'Y'},
    {0x1D, 'Z'},
    // Digits 1..9, 0.
    {0x1E, '1'},
    {0x1F, '2'},
    {0x20, '3'},
    {0x21, '4'},
    {0x22, '5'},
    {0x23, '6'},
    {0x24, '7'},
    {0x25, '8'},
    {0x26, '9'},
    {0x27, '0'},
    // Return, Escape, Backspace, Tab, Space.
    {0x28, 0x0D},
    {0x29, 0x1B},
    {0x2A, 0x08},
    {0x2B, 0x09},
    {0x2C, 0x20},
    // '-', ',', '.', '/' carry the same keys on both boards.
    {0x2D, 0xBD},
    {0x36, 0xBC},
    {0x37, 0xBE},
    {0x38, 0xBF},
    {0x39, VK_CAPITAL},
    // F1..F12.
    {0x3A, 0x70},
    {0x3B, 0x71},
    {0x3C, 0x72},
    {0x3D, 0x73},
    {0x3E, 0x74},
    {0x3F, 0x75},
    {0x40, 0x76},
    {0x41, 0x77},
    {0x42, 0x78},
    {0x43, 0x79},
    {0x44, 0x7A},
    {0x45, 0x7B},
    // Print screen, Scroll Lock, Pause.
    {0x46, 0x2C},
    {0x47, VK_SCROLL},
    {0x48, 0x13},
    // Insert, Home, Page Up, Delete, End, Page Down.
    {0x49, 0x2D},
    {0x4A, 0x24},
    {0x4B, 0x21},
    {0x4C, 0x2E},
    {0x4D, 0x23},
    {0x4E, 0x22},
    // Right, Left, Down, Up.
    {0x4F, 0x27},
    {0x50, 0x25},
    {0x51, 0x28},
    {0x52, 0x26},
    // The numeric pad: Num Lock, '/', '*', '-', '+', Enter, 1..9, 0, '.'.
    {0x53, VK_NUMLOCK},
    {0x54, 0x6F},
    {0x55, 0x6A},
    {0x56, 0x6D},
    {0x57, 0x6B},
    {0x58, 0x0D},
    {0x59, 0x61},
    {0x5A, 0x62},
    {0x5B, 0x63},
    {0x5C, 0x64},
    {0x5D, 0x65},
    {0x5E, 0x66},
    {0x5F, 0x67},
    {0x60, 0x68},
    {0x61, 0x69},
    {0x62, 0x60},
    {0x63, 0x6E},
    // The key beside the left Shift of ISO boards, the menu key.
    {0x64, 0xE2},
    {0x65, 0x5D},
    // F13..F24.
    {0x68, 0x7C},
    {0x69, 0x7D},
    {0x6A, 0x7E},
    {0x6B, 0x7F},
    {0x6C, 0x80},
    {0x6D, 0x81},
    {0x6E, 0x82},
    {0x6F, 0x83},
    {0x70, 0x84},
    {0x71, 0x85},
    {0x72, 0x86},
    {0x73, 0x87},
    // Conversion keys of Japanese boards: Henkan, Muhenkan.
    {0x8A, 0x1C},
    {0x8B, 0x1D},
    // Modifiers by side, and the two system keys.
    {0xE0, VK_LCONTROL},
    {0xE1, VK_LSHIFT},
    {0xE2, VK_LMENU},
    {0xE3, 0x5B},
    {0xE4, VK_RCONTROL},
    {0xE5, VK_RSHIFT},
    {0xE6, VK_RMENU},
    {0xE7, 0x5C},
};

// The punctuation keys of a US board by position.
constexpr KeyPair US_KEYS[] = {
    {0x2E, 0xBB},  // = +
    {0x2F, 0xDB},  // [ {
    {0x30, 0xDD},  // ] }
    {0x31, 0xDC},  // \ |
    {0x32, 0xDC},  // the ISO key left of Return
    {0x33, 0xBA},  // ; :
    {0x34, 0xDE},  // ' "
    {0x35, 0xC0},  // ` ~
    {0x87, 0xE2},  // the JIS key left of the right Shift, if any
    {0x89, 0xDC},  // the JIS yen key, if any
};

// The same positions on a JIS board, where their legends differ.
constexpr KeyPair JIS_KEYS[] = {
    {0x2E, 0xDE},  // ^ ~
    {0x2F, 0xC0},  // @ `
    {0x30, 0xDB},  // [ {
    {0x31, 0xDD},  // ] } (some boards report it here)
    {0x32, 0xDD},  // ] }
    {0x33, 0xBB},  // ; +
    {0x34, 0xBA},  // : *
    {0x35, 0xF3},  // Hankaku/Zenkaku
    {0x87, 0xE2},  // \ _ (ro)
    {0x88, 0xF2},  // Katakana/Hiragana
    {0x89, 0xDC},  // yen |
};

using KeyTable = std::array<uint8_t, SCANCODE_COUNT>;

template <size_t N>
KeyTable MakeTable(const KeyPair (&layoutKeys)[N]) {
  KeyTable t{};
  for (const KeyPair& k : COMMON_KEYS) t[k.scancode] = k.virtualKey;
  for (const KeyPair& k : layoutKeys) t[k.scancode] = k.virtualKey;
  return t;
}

const KeyTable& TableOf(KeyboardLayout layout) {
  static const KeyTable US_TABLE = MakeTable(US_KEYS);
  static const KeyTable JIS_TABLE = MakeTable(JIS_KEYS);
  return layout == KeyboardLayout::JIS ? JIS_TABLE : US_TABLE;
}

}  // namespace

uint8_t VirtualKeyOfScancode(int scancode, KeyboardLayout layout) {
  if (scancode < 0 || scancode >= SCANCODE_COUNT) return 0;
  return TableOf(layout)[static_cast<size_t>(scancode)];
}

uint8_t SidelessModifier(uint8_t virtualKey) {
  switch (virtualKey) {
    case VK_LSHIFT:
    case VK_RSHIFT:
      return EITHER_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
      return EITHER_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
      return EITHER_ALT;
    default:
      return 0;
  }
}

}  // namespace plat
