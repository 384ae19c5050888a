// The terminal's answers to our queries in the input: the background colour (OSC 11) and the
// cursor position (CSI row ; column R) become events; other OSC strings are dropped whole.
// None of their bytes may ever be read as keys ("1" changes the view, "q" quits).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "term/input_decoder.hpp"
#include "term/input_events.hpp"

namespace term {
namespace input_decoder_answers_test {

using namespace term::testing;

// Channels are full 16-bit values, whatever number of digits the answer used.
Event bg(std::uint16_t r, std::uint16_t g, std::uint16_t b) { return BackgroundColorEvent{r, g, b}; }
// Row comes first, as in the report, and both numbers stay one-based: "2;3R" is cursor(2, 3).
// Mouse events differ, being shifted to start from zero.
Event cursor(std::uint16_t row, std::uint16_t column) { return CursorPositionEvent{row, column}; }

TEST(InputDecoderAnswersTest, BackgroundColourAnswers) {
  // A channel is scaled so that its largest value becomes 65535. Two digits multiply by 257, so 80
  // is 128 * 257 = 0x8080. Three digits do not divide evenly: 0x800 is 2048 * 65535 / 4095 =
  // 32775.5, rounded to 32776. Each channel is scaled by its own digit count, which is why mixed
  // widths work.
  run_cases({
      {"4 digits, BEL", "\x1b]11;rgb:ffff/8000/0000\x07", {bg(65535, 32768, 0)}},
      {"4 digits, ST", "\x1b]11;rgb:1e1e/1e1e/2e2e\x1b\\", {bg(0x1e1e, 0x1e1e, 0x2e2e)}},
      {"2 digits scale by 257", "\x1b]11;rgb:ff/80/01\x1b\\", {bg(65535, 0x8080, 257)}},
      {"1 digit scales by 4369", "\x1b]11;rgb:f/8/1\x07", {bg(65535, 8 * 4369, 4369)}},
      {"3 digits round to nearest", "\x1b]11;rgb:fff/800/001\x07", {bg(65535, 32776, 16)}},
      {"upper-case digits", "\x1b]11;rgb:FFFF/FFFF/DDDD\x07", {bg(65535, 65535, 0xdddd)}},
      {"channels of mixed widths", "\x1b]11;rgb:ff/8000/f\x07", {bg(65535, 32768, 65535)}},
      {"rgba, alpha unused", "\x1b]11;rgba:0000/ffff/0000/8000\x1b\\", {bg(0, 65535, 0)}},
      {"keys before and after", "a\x1b]11;rgb:0000/0000/0000\x1b\\q",
       {ch('a'), bg(0, 0, 0), ch('q')}},
      {"next to a cursor report", "\x1b]11;rgb:ff/ff/ff\x07\x1b[2;3R", {bg(65535, 65535, 65535), cursor(2, 3)}},
  });
}

TEST(InputDecoderAnswersTest, OtherOscStringsAreDroppedWhole) {
  // The x after a string shows that decoding resumes right behind the terminator; any leaked byte
  // would appear as an extra key before it. It is also no hex digit, so it can directly follow
  // \x07 in a literal. In the straddling case the start and the q's fill kMaxSequenceBytes - 1
  // bytes, so ESC is the last byte within the limit and the backslash the first beyond it.
  run_cases({
      {"window title", "\x1b]0;q quits\x07x", {ch('x')}},
      {"foreground answer", "\x1b]10;rgb:ffff/ffff/ffff\x1b\\x", {ch('x')}},
      {"clipboard", "\x1b]52;c;cTE=\x07x", {ch('x')}},
      {"our query echoed", "\x1b]11;?\x1b\\x", {ch('x')}},
      {"empty string", "\x1b]\x07x", {ch('x')}},
      {"bad hex digit", "\x1b]11;rgb:zz/00/00\x07x", {ch('x')}},
      {"5 digits", "\x1b]11;rgb:00000/0/0\x07x", {ch('x')}},
      {"empty channel", "\x1b]11;rgb:00//00\x07x", {ch('x')}},
      {"two channels", "\x1b]11;rgb:00/00\x07x", {ch('x')}},
      {"four channels of rgb", "\x1b]11;rgb:00/00/00/00\x07x", {ch('x')}},
      {"sign in a channel", "\x1b]11;rgb:+f/00/00\x07x", {ch('x')}},
      {"named colour", "\x1b]11;white\x07x", {ch('x')}},
      {"broken off by a key sequence", "\x1b]11;rgb:ff\x1b[A", {key(KeyCode::Up)}},
      {"unterminated at the end", "x\x1b]11;rgb:ffff/ff", {ch('x')}},
      {"longer than a sequence may be, BEL", "\x1b]0;" + std::string(600, 'q') + "\x07x", {ch('x')}},
      {"longer than a sequence may be, ST", "\x1b]0;" + std::string(kMaxSequenceBytes, '1') + "\x1b\\x", {ch('x')}},
      {"ST straddling the length limit", "\x1b]0;" + std::string(kMaxSequenceBytes - 5, 'q') + "\x1b\\x", {ch('x')}},
  });
}

TEST(InputDecoderAnswersTest, EscAndAltBracketKeepTheirMeaning) {
  // ESC ] both starts an OSC string and is what alt-] sends. With nothing after it, or another ESC
  // right behind it, it is read as the key; once string content has followed, a broken-off string
  // is dropped instead.
  run_cases({
      {"lone Esc", "\x1b", {key(KeyCode::Esc)}},
      {"alt-] alone", "\x1b]", {ch(']', kAlt)}},
      {"alt-] then a key sequence", "\x1b]\x1b[A", {ch(']', kAlt), key(KeyCode::Up)}},
      {"Esc then an answer", "\x1b\x1b]11;rgb:00/00/00\x07", {key(KeyCode::Esc), bg(0, 0, 0)}},
  });
}

TEST(InputDecoderAnswersTest, CursorPositionReports) {
  // A report from row 1 can have the very bytes of a modified F3: "1;5R" is also ctrl-F3, as the
  // second number is one plus the modifier bits. Such input is read as the key, so code that asks
  // for the cursor position must not rely on an answer from row 1.
  run_cases({
      {"row 2", "\x1b[2;3R", {cursor(2, 3)}},
      {"large screen", "\x1b[300;1000R", {cursor(300, 1000)}},
      {"keys around", "j\x1b[2;2Rk", {ch('j'), cursor(2, 2), ch('k')}},
      {"row 1 stays F3 with modifiers", "\x1b[1;5R\x1b[1;2R", {fkey(3, kControl), fkey(3, kShift)}},
      {"plain F3 stays F3", "\x1b[R\x1b[1;1R", {fkey(3), fkey(3)}},
      {"row beyond 16 bits dropped", "\x1b[70000;1Rx", {ch('x')}},
      {"column 0 dropped", "\x1b[2;0Rx", {ch('x')}},
      {"one number dropped", "\x1b[2Rx", {ch('x')}},
      {"three numbers dropped", "\x1b[2;3;4Rx", {ch('x')}},
      {"private marker dropped", "\x1b[?2;3Rx", {ch('x')}},
  });
}

TEST(InputDecoderAnswersTest, DecodeReportsOutcomeAndLength) {
  struct Outcome {
    const char* name;
    std::string bytes;
    // True means later bytes may still complete the input, so a prefix yields NeedMore; false
    // forces a decision on what is there.
    bool more;
    DecodeResult expected;
  };
  const std::string too_long = "\x1b]0;" + std::string(kMaxSequenceBytes, 'a');
  // The number in each result is how many bytes to consume. "\x1b]11;rgb:0/0/0\x07" is 15 bytes,
  // and the z behind it is left alone. The string broken off at the ESC gives 5, not 6, because
  // that ESC begins the next key. The true in Invalid marks a string cut at the limit, whose
  // remainder has yet to be dropped.
  const Outcome cases[] = {
      {"OSC start may be a prefix", "\x1b]", true, NeedMore{}},
      {"OSC start when nothing follows", "\x1b]", false, Decoded{char_key(']', kAlt), 2}},
      {"partial answer waits", "\x1b]11;rgb:ff", true, NeedMore{}},
      {"ESC inside may start ST", "\x1b]11;rgb:0/0/0\x1b", true, NeedMore{}},
      {"partial answer when nothing follows", "\x1b]11;rgb:ff", false, Invalid{11}},
      {"answer length", "\x1b]11;rgb:0/0/0\x07z", true, Decoded{BackgroundColorEvent{}, 15}},
      {"dropped string length", "\x1b]2;t\x1b\\z", true, Invalid{7}},
      {"broken off at the ESC", "\x1b]2;t\x1b[A", true, Invalid{5}},
      {"too long", too_long, true, Invalid{kMaxSequenceBytes, true}},
      {"cursor report length", "\x1b[12;40Rz", true, Decoded{CursorPositionEvent{12, 40}, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode(c.bytes, c.more), c.expected);
  }
}

// Answers come in pieces when the terminal is far away (ssh): split at every byte, and mixed
// with keys, they decode as when they came in one read.
TEST(InputDecoderAnswersTest, SplitAtEveryByte) {
  const std::string inputs[] = {
      "\x1b]11;rgb:ffff/ffff/ffff\x07",
      "\x1b]11;rgb:2e/34/36\x1b\\",
      "\x1b[2;3R",
      "a\x1b]11;rgb:0/0/0\x1b\\" "b\x1b[2;2Rc",
      "1\x1b]4;1;rgb:ff/00/00\x1b\\" "2",
  };
  for (const auto& input : inputs) {
    // Decoding in one read is the reference for the splits; the check after the loop compares one
    // input with literal events, as both ways could be wrong alike.
    const std::vector<Event> whole = decode_all(input);
    for (std::size_t cut = 1; cut < input.size(); ++cut) {
      SCOPED_TRACE(::testing::PrintToString(input) + " cut at " + std::to_string(cut));
      const std::string_view view(input);
      EXPECT_EQ(decode_chunks({view.substr(0, cut), view.substr(cut)}), whole);
      // The three-piece split delivers one byte alone in the middle, and needs at least one byte
      // left for the last piece.
      if (cut + 1 < input.size()) {
        EXPECT_EQ(decode_chunks({view.substr(0, cut), view.substr(cut, 1), view.substr(cut + 1)}), whole);
      }
    }
  }
  EXPECT_EQ(decode_all("a\x1b]11;rgb:0/0/0\x1b\\" "b\x1b[2;2Rc"),
            (std::vector<Event>{ch('a'), bg(0, 0, 0), ch('b'), cursor(2, 2), ch('c')}));
}

// The rest of a string too long to wait for is dropped in reads of any size, up to its end.
TEST(InputDecoderAnswersTest, LongStringIsDroppedAcrossReads) {
  const std::string input = "\x1b]0;" + std::string(1000, 'q') + "\x1b\\x";
  // Once the string has been cut at the limit, the decoder must remember across reads that it is
  // still inside it, or the remaining q's become keys. A step of 1 also puts the two bytes of the
  // terminator in separate reads.
  for (const std::size_t step : {1, 7, 100, 255, 256, 257}) {
    SCOPED_TRACE(step);
    std::vector<std::string_view> chunks;
    // The last chunk may be shorter, as substr stops at the end. The chunks are views, so input
    // has to outlive them.
    for (std::size_t i = 0; i < input.size(); i += step) chunks.push_back(std::string_view(input).substr(i, step));
    EXPECT_EQ(decode_chunks(chunks), std::vector<Event>{ch('x')});
  }
}

TEST(InputDecoderAnswersTest, UnterminatedStringsEndWithThePause) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"short", "\x1b]11;rgb:ff"},
      {"ending in ESC", "\x1b]11;rgb:ff/ff/ff\x1b"},
      {"longer than a sequence may be", "\x1b]0;" + std::string(2 * kMaxSequenceBytes, 'q')},
      {"cut, ending in ESC", "\x1b]0;" + std::string(2 * kMaxSequenceBytes, 'q') + "\x1b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputDecoder decoder;
    decoder.feed(c.bytes, t0);
    EXPECT_EQ(decoder.next(t0), std::nullopt);
    // Asking again at the timeout is what gives up the string. A trailing ESC could be half of a
    // terminator, so it must vanish with the rest and not come out as the Esc key.
    EXPECT_EQ(decoder.next(t0 + kEscTimeout), std::nullopt);
    // Nothing may linger: leftover bytes would join the next input, and a leftover deadline would
    // keep a caller waking up for nothing.
    EXPECT_EQ(decoder.buffered(), 0u);
    EXPECT_EQ(decoder.deadline(), std::nullopt);
    // What is typed after the pause is keys again.
    decoder.feed("q\x1b[A", t0 + 1s);
    EXPECT_EQ(decoder.next(t0 + 1s), Event{ch('q')});
    EXPECT_EQ(decoder.next(t0 + 1s), Event{key(KeyCode::Up)});
  }
}

// Bytes that come after the pause are not the rest of the string even when asked for late.
TEST(InputDecoderAnswersTest, BytesAfterThePauseDoNotJoinTheString) {
  InputDecoder decoder;
  // This is longer than the limit, so the decoder is in the middle of dropping when the pause
  // begins, and no call to next falls between the timeout and the new bytes.
  decoder.feed("\x1b]0;" + std::string(kMaxSequenceBytes, 'q'), t0);
  EXPECT_EQ(decoder.next(t0), std::nullopt);
  decoder.feed("jk", t0 + 1s);
  EXPECT_EQ(decoder.next(t0 + 1s), Event{ch('j')});
  EXPECT_EQ(decoder.next(t0 + 1s), Event{ch('k')});

  // Here next is not called until both feeds are done, so only the times given to feed can show
  // that j came after the pause.
  InputDecoder pending;
  pending.feed("\x1b]11;rgb:ff", t0);
  pending.feed("j", t0 + 1s);
  EXPECT_EQ(pending.next(t0 + 1s), Event{ch('j')});
}

}  // namespace input_decoder_answers_test
}  // namespace term
