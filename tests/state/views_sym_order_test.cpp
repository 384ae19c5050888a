// The symbol order of view 8 is a byte-wise text order, whatever the symbols' lengths and
// shared prefixes (the view compares an eight-byte prefix first).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "state/views.hpp"

namespace tickerloom {
namespace views_sym_order_test {

TEST(ViewSymbolOrder, IsByteWiseForSharedPrefixesLengthsAndHighBytes) {
  std::vector<std::string> symbols = {
      "ABCDEFGH", "ABCDEFGHI", "ABCDEFGHA", "ABCDEFG", "ABCDEFGZ", "ABCDEFGHIJKLMNOP",
      "ABCDEFGHIJKLMNOA", "A", "AB", "B", std::string("A\0B", 3), std::string("A\0", 2),
      "\xC3\x89TOILE", "Z", "a", "ABCDEFGH\xC3\x89", "BRK.B", "BRK.A", "BRK"};
  std::vector<SymbolRow> rows;
  for (const std::string& sym : symbols) {
    SymbolRow& row = rows.emplace_back();
    row.sym = sym;
    row.last = 1.0;
  }
  App app(100);
  app.symbols.update_rows(rows);
  app.pane().tab = 7;
  std::vector<std::string> got;
  for (const SymbolRow& row : get_rows(app, app.pane())) got.push_back(row.sym);
  std::sort(symbols.begin(), symbols.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
  });
  EXPECT_EQ(got, symbols);

  // Under a cap the prefix of that order.
  App capped(5);
  capped.symbols.update_rows(rows);
  capped.pane().tab = 7;
  got.clear();
  for (const SymbolRow& row : get_rows(capped, capped.pane())) got.push_back(row.sym);
  EXPECT_EQ(got, std::vector<std::string>(symbols.begin(), symbols.begin() + 5));
}

}  // namespace
}  // namespace tickerloom
