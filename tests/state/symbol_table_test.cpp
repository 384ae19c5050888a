#include "state/symbol_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tickerloom {
namespace symbol_table_test {

// Ids are handed out 0, 1, 2, ... and stay their symbols' while the index grows many times
// over; symbols that differ only past their 8th byte, by a NUL byte or by length stay apart.
TEST(SymbolTable, IdsStayTheirSymbolsWhileTheTableGrows) {
  std::vector<std::string> syms = {"", "A", std::string("A\0", 2), "AB", "LONGSYMBOL1", "LONGSYMBOL2", "LONGSYMBO"};
  for (int i = 0; i < 20000; ++i) syms.push_back("S" + std::to_string(i));
  SymbolTable table;
  for (std::size_t i = 0; i < syms.size(); ++i) {
    EXPECT_FALSE(table.find(syms[i])) << syms[i];
    ASSERT_EQ(table.add(syms[i]), i) << syms[i];
  }
  ASSERT_EQ(table.size(), syms.size());
  for (std::size_t i = 0; i < syms.size(); ++i) {
    EXPECT_EQ(table.find(syms[i]), i) << syms[i];
    EXPECT_EQ(table.add(syms[i]), i) << "adding a known symbol again gives its id";
    EXPECT_EQ(table.sym(static_cast<SymbolId>(i)), syms[i]);
  }
  EXPECT_EQ(table.size(), syms.size());
  EXPECT_FALSE(table.find("S20000"));
}

TEST(SymbolTable, ReserveNeverChangesWhatIsHeld) {
  SymbolTable table;
  table.add("A");
  table.reserve(1000);
  table.reserve(10);
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(table.find("A"), 0u);
  EXPECT_EQ(table.add("B"), 1u);
}

}  // namespace symbol_table_test
}  // namespace tickerloom
