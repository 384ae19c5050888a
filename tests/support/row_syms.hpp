#pragma once
// The symbols of a list of rows in their order, to compare a view's order in tests.

#include <string>
#include <vector>

namespace tickerloom::test {

template <class Row>
std::vector<std::string> syms(const std::vector<Row>& rows) {
  std::vector<std::string> out;
  for (const Row& r : rows) out.push_back(r.sym);
  return out;
}

}  // namespace tickerloom::test
