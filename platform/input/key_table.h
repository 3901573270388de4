// Keyboard positions to virtual keys: the table from the keyboard's scan
// codes (the USB usage numbers, which SDL's scancodes are) to the engine's
// virtual-key codes, for a US and a Japanese (JIS) keyboard. The two differ
// only in the punctuation keys, which carry other legends on a JIS board.
// Pure data: the real input back end reads it, tests check it without SDL.
#pragma once
#include <cstdint>

namespace plat {

enum class KeyboardLayout : uint8_t { US, JIS };

// Virtual keys the input layer composes itself.
inline constexpr uint8_t VK_LBUTTON = 0x01;
inline constexpr uint8_t VK_RBUTTON = 0x02;
inline constexpr uint8_t VK_MBUTTON = 0x04;
inline constexpr uint8_t VK_XBUTTON1 = 0x05;
inline constexpr uint8_t VK_XBUTTON2 = 0x06;
inline constexpr uint8_t VK_CAPITAL = 0x14;
inline constexpr uint8_t VK_NUMLOCK = 0x90;
inline constexpr uint8_t VK_SCROLL = 0x91;
inline constexpr uint8_t VK_LSHIFT = 0xA0;
inline constexpr uint8_t VK_RSHIFT = 0xA1;
inline constexpr uint8_t VK_LCONTROL = 0xA2;
inline constexpr uint8_t VK_RCONTROL = 0xA3;
inline constexpr uint8_t VK_LMENU = 0xA4;
inline constexpr uint8_t VK_RMENU = 0xA5;

// Scan codes are below this.
inline constexpr int SCANCODE_COUNT = 256;

// The virtual key of a scan code on the layout; 0 for a code without one.
uint8_t VirtualKeyOfScancode(int scancode, KeyboardLayout layout);

// The side-less key of a side's modifier (VK_LSHIFT -> 0x10, the Shift
// of either side), else 0.
uint8_t SidelessModifier(uint8_t virtualKey);

}  // namespace plat
