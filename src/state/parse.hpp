#pragma once
// Strict parsing of one feed message text.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "state/records.hpp"

namespace simdjson::dom {
class parser;
}

namespace tickerloom {

// The four message kinds, in the order of the WsMessage variants.
enum class MessageKind { Snapshot, Update, AfterHours, Ping };

// A parsed message whose row records outlive it: the next parse into the same buffer
// overwrites them, so their strings keep their storage and a steady feed parses without
// allocating. Only the first symbol_count / ah_count records belong to the message.
struct MessageBuffer {
  MessageKind kind = MessageKind::Ping;  // what the last successful parse found
  std::vector<SymbolRow> symbol_rows;    // rows of a snapshot or update, then spare records
  std::size_t symbol_count = 0;          // rows of the message in symbol_rows
  std::vector<AhRow> ah_rows;            // rows of an after-hours list, then spare records
  std::size_t ah_count = 0;              // rows of the message in ah_rows
};

// Parses one complete message text; any broken rule rejects the whole text. Uses one
// reusable JSON parser per calling thread.
Result<WsMessage> parse_ws_message(std::string_view text);

// The same rules, parsing into buffer. On failure buffer's counts and kind are unspecified
// and nothing of the text may be used.
Result<void> parse_ws_message_into(std::string_view text, MessageBuffer& buffer);

// One feed connection's parsing storage: its JSON parser and its row records, reused from one
// message to the next. Owned by the connection, so the memory exists once per feed and goes
// away with the connection rather than staying with every worker thread the feed ran on.
class MessageReader {
 public:
  MessageReader();
  ~MessageReader();
  MessageReader(const MessageReader&) = delete;
  MessageReader& operator=(const MessageReader&) = delete;

  // Parses text into buffer() by the rules of parse_ws_message_into.
  Result<void> read(std::string_view text);

  // The last message read, and the spare records the next read reuses.
  MessageBuffer& buffer() { return buffer_; }

  // Gives back what one large message (a snapshot) made the storage grow to, keeping what a
  // steady stream of updates needs; the next large message grows it again. Call it once the
  // last message has been used: the buffer then holds no message.
  void trim();

 private:
  std::unique_ptr<simdjson::dom::parser> parser_;  // grows to the largest message seen
  MessageBuffer buffer_;
};

}  // namespace tickerloom
