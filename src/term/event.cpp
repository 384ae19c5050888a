/*
 * Prints events as short text in braces. Key and mouse names come from tables indexed by the enum
 * value, and both printers share one helper for modifiers. Code that switches the stream to hex
 * sets it back to decimal, so that later numbers print normally.
 */
#include "term/event.hpp"

#include <ostream>

namespace term {

namespace {

// Entries follow the order of KeyCode; a code inserted in the enum but not here shifts the names
// after it.
constexpr const char* kKeyNames[] = {"Char", "Enter", "Tab",  "BackTab", "Backspace", "Esc",
                                     "Left", "Right", "Up",   "Down",    "Home",      "End",
                                     "PageUp", "PageDown", "Insert", "Delete", "F"};
constexpr const char* kMouseKinds[] = {"Down", "Up", "Drag", "Moved",
                                       "ScrollDown", "ScrollUp", "ScrollLeft", "ScrollRight"};
constexpr const char* kButtons[] = {"Left", "Middle", "Right", "None"};

// Bits are tested from the lowest up, so 0x05 prints "+Shift+Control" and 0 prints nothing.
void print_mods(std::ostream& os, std::uint8_t mods) {
  constexpr const char* kNames[] = {"Shift", "Alt", "Control", "Super", "Hyper", "Meta"};
  for (int bit = 0; bit < 6; ++bit) {
    if ((mods & (1 << bit)) != 0) os << '+' << kNames[bit];
  }
  // The top two bits have no name and appear as a number: 0x41 gives "+Shift+0x40".
  if ((mods & 0xC0) != 0) os << "+0x" << std::hex << (mods & 0xC0) << std::dec;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const KeyEvent& e) {
  os << "Key{" << kKeyNames[static_cast<int>(e.code)];
  if (e.code == KeyCode::Char) {
    os << " U+" << std::hex << static_cast<std::uint32_t>(e.ch) << std::dec;
  }
  if (e.code == KeyCode::F) os << static_cast<int>(e.f);
  print_mods(os, e.mods);
  if (e.kind == KeyKind::Repeat) os << " repeat";
  if (e.kind == KeyKind::Release) os << " release";
  if (e.state != 0) os << " state=" << static_cast<int>(e.state);
  return os << '}';
}

std::ostream& operator<<(std::ostream& os, const MouseEvent& e) {
  os << "Mouse{" << kMouseKinds[static_cast<int>(e.kind)] << ' '
     << kButtons[static_cast<int>(e.button)] << " col=" << e.column << " row=" << e.row;
  print_mods(os, e.mods);
  return os << '}';
}

std::ostream& operator<<(std::ostream& os, const FocusEvent& e) {
  return os << (e.gained ? "Focus{gained}" : "Focus{lost}");
}

std::ostream& operator<<(std::ostream& os, const PasteEvent& e) {
  os << "Paste{" << e.text.size() << " bytes: \"";
  for (const char c : e.text.substr(0, 40)) {
    // Unsigned, because a negative char would index before the start of kHex; byte 0xe9 prints as
    // \xe9.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7f) {
      os << c;
    } else {
      constexpr char kHex[] = "0123456789abcdef";
      os << "\\x" << kHex[b >> 4] << kHex[b & 15];
    }
  }
  // Exactly 40 bytes print without dots; the count in front covers the full text.
  return os << (e.text.size() > 40 ? "...\"}" : "\"}");
}

std::ostream& operator<<(std::ostream& os, const ResizeEvent& e) {
  return os << "Resize{" << e.columns << 'x' << e.rows << '}';
}

std::ostream& operator<<(std::ostream& os, const BackgroundColorEvent& e) {
  return os << "Background{" << e.r << '/' << e.g << '/' << e.b << '}';
}

std::ostream& operator<<(std::ostream& os, const CursorPositionEvent& e) {
  return os << "CursorPosition{row=" << e.row << " col=" << e.column << '}';
}

}  // namespace term
