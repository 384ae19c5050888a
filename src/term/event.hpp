#pragma once
// Terminal input events as the input decoder produces them.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <variant>

namespace term {

// Which key a key event names; for Char the character is in KeyEvent::ch.
enum class KeyCode : std::uint8_t {
  Char,
  Enter,
  Tab,
  BackTab,
  Backspace,
  Esc,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  PageUp,
  PageDown,
  Insert,
  Delete,
  F,  // function key; its number is in KeyEvent::f
};

// Modifier bits of a key or mouse event.
enum Modifier : std::uint8_t {
  kNoModifier = 0,
  kShift = 1 << 0,
  kAlt = 1 << 1,
  kControl = 1 << 2,
  kSuper = 1 << 3,
  kHyper = 1 << 4,
  kMeta = 1 << 5,
};

// Press, repeat or release; we ask for no release reporting, so presses in practice.
enum class KeyKind : std::uint8_t { Press, Repeat, Release };

// One key press. For Char, ch is the Unicode scalar value (Ctrl-C arrives as 'c' with kControl).
struct KeyEvent {
  KeyCode code = KeyCode::Char;
  char32_t ch = 0;           // the character for KeyCode::Char
  std::uint8_t f = 0;        // 1..12 for KeyCode::F
  std::uint8_t mods = kNoModifier;
  KeyKind kind = KeyKind::Press;
  std::uint8_t state = 0;    // keypad / lock state bits; decoded as 0, never examined

  bool operator==(const KeyEvent&) const = default;
};

// A key event for a plain character, for tests and tables.
constexpr KeyEvent char_key(char32_t c, std::uint8_t mods = kNoModifier) {
  return KeyEvent{KeyCode::Char, c, 0, mods, KeyKind::Press, 0};
}
// A key event for a non-character key.
constexpr KeyEvent code_key(KeyCode code, std::uint8_t mods = kNoModifier) {
  return KeyEvent{code, 0, 0, mods, KeyKind::Press, 0};
}

enum class MouseKind : std::uint8_t { Down, Up, Drag, Moved, ScrollDown, ScrollUp, ScrollLeft, ScrollRight };
enum class MouseButton : std::uint8_t { Left, Middle, Right, None };

// A mouse report; column and row are 0-based cells.
struct MouseEvent {
  MouseKind kind = MouseKind::Moved;
  MouseButton button = MouseButton::None;
  std::uint16_t column = 0;
  std::uint16_t row = 0;
  std::uint8_t mods = kNoModifier;

  bool operator==(const MouseEvent&) const = default;
};

// The terminal window gained or lost focus.
struct FocusEvent {
  bool gained = false;
  bool operator==(const FocusEvent&) const = default;
};

// A bracketed paste; the text as the terminal sent it.
struct PasteEvent {
  std::string text;
  bool operator==(const PasteEvent&) const = default;
};

// The terminal changed size (from SIGWINCH, not from the byte stream).
struct ResizeEvent {
  std::uint16_t columns = 0;
  std::uint16_t rows = 0;
  bool operator==(const ResizeEvent&) const = default;
};

// The terminal's answer to the background colour query (OSC 11): each channel scaled to 16 bits,
// 0 to 65535, whatever number of hex digits the terminal sent.
struct BackgroundColorEvent {
  std::uint16_t r = 0;
  std::uint16_t g = 0;
  std::uint16_t b = 0;
  bool operator==(const BackgroundColorEvent&) const = default;
};

// The terminal's answer to a cursor position query (CSI 6n): row and column 1-based, as sent.
// Only rows from 2: a report on row 1 has the bytes of F3 with modifiers and reads as that key.
struct CursorPositionEvent {
  std::uint16_t row = 0;
  std::uint16_t column = 0;
  bool operator==(const CursorPositionEvent&) const = default;
};

using Event = std::variant<KeyEvent, MouseEvent, FocusEvent, PasteEvent, ResizeEvent, BackgroundColorEvent,
                           CursorPositionEvent>;

// Readable forms of the events, for test failure messages.
std::ostream& operator<<(std::ostream& os, const KeyEvent& e);
std::ostream& operator<<(std::ostream& os, const MouseEvent& e);
std::ostream& operator<<(std::ostream& os, const FocusEvent& e);
std::ostream& operator<<(std::ostream& os, const PasteEvent& e);
std::ostream& operator<<(std::ostream& os, const ResizeEvent& e);
std::ostream& operator<<(std::ostream& os, const BackgroundColorEvent& e);
std::ostream& operator<<(std::ostream& os, const CursorPositionEvent& e);

}  // namespace term
