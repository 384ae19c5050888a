/*
 * Converts recorded messages to and from a text format with one JSON object per line, holding a
 * time and the message text. Loading is all or nothing: the first bad line fails the whole file.
 */
#include "recording.hpp"

#include <charconv>
#include <fstream>

#include <simdjson.h>

#include "message_json.hpp"

namespace tickerloom::sim {

std::string recording_line(const RecordedMessage& message) {
  // A 64-bit integer needs at most 20 characters, so to_chars cannot run out of room.
  char time[32];
  const auto end = std::to_chars(time, time + sizeof time, message.time_us).ptr;
  std::string line = "{\"time_us\":";
  line.append(time, end);
  line += ",\"text\":";
  line += json_quote(message.text);
  line += "}\n";
  return line;
}

Result<RecordedMessage> parse_recording_line(std::string_view line) {
  simdjson::dom::parser parser;
  const simdjson::padded_string padded(line);
  simdjson::dom::object object;
  if (parser.parse(padded).get(object) != simdjson::SUCCESS) return fail("not a JSON object");
  RecordedMessage message;
  if (object["time_us"].get(message.time_us) != simdjson::SUCCESS) {
    return fail("\"time_us\" must be an integer");
  }
  std::string_view text;
  if (object["text"].get(text) != simdjson::SUCCESS) return fail("\"text\" must be a string");
  // The view points into the parser's memory, which ends with this function, so the text is
  // copied.
  message.text = std::string(text);
  return message;
}

Result<std::vector<RecordedMessage>> load_recording(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot read " + path);
  std::vector<RecordedMessage> messages;
  std::string line;
  for (std::size_t number = 1; std::getline(in, line); ++number) {
    // Blank lines are skipped but still counted, so error messages give the file's real line
    // numbers.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    auto message = parse_recording_line(line);
    if (!message) {
      return fail(path + ":" + std::to_string(number) + ": " + message.error().message);
    }
    messages.push_back(std::move(*message));
  }
  // getline stops alike at end of file and on a read error; bad() tells them apart.
  if (in.bad()) return fail("cannot read " + path);
  if (messages.empty()) return fail(path + " holds no messages");
  return messages;
}

}  // namespace tickerloom::sim
