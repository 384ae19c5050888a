#pragma once
// A feed message as the server sends it, for tests that build their rows as JSON text.

#include <cstddef>
#include <string>
#include <vector>

namespace tickerloom::test {

// A message of type ("snapshot", "update", "afterhours") holding rows, each a JSON object.
inline std::string feed_message(const std::string& type, const std::vector<std::string>& rows) {
  std::string out = R"({"type":")" + type + R"(","symbols":[)";
  for (std::size_t i = 0; i < rows.size(); ++i) out += (i ? "," : "") + rows[i];
  return out + "]}";
}

}  // namespace tickerloom::test
