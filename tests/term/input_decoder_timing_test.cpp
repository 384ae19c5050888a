// The input decoder over time: the Esc timeout, bytes split across reads, long pastes.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/utf8.hpp"
#include "term/input_decoder.hpp"
#include "term/input_events.hpp"

namespace term {
namespace input_decoder_timing_test {

using namespace term::testing;

TEST(InputDecoderTimingTest, LoneEscOnlyAfterTimeout) {
  InputDecoder decoder;
  decoder.feed("\x1b", t0);
  EXPECT_EQ(decoder.next(t0), std::nullopt);
  ASSERT_EQ(decoder.deadline(), t0 + kEscTimeout);
  // The limit is inclusive: one millisecond short of the deadline gives nothing, and the deadline
  // itself gives Esc.
  EXPECT_EQ(decoder.next(t0 + kEscTimeout - 1ms), std::nullopt);
  EXPECT_EQ(decoder.next(t0 + kEscTimeout), Event{key(KeyCode::Esc)});
  // Once the Esc is out nothing is pending, so no deadline may remain for a caller to wait on.
  EXPECT_EQ(decoder.deadline(), std::nullopt);
  EXPECT_EQ(decoder.next(t0 + 1s), std::nullopt);
}

TEST(InputDecoderTimingTest, EscFollowedQuicklyIsASequence) {
  struct Case {
    const char* name;
    std::string rest;
    Event expected;
  };
  const Case cases[] = {
      {"arrow", "[A", key(KeyCode::Up)},
      {"SS3 F1", "OP", fkey(1)},
      {"alt-q", "q", ch('q', kAlt)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputDecoder decoder;
    decoder.feed("\x1b", t0);
    EXPECT_EQ(decoder.next(t0 + 10ms), std::nullopt);
    // The rest comes 20 ms after the ESC, which has to be inside kEscTimeout; a shorter timeout
    // would give a lone Esc here and split the sequence.
    decoder.feed(c.rest, t0 + 20ms);
    EXPECT_EQ(decoder.next(t0 + 20ms), c.expected);
    EXPECT_EQ(decoder.next(t0 + 1s), std::nullopt);
  }
}

// The caller may feed late bytes before asking for the timed-out Esc; they must not join it.
TEST(InputDecoderTimingTest, BytesAfterTheTimeoutDoNotJoinTheEsc) {
  InputDecoder decoder;
  decoder.feed("\x1b", t0);
  // The 100 ms has to be at least kEscTimeout, just as the 20 ms in the test above has to stay
  // below it. A new value for the timeout must keep between the two.
  decoder.feed("[A", t0 + 100ms);
  EXPECT_EQ(decoder.next(t0 + 100ms), Event{key(KeyCode::Esc)});
  // In time, the same three bytes would have been the single key Up.
  EXPECT_EQ(decoder.next(t0 + 100ms), Event{ch('[')});
  EXPECT_EQ(decoder.next(t0 + 100ms), Event{ch('A')});
}

TEST(InputDecoderTimingTest, TimedOutPrefixes) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<Event> expected;
  };
  // The first two prefixes also read as a whole Alt key, so the timeout turns them into one. The
  // other two have no shorter reading and give no event at all.
  const Case cases[] = {
      {"ESC [ is alt-[", "\x1b[", {ch('[', kAlt)}},
      {"ESC O is alt-O", "\x1bO", {ch('O', kAlt)}},
      {"partial CSI is dropped", "\x1b[1;5", {}},
      {"partial UTF-8 is dropped", "\xf0\x9f\x98", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputDecoder decoder;
    decoder.feed(c.bytes, t0);
    EXPECT_EQ(decoder.next(t0), std::nullopt);
    EXPECT_EQ(decoder.deadline(), t0 + kEscTimeout);
    std::vector<Event> events;
    while (auto e = decoder.next(t0 + kEscTimeout)) events.push_back(*e);
    EXPECT_EQ(events, c.expected);
    // Dropped bytes must leave the buffer as well. If "\x1b[1;5" stayed, the "A" fed next would
    // complete it to "\x1b[1;5A", an arrow key instead of a letter.
    EXPECT_EQ(decoder.buffered(), 0u);
    // Later bytes start afresh.
    decoder.feed("A", t0 + 1s);
    EXPECT_EQ(decoder.next(t0 + 1s), Event{ch('A')});
  }
}

// Every event, split at every byte into two reads, decodes as when it came in one read.
TEST(InputDecoderTimingTest, SplitAtEveryByte) {
  const std::string inputs[] = {
      "\xf0\x9f\x98\x80",     "\xe2\x82\xac",   "\x1b\xc3\xa9",       "\x1b[1;5A",
      "\x1b[<35;120;40M",     "\x1b[M \xc5\x8d!", "\x1b[32;10;5M",    "\x1b[24;2~",
      "\x1bO5P",              "\x1b[97:65;2u",  "\x1b[200~a\x1b[201~", "\x1b[[B",
  };
  for (const auto& input : inputs) {
    const std::vector<Event> whole = decode_all(input);
    // With exactly one event per input, a cut falls inside an event and never between two.
    ASSERT_EQ(whole.size(), 1u) << ::testing::PrintToString(input);
    // Starting at 1 and stopping before size() keeps both chunks non-empty: the 4 bytes of
    // "\x1b[[B" are cut at 1, 2 and 3.
    for (std::size_t cut = 1; cut < input.size(); ++cut) {
      SCOPED_TRACE(::testing::PrintToString(input) + " cut at " + std::to_string(cut));
      const std::string_view view(input);
      // decode_chunks asks for events after the first chunk too, at the same instant, so a half
      // event must be held back there instead of coming out early.
      EXPECT_EQ(decode_chunks({view.substr(0, cut), view.substr(cut)}), whole);
    }
  }
}

TEST(InputDecoderTimingTest, PasteSurvivesPausesLongerThanTheEscTimeout) {
  InputDecoder decoder;
  decoder.feed("\x1b[200~hel", t0);
  EXPECT_EQ(decoder.next(t0 + 200ms), std::nullopt);
  // An open paste waits for kPasteTimeout, counted from the feed at t0; asking at 200 ms does not
  // move the deadline.
  EXPECT_EQ(decoder.deadline(), t0 + kPasteTimeout);
  decoder.feed("lo q\x1b[201~", t0 + 200ms);
  EXPECT_EQ(decoder.next(t0 + 200ms), Event{PasteEvent{"hello q"}});
}

TEST(InputDecoderTimingTest, UnclosedPasteEndsAfterPasteTimeout) {
  InputDecoder decoder;
  decoder.feed("\x1b[200~abc", t0);
  EXPECT_EQ(decoder.next(t0 + kPasteTimeout - 1ms), std::nullopt);
  // The timeout delivers the text collected so far and also ends the paste, which is why the "q"
  // fed next is a key.
  EXPECT_EQ(decoder.next(t0 + kPasteTimeout), Event{PasteEvent{"abc"}});
  decoder.feed("q", t0 + 2s);
  EXPECT_EQ(decoder.next(t0 + 2s), Event{ch('q')});
}

// A paste longer than the cap comes out in pieces; none of it ever becomes keys.
TEST(InputDecoderTimingTest, LongPasteComesInPiecesWithoutLeakingKeys) {
  std::string text;
  // The cut at kMaxPasteBytes (3 * 349525 + 1) falls inside an "\xc3\xa9".
  while (text.size() < kMaxPasteBytes + 100) text += "\xc3\xa9q";
  InputDecoder decoder;
  // The reads below split characters too: 4096 is 3 * 1365 + 1, so the first one ends after an
  // "\xc3".
  decoder.feed("\x1b[200~", t0);
  // Arrives in reads of 4 KiB, the last one with the end marker and a key.
  for (std::size_t i = 0; i < text.size(); i += 4096) decoder.feed(text.substr(i, 4096), t0);
  decoder.feed("\x1b[201~x", t0);

  std::string pasted;
  std::vector<Event> others;
  while (auto e = decoder.next(t0)) {
    if (const auto* paste = std::get_if<PasteEvent>(&*e)) {
      // The size may be below the cap: a cut at exactly kMaxPasteBytes would leave a lone "\xc3"
      // at the end, and the piece would not be valid UTF-8.
      EXPECT_LE(paste->text.size(), kMaxPasteBytes);
      EXPECT_TRUE(utf8::is_valid(paste->text));
      pasted += paste->text;
    } else {
      others.push_back(*e);
    }
  }
  EXPECT_EQ(pasted, text);
  EXPECT_EQ(others, std::vector<Event>{ch('x')});
}

TEST(InputDecoderTimingTest, CutPasteStaysPasteAcrossReads) {
  InputDecoder decoder;
  decoder.feed("\x1b[200~" + std::string(kMaxPasteBytes + 10, 'z'), t0);
  auto first = decoder.next(t0);
  ASSERT_TRUE(first.has_value());
  // One-byte characters can be cut anywhere, so this piece fills the cap exactly.
  EXPECT_EQ(std::get<PasteEvent>(*first).text.size(), kMaxPasteBytes);
  EXPECT_EQ(decoder.next(t0), std::nullopt);  // the rest may go on
  decoder.feed("q\x1b[201~", t0 + 100ms);
  // The 10 bytes held back join the later read in one event.
  EXPECT_EQ(decoder.next(t0 + 100ms), Event{PasteEvent{std::string(10, 'z') + "q"}});
}

TEST(InputDecoderTimingTest, CutPasteWhoseRestNeverComesEnds) {
  InputDecoder decoder;
  decoder.feed("\x1b[200~" + std::string(kMaxPasteBytes + 6, 'z'), t0);
  ASSERT_TRUE(decoder.next(t0).has_value());
  EXPECT_EQ(decoder.next(t0), std::nullopt);  // the 6 bytes past the cut wait for more
  EXPECT_EQ(decoder.deadline(), t0 + kPasteTimeout);
  // The held bytes follow the same rule as an unclosed paste: they come out as paste text, not as
  // six keys.
  EXPECT_EQ(decoder.next(t0 + kPasteTimeout), Event{PasteEvent{std::string(6, 'z')}});
  EXPECT_EQ(decoder.deadline(), std::nullopt);
  decoder.feed("q", t0 + 5s);
  EXPECT_EQ(decoder.next(t0 + 5s), Event{ch('q')});
}

}  // namespace
}  // namespace term
