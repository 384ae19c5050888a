#include "term/cell.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/buffer_assert.hpp"
#include "term/buffer.hpp"
#include "term/diff.hpp"

namespace cell_test {

using term::Buffer;
using term::CellText;
using term::Rect;

// U+0300 + digit: one of sixteen combining marks, two bytes each.
std::string mark(unsigned digit) { return std::string("\xCC") + static_cast<char>(0x80 + digit); }

// The n-th of many distinct clusters: "e" and six combining marks spelling n in base 16 (13
// bytes, more than a cell used to hold in place).
std::string numbered_cluster(unsigned n) {
  std::string out = "e";
  for (int i = 0; i < 6; ++i, n /= 16) out += mark(n % 16);
  return out;
}

// Cells once kept clusters past 11 bytes in a shared table that cut every one after the
// 65,536th distinct cluster to 11 bytes.
TEST(CellText, SeventyThousandDistinctLongClustersAreKeptWhole) {
  constexpr std::uint16_t kWidth = 350;
  constexpr std::uint16_t kHeight = 200;  // 70,000 cells, one cluster each
  Buffer buf = Buffer::empty(Rect{0, 0, kWidth, kHeight});
  std::vector<std::string> clusters;
  for (std::uint16_t y = 0; y < kHeight; ++y) {
    for (std::uint16_t x = 0; x < kWidth; ++x) {
      clusters.push_back(numbered_cluster(static_cast<unsigned>(clusters.size())));
      ASSERT_EQ(buf.set_string(x, y, clusters.back()), x + 1);
    }
  }

  std::size_t cut = 0;
  std::size_t first_cut = clusters.size();
  std::string expected_bytes;
  for (std::uint16_t y = 0; y < kHeight; ++y) {
    expected_bytes += "\x1b[" + std::to_string(y + 1) + ";1H";
    for (std::uint16_t x = 0; x < kWidth; ++x) {
      const std::size_t i = std::size_t{y} * kWidth + x;
      expected_bytes += clusters[i];
      if (buf.cell(x, y).symbol != clusters[i]) {
        ++cut;
        first_cut = std::min(first_cut, i);
      }
    }
  }
  EXPECT_EQ(cut, 0u) << "first at cluster " << first_cut;
  std::string written;
  term::append_full(buf, written);
  EXPECT_TRUE(written == expected_bytes) << "the full write does not hold every cluster whole";
}

struct LongCase {
  const char* name;
  std::string cluster;
  std::string kept;
  std::uint8_t width;
};

// A cluster past the 32 bytes a cell holds keeps its longest prefix of whole code points and
// still takes the cells of the whole cluster, so the text after it stays in its columns.
TEST(CellText, ClusterOverThirtyTwoBytesKeepsItsWidestWholePrefix) {
  const std::string tone = "\xF0\x9F\x8F\xBB";  // light skin tone
  const std::string zwj = "\xE2\x80\x8D";
  const std::string family = "\xF0\x9F\x91\xA8" + tone + zwj + "\xF0\x9F\x91\xA9" + tone + zwj + "\xF0\x9F\x91\xA7" +
                             tone + zwj + "\xF0\x9F\x91\xA6" + tone;  // 41 bytes
  std::string marks;
  for (int i = 0; i < 20; ++i) marks += "\xCC\x81";
  const std::string harpoon = "\xE2\x83\x90";  // a three-byte combining mark
  const LongCase cases[] = {
      {"emoji family with skin tones", family, family.substr(0, 30), 2},
      {"stack of combining marks", "e" + marks, "e" + marks.substr(0, 30), 1},
      {"exactly 32 bytes stay whole", "e" + marks.substr(0, 28) + harpoon, "e" + marks.substr(0, 28) + harpoon, 1},
      {"a mark that would end past 32 bytes goes", "e" + marks.substr(0, 28) + "\xCC\x81" + harpoon,
       "e" + marks.substr(0, 30), 1},
  };
  for (const LongCase& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer buf = Buffer::empty(Rect{0, 0, 4, 1});
    EXPECT_EQ(buf.set_string(0, 0, c.cluster + "x"), c.width + 1);
    EXPECT_EQ(buf.cell(0, 0).symbol, c.kept);
    EXPECT_EQ(buf.cell(0, 0).width, c.width);
    EXPECT_EQ(buf.cell(c.width, 0).symbol, "x");
    EXPECT_EQ(term::diff(Buffer::empty(buf.area()), buf), "\x1b[1;1H" + c.kept + "x");
  }
}

struct CutCase {
  const char* name;
  std::string text;
  std::size_t kept;
};

// Text handed to a cell directly, not read as clusters, is cut the same way.
TEST(CellText, TextOverThirtyTwoBytesIsCutBeforeTheCodePointThatDoesNotFit) {
  const std::string a(40, 'a');
  const CutCase cases[] = {
      {"ASCII", a.substr(0, 33), 32},
      {"two-byte code point across the end", a.substr(0, 31) + "\xC3\xA9" + "b", 31},
      {"two-byte code point ending at the end", a.substr(0, 30) + "\xC3\xA9" + "b", 32},
      {"four-byte code point across the end", a.substr(0, 29) + "\xF0\x9F\x98\x80", 29},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CellText(c.text).view(), c.text.substr(0, c.kept));
    EXPECT_EQ(CellText(c.text), CellText(c.text.substr(0, c.kept)));
  }
}

// Cells and rows compare as plain memory, so a shorter text must leave none of a longer one's
// bytes behind, and a blank drawn at run time must match the blank made at compile time.
TEST(CellText, ShorterTextOverALongerOneLeavesNoBytesBehind) {
  const std::string family =
      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6";
  Buffer buf = Buffer::empty(Rect{0, 0, 3, 1});
  buf.set_string(0, 0, family + "e\xCC\x81\xCC\x82");
  buf.set_string(0, 0, "ab ");
  EXPECT_BUFFER_EQ(Buffer::with_lines({"ab "}), buf);
  EXPECT_EQ(term::diff(Buffer::with_lines({"ab "}), buf), "");
  buf.set_string(0, 0, "   ");
  EXPECT_BUFFER_EQ(Buffer::empty(Rect{0, 0, 3, 1}), buf);
}

}  // namespace cell_test
