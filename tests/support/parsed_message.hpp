#pragma once
// A parsed feed message as plain values, for comparing what readers produce.

#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "state/parse.hpp"

namespace tickerloom::test {

// The kind and the rows of one message, copied out of a reader.
struct ParsedMessage {
  MessageKind kind = MessageKind::Ping;
  std::vector<SymbolRow> symbols;  // a snapshot's or update's rows
  std::vector<AhRow> ah_rows;      // an after-hours list's rows

  bool operator==(const ParsedMessage&) const = default;
};

// What message holds, as values.
inline ParsedMessage values_of(const WsMessage& message) {
  return ParsedMessage{message.kind,
                       std::vector<SymbolRow>(message.symbols().begin(), message.symbols().end()),
                       std::vector<AhRow>(message.after_hours().begin(), message.after_hours().end())};
}

// text read by a reader of its own, which has seen no other text.
inline Result<ParsedMessage> parse_fresh(std::string_view text) {
  MessageReader reader;
  if (auto read = reader.read(text); !read) return tl::unexpected(read.error());
  return values_of(reader.message());
}

}  // namespace tickerloom::test
