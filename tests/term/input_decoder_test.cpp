// Byte strings in, events out: keys, modifiers, mouse reports, focus and garbage.

#include "term/input_decoder.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "term/input_events.hpp"

namespace term {
namespace input_decoder_test {

using namespace term::testing;

TEST(InputDecoderTest, CharactersAndControlBytes) {
  // Control bytes map to letters by adding 0x60: 0x03 becomes c. Tab, line feed, carriage return
  // and BS are taken out first as keys of their own, so ctrl-i, ctrl-j, ctrl-m and ctrl-h cannot
  // be told from them. 0x1c to 0x1f map to digits by adding 0x18, giving 4 to 7. The NUL case
  // needs the counted string constructor, because a literal would end at the NUL and give an empty
  // string.
  run_cases({
      {"ascii letter", "a", {ch('a')}},
      {"upper case stays a different character", "Q", {ch('Q')}},
      {"digit and slash", "9/", {ch('9'), ch('/')}},
      {"space", " ", {ch(' ')}},
      {"two-byte utf-8", "\xc3\xa9", {ch(U'\u00e9')}},
      {"three-byte utf-8", "\xe2\x82\xac", {ch(U'\u20ac')}},
      {"four-byte utf-8", "\xf0\x9f\x98\x80", {ch(U'\U0001F600')}},
      {"carriage return is Enter", "\r", {key(KeyCode::Enter)}},
      {"line feed is Enter", "\n", {key(KeyCode::Enter)}},
      {"tab", "\t", {key(KeyCode::Tab)}},
      {"back tab", "\x1b[Z", {key(KeyCode::BackTab, kShift)}},
      {"DEL is Backspace", "\x7f", {key(KeyCode::Backspace)}},
      {"BS is Backspace", "\x08", {key(KeyCode::Backspace)}},
      {"ctrl-c is c with control", "\x03", {ch('c', kControl)}},
      {"ctrl-a", "\x01", {ch('a', kControl)}},
      {"ctrl-z", "\x1a", {ch('z', kControl)}},
      {"ctrl-space", std::string(1, '\0'), {ch(' ', kControl)}},
      {"ctrl-4 to ctrl-7", "\x1c\x1d\x1e\x1f",
       {ch('4', kControl), ch('5', kControl), ch('6', kControl), ch('7', kControl)}},
  });
}

TEST(InputDecoderTest, AltPrefix) {
  // ESC directly before a key's bytes adds kAlt to that key. A second ESC is the exception: the
  // first is released as its own key, so that an arrow sequence behind it stays whole. ESC [ and
  // ESC O also begin longer sequences, so they count as alt keys only when the wait ends or, as
  // with Enter after alt-[, the next byte cannot continue the sequence.
  run_cases({
      {"alt-q", "\x1bq", {ch('q', kAlt)}},
      {"alt with upper case", "\x1bQ", {ch('Q', kAlt)}},
      {"alt with multibyte character", "\x1b\xc3\xa9", {ch(U'\u00e9', kAlt)}},
      {"alt-ctrl-c", "\x1b\x03", {ch('c', kAlt | kControl)}},
      {"alt-backspace", "\x1b\x7f", {key(KeyCode::Backspace, kAlt)}},
      {"alt-enter", "\x1b\r", {key(KeyCode::Enter, kAlt)}},
      {"two Esc presses", "\x1b\x1b", {key(KeyCode::Esc), key(KeyCode::Esc)}},
      {"Esc then arrow", "\x1b\x1b[A", {key(KeyCode::Esc), key(KeyCode::Up)}},
      {"alt-[ alone", "\x1b[", {ch('[', kAlt)}},
      {"alt-O alone", "\x1bO", {ch('O', kAlt)}},
      {"alt-[ then Enter", "\x1b[\r", {ch('[', kAlt), key(KeyCode::Enter)}},
  });
}

TEST(InputDecoderTest, SpecialKeysInEveryForm) {
  // Terminals send the same key in different forms, and all must give equal events. The tilde
  // numbers for function keys have gaps: 15 is F5 but 17 is F6, and 21 is F10 but 23 is F11, so no
  // single offset fits. In the Linux console form the second [ would normally end a CSI sequence;
  // one more byte must be read, or the A would leak out as a letter.
  run_cases({
      {"CSI arrows", "\x1b[A\x1b[B\x1b[C\x1b[D",
       {key(KeyCode::Up), key(KeyCode::Down), key(KeyCode::Right), key(KeyCode::Left)}},
      {"SS3 arrows", "\x1bOA\x1bOB\x1bOC\x1bOD",
       {key(KeyCode::Up), key(KeyCode::Down), key(KeyCode::Right), key(KeyCode::Left)}},
      {"Home and End, CSI letter", "\x1b[H\x1b[F", {key(KeyCode::Home), key(KeyCode::End)}},
      {"Home and End, SS3", "\x1bOH\x1bOF", {key(KeyCode::Home), key(KeyCode::End)}},
      {"Home and End, tilde", "\x1b[1~\x1b[7~\x1b[4~\x1b[8~",
       {key(KeyCode::Home), key(KeyCode::Home), key(KeyCode::End), key(KeyCode::End)}},
      {"Insert, Delete, PgUp, PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {key(KeyCode::Insert), key(KeyCode::Delete), key(KeyCode::PageUp), key(KeyCode::PageDown)}},
      {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {fkey(1), fkey(2), fkey(3), fkey(4)}},
      {"F1-F4 CSI letter", "\x1b[P\x1b[Q\x1b[R\x1b[S", {fkey(1), fkey(2), fkey(3), fkey(4)}},
      {"F1-F5 tilde", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
       {fkey(1), fkey(2), fkey(3), fkey(4), fkey(5)}},
      {"F6-F12 tilde", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
       {fkey(6), fkey(7), fkey(8), fkey(9), fkey(10), fkey(11), fkey(12)}},
      {"F1-F5 Linux console", "\x1b[[A\x1b[[E", {fkey(1), fkey(5)}},
      {"keypad Enter", "\x1bOM", {key(KeyCode::Enter)}},
  });
}

TEST(InputDecoderTest, ModifierParameters) {
  // The modifier number is one plus a sum of bits: shift 1, alt 2, control 4, super 8. So 5 is
  // control, 8 is the first three together, and 65 leaves 64, a lock bit that is ignored. BackTab
  // carries shift even when the number does not, as in "1;5Z". In "97:65;2u" the code after the
  // colon is the shifted character and wins, giving A. The modifyOtherKeys form puts the modifier
  // before the character: 27;5;99 is control with c.
  run_cases({
      {"ctrl-up", "\x1b[1;5A", {key(KeyCode::Up, kControl)}},
      {"shift-down", "\x1b[1;2B", {key(KeyCode::Down, kShift)}},
      {"alt-right", "\x1b[1;3C", {key(KeyCode::Right, kAlt)}},
      {"shift-alt-left", "\x1b[1;4D", {key(KeyCode::Left, kShift | kAlt)}},
      {"ctrl-alt-shift-home", "\x1b[1;8H", {key(KeyCode::Home, kShift | kAlt | kControl)}},
      {"super-end", "\x1b[1;9F", {key(KeyCode::End, kSuper)}},
      {"ctrl-delete", "\x1b[3;5~", {key(KeyCode::Delete, kControl)}},
      {"shift-page-up", "\x1b[5;2~", {key(KeyCode::PageUp, kShift)}},
      {"ctrl-F5", "\x1b[15;5~", {fkey(5, kControl)}},
      {"shift-F12", "\x1b[24;2~", {fkey(12, kShift)}},
      {"ctrl-F1 CSI letter", "\x1b[1;5P", {fkey(1, kControl)}},
      {"ctrl-F1 SS3 with digit", "\x1bO5P", {fkey(1, kControl)}},
      {"ctrl-shift-tab", "\x1b[1;5Z", {key(KeyCode::BackTab, kShift | kControl)}},
      {"lock bits are not modifiers", "\x1b[1;65A", {key(KeyCode::Up)}},
      {"kitty ctrl-c", "\x1b[99;5u", {ch('c', kControl)}},
      {"kitty Enter, Esc, Backspace", "\x1b[13u\x1b[27u\x1b[127u",
       {key(KeyCode::Enter), key(KeyCode::Esc), key(KeyCode::Backspace)}},
      {"kitty shift-tab", "\x1b[9;2u", {key(KeyCode::BackTab, kShift)}},
      {"kitty shifted alternate", "\x1b[97:65;2u", {ch('A', kShift)}},
      {"modifyOtherKeys ctrl-c", "\x1b[27;5;99~", {ch('c', kControl)}},
  });
  // The event type follows the modifier after a colon: 2 is a repeat and 3 a release. The modifier
  // must still be sent as 1, meaning none, to make room for it. The builders have no argument for
  // the kind, so it is set by hand.
  KeyEvent release = code_key(KeyCode::Up);
  release.kind = KeyKind::Release;
  KeyEvent repeat = char_key('a');
  repeat.kind = KeyKind::Repeat;
  run_cases({{"event types", "\x1b[1;1:3A\x1b[97;1:2u", {release, repeat}}});
}

TEST(InputDecoderTest, MouseReports) {
  using K = MouseKind;
  using B = MouseButton;
  // Reports count columns and rows from one, events from zero: 10;5 becomes 9, 4. The button
  // number is a sum: 4 shift, 8 alt, 16 control, 32 motion, 64 wheel, so 81 is 64 + 16 + 1, a
  // control scroll down. X10 adds 32 to all three values: * is 42, so column 10, stored as 9. Its
  // release does not say which button, unlike SGR's final m. The urxvt form adds 32 to the button
  // only, so 96 is wheel up.
  run_cases({
      {"SGR left press", "\x1b[<0;10;5M", {mouse(K::Down, B::Left, 9, 4)}},
      {"SGR left release", "\x1b[<0;10;5m", {mouse(K::Up, B::Left, 9, 4)}},
      {"SGR middle and right", "\x1b[<1;1;1M\x1b[<2;2;3M",
       {mouse(K::Down, B::Middle, 0, 0), mouse(K::Down, B::Right, 1, 2)}},
      {"SGR drag", "\x1b[<32;3;4M", {mouse(K::Drag, B::Left, 2, 3)}},
      {"SGR move", "\x1b[<35;3;4M", {mouse(K::Moved, B::None, 2, 3)}},
      {"SGR wheel", "\x1b[<64;1;1M\x1b[<65;1;1M\x1b[<66;1;1M\x1b[<67;1;1M",
       {mouse(K::ScrollUp, B::None, 0, 0), mouse(K::ScrollDown, B::None, 0, 0),
        mouse(K::ScrollLeft, B::None, 0, 0), mouse(K::ScrollRight, B::None, 0, 0)}},
      {"SGR modifiers", "\x1b[<4;1;1M\x1b[<8;1;1M\x1b[<16;1;1M\x1b[<81;1;1M",
       {mouse(K::Down, B::Left, 0, 0, kShift), mouse(K::Down, B::Left, 0, 0, kAlt),
        mouse(K::Down, B::Left, 0, 0, kControl), mouse(K::ScrollDown, B::None, 0, 0, kControl)}},
      {"SGR large coordinates", "\x1b[<0;300;1000M", {mouse(K::Down, B::Left, 299, 999)}},
      {"SGR coordinate beyond 16 bits dropped", "\x1b[<0;70000;1Mx", {ch('x')}},
      {"SGR extra button dropped", "\x1b[<128;1;1Mx", {ch('x')}},
      {"X10 press", "\x1b[M *%", {mouse(K::Down, B::Left, 9, 4)}},
      {"X10 release", "\x1b[M#!!", {mouse(K::Up, B::None, 0, 0)}},
      {"X10 wheel", "\x1b[M`!!\x1b[Ma!!",
       {mouse(K::ScrollUp, B::None, 0, 0), mouse(K::ScrollDown, B::None, 0, 0)}},
      {"X10 move with ctrl", "\x1b[MS\"#", {mouse(K::Moved, B::None, 1, 2, kControl)}},
      {"X10 raw high byte", "\x1b[M \xe9!", {mouse(K::Down, B::Left, 200, 0)}},
      {"X10 UTF-8 coordinate", "\x1b[M \xc5\x8d!", {mouse(K::Down, B::Left, 300, 0)}},
      {"urxvt press", "\x1b[32;10;5M", {mouse(K::Down, B::Left, 9, 4)}},
      {"urxvt release and wheel", "\x1b[35;1;1M\x1b[96;2;2M",
       {mouse(K::Up, B::None, 0, 0), mouse(K::ScrollUp, B::None, 1, 1)}},
      {"urxvt with two numbers dropped", "\x1b[32;10Mx", {ch('x')}},
  });
}

TEST(InputDecoderTest, FocusAndPaste) {
  // Between the paste markers nothing is interpreted: the newline is not Enter, 0x03 is not ctrl-c
  // and an arrow sequence stays text, so pasted text cannot trigger key commands. An empty paste
  // is still an event.
  run_cases({
      {"focus in and out", "\x1b[I\x1b[O", {FocusEvent{true}, FocusEvent{false}}},
      {"paste", "\x1b[200~hello\nworld\x1b[201~", {PasteEvent{"hello\nworld"}}},
      {"paste keeps escapes and q", "\x1b[200~q\x1b[A\x03\x1b[201~x",
       {PasteEvent{"q\x1b[A\x03"}, ch('x')}},
      {"empty paste", "\x1b[200~\x1b[201~", {PasteEvent{""}}},
      {"paste between keys", "a\x1b[200~b\x1b[201~c", {ch('a'), PasteEvent{"b"}, ch('c')}},
      {"stray paste end dropped", "\x1b[201~x", {ch('x')}},
  });
}

TEST(InputDecoderTest, GarbageIsDroppedWithoutLeakingCharacters) {
  // The trailing character proves where dropping stops. An unknown but well-formed sequence goes
  // up to and including its final byte, whereas a broken UTF-8 sequence loses only its own bytes:
  // in "\xc3(" the parenthesis survives. An ESC inside an unfinished CSI sequence ends it and
  // starts a new one. Literals like "\xff" "a" are split because a would be read as a further hex
  // digit.
  run_cases({
      {"invalid lead byte", "\xff" "a", {ch('a')}},
      {"lone continuation byte", "\x80" "a", {ch('a')}},
      {"overlong encoding", "\xc0\xaf" "a", {ch('a')}},
      {"surrogate", "\xed\xa0\x80" "a", {ch('a')}},
      {"above U+10FFFF", "\xf4\x90\x80\x80" "a", {ch('a')}},
      {"cut-off sequence keeps the next character", "\xc3(", {ch('(')}},
      {"truncated at the end", "\xe2\x82", {}},
      {"unknown CSI final", "\x1b[5Ex", {ch('x')}},
      {"unknown tilde number", "\x1b[99~\x1b[25~x", {ch('x')}},
      {"query reply", "\x1b[?1;2cx", {ch('x')}},
      {"intermediate byte", "\x1b[1 qx", {ch('x')}},
      {"too many parameters", "\x1b[1;2;3;4;5;6;7;8;9Ax", {ch('x')}},
      {"arrow with a count", "\x1b[3Ax", {ch('x')}},
      {"focus with parameters", "\x1b[1Ix", {ch('x')}},
      {"unknown SS3", "\x1bOzx", {ch('x')}},
      {"kitty functional key", "\x1b[57399ux", {ch('x')}},
      {"CSI broken off by a new one", "\x1b[1;\x1b[A", {key(KeyCode::Up)}},
      {"truncated CSI at the end", "x\x1b[1;5", {ch('x')}},
      {"X10 report cut short", "\x1b[M ", {}},
  });
}

TEST(InputDecoderTest, SeveralEventsInOneBuffer) {
  // Everything arrives in one feed, so each call to next must take exactly the bytes of its event
  // and keep the rest; one byte too many or too few would upset all that follows.
  run_cases({{"mixed", "ab\x1b[A\x1b[<0;1;1M\xc3\xa9\x1b[I\x03q",
              {ch('a'), ch('b'), key(KeyCode::Up), mouse(MouseKind::Down, MouseButton::Left, 0, 0),
               ch(U'\u00e9'), FocusEvent{true}, ch('c', kControl), ch('q')}}});
}

TEST(InputDecoderTest, DecodeReportsOutcomeAndLength) {
  struct Outcome {
    const char* name;
    std::string bytes;
    // Plays the part of the timeout without a clock: false is the state once waiting is over.
    bool more;
    DecodeResult expected;
  };
  // Unfinished input ends in different ways when nothing follows. ESC alone or ESC [ becomes a
  // key, a partial CSI or UTF-8 sequence is Invalid over its whole length, and an unclosed paste
  // is delivered, so its text is not lost. Its length of 8 is the 6-byte start marker plus "ab".
  const Outcome cases[] = {
      {"empty", "", true, NeedMore{}},
      {"lone Esc may be a prefix", "\x1b", true, NeedMore{}},
      {"lone Esc when nothing follows", "\x1b", false, Decoded{code_key(KeyCode::Esc), 1}},
      {"CSI start when nothing follows", "\x1b[", false, Decoded{char_key('[', kAlt), 2}},
      {"partial CSI", "\x1b[1;5", true, NeedMore{}},
      {"partial CSI when nothing follows", "\x1b[1;5", false, Invalid{5}},
      {"partial UTF-8", "\xe2\x82", true, NeedMore{}},
      {"partial UTF-8 when nothing follows", "\xe2\x82", false, Invalid{2}},
      {"first of several", "a\x1b[A", true, Decoded{char_key('a'), 1}},
      {"sequence length", "\x1b[1;5Ab", true, Decoded{code_key(KeyCode::Up, kControl), 6}},
      {"unknown sequence whole", "\x1b[5Eb", true, Invalid{4}},
      {"unclosed paste when nothing follows", "\x1b[200~ab", false,
       Decoded{PasteEvent{"ab"}, 8}},
      {"unclosed paste waits", "\x1b[200~ab", true, NeedMore{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode(c.bytes, c.more), c.expected);
  }
}

}  // namespace
}  // namespace term
