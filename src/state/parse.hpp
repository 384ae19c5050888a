#pragma once
// Strict parsing of feed message texts, one after another through one reader.

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "state/records.hpp"

namespace simdjson::dom {
class parser;
}

namespace tickerloom {

// The four message kinds, by the message's "type".
enum class MessageKind { Snapshot, Update, AfterHours, Ping };

// One parsed feed message. Its row records are reused by the next parse, so their strings
// keep their storage and a steady feed parses without allocating: only the first
// symbol_count / ah_count records belong to the message, the rest are spares.
struct WsMessage {
  MessageKind kind = MessageKind::Ping;  // "snapshot", "update", "afterhours" or "ping"
  std::vector<SymbolRow> symbol_rows;    // rows of a snapshot or update, then spare records
  std::size_t symbol_count = 0;          // rows of the message in symbol_rows
  std::vector<AhRow> ah_rows;            // rows of an after-hours list, then spare records
  std::size_t ah_count = 0;              // rows of the message in ah_rows

  // The message's rows of a snapshot or update, and of an after-hours list.
  std::span<const SymbolRow> symbols() const { return {symbol_rows.data(), symbol_count}; }
  std::span<const AhRow> after_hours() const { return {ah_rows.data(), ah_count}; }
};

// One feed connection's parsing storage: its JSON parser and its row records, reused from one
// message to the next. Owned by the connection, so the memory exists once per feed and goes
// away with the connection rather than staying with every worker thread the feed ran on.
class MessageReader {
 public:
  MessageReader();
  ~MessageReader();
  MessageReader(const MessageReader&) = delete;
  MessageReader& operator=(const MessageReader&) = delete;

  // Parses one complete message text into message(); any broken rule rejects the whole text,
  // and then nothing of message() may be used.
  Result<void> read(std::string_view text);

  // The last message read, and the spare records the next read reuses.
  WsMessage& message() { return message_; }

  // Gives back what one large message (a snapshot) made the storage grow to, keeping what a
  // steady stream of updates needs (records for the largest update so far); the next large
  // message grows it again. Call it once the last message has been used: message() then
  // holds no message.
  void trim();

 private:
  std::unique_ptr<simdjson::dom::parser> parser_;  // grows to the largest message seen
  WsMessage message_;
  std::size_t largest_update_ = 0;  // the most rows an update read so far held
};

}  // namespace tickerloom
