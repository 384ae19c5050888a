/*
 * Lets a person or script steer the simulated server through lines on standard input. A detached
 * thread reads the lines and posts them to the io_context; there parse_control_line turns a line
 * into a command value or an error, and run_control_command hands the value to Runner, which
 * broadcasts through the Hub or changes the ServerPolicy. Parsing touches neither of the two, so a
 * rejected line has no effect on them. Every line is answered with "ok" and its text or with
 * "error" and a message, and the end of input stops the io_context.
 */
#include "control.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <thread>

#include <boost/asio/post.hpp>

#include "events.hpp"
#include "message_json.hpp"
#include "quic_wire.hpp"

namespace tickerloom::sim {
namespace {

// A feed update whose one row has an invalid UTF-8 sequence (a lone continuation byte) in its
// name; everything else about it is a valid message.
std::string bad_utf8_update() {
  // The byte stands in a string of its own because a raw literal does not process escapes and
  // would carry the four characters of \x80 instead.
  return std::string(R"({"type":"update","symbols":[{"sym":"UTF8X","name":"bad )") + "\x80" +
         R"( name","last":1,"vol":1,"hod":1,"hodc":0,"dvol":1,"tc":1,"vpm":1}]})";
}

// The largest flood one command may queue; a client's outbox holds a few thousand frames.
constexpr std::size_t kMaxFlood = 1000;
// The most largest frames one burst may queue (a QUIC client lets 32 streams be open at once).
constexpr std::size_t kMaxBurst = 64;
// The largest padded message "frame pad" makes.
constexpr std::size_t kMaxPadded = 128u << 20;

// A decimal count in [low, high], the whole text.
std::optional<std::size_t> parse_count(std::string_view text, std::size_t low, std::size_t high) {
  // from_chars skips no leading blanks and accepts no plus sign. Requiring end to reach the end of
  // the text rejects "12x", an empty text fails with an error code, and so does a number too large
  // for size_t.
  std::size_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// Junk frame number i of a flood: rotating kinds, and a varying part so no two in a row are
// the same. Invalid UTF-8 goes only into binary frames, since in a text frame it ends the
// connection by the WebSocket rules.
Frame junk_frame(std::size_t i) {
  // Frame 8 is kind 2 and frame 9 kind 3. Kind 2 carries no number, yet it differs from its
  // neighbours because the kind changes at each step.
  const std::string n = std::to_string(i);
  switch (i % 6) {
    case 0: return make_frame(FrameKind::text, "garbage " + n + " }{ not json");
    case 1: return make_frame(FrameKind::binary, "\xff\xfe" + n + "\xc3\x28\xa0\xa1");
    case 2: return make_frame(FrameKind::binary, bad_utf8_update());
    case 3: return make_frame(FrameKind::text, R"({"type":"update","symbols":[{"sym":"ZZ)" + n);
    // This JSON stops in the middle of a string, so a parser runs out of input.
    case 4: return make_frame(FrameKind::text, std::string(2000, '[') + n);
    // Two thousand open brackets test how a parser copes with deep nesting.
    default: return make_frame(FrameKind::binary, std::string("\0\x01\x1b[2J", 6) + n);
  }
}

// Only the first blank splits, so the remainder keeps its own blanks: "text a  b" sends "a  b".
// Two blanks after a word make the next word empty. Both parts are views into the line and must
// not outlive it.
std::pair<std::string_view, std::string_view> split_word(std::string_view line) {
  const auto space = line.find(' ');
  if (space == std::string_view::npos) return {line, {}};
  return {line.substr(0, space), line.substr(space + 1)};
}

// A symbol as the fault frames take it: a plain word that needs no JSON escaping.
bool plain_symbol(std::string_view sym) {
  if (sym.empty() || sym.size() > 16) return false;
  for (const char c : sym) {
    // isalnum is undefined for negative values other than EOF, which a plain char can hold for
    // bytes above 127; hence the cast.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
  }
  return true;
}

// Takes what follows the word "frame". The symbol is checked before any frame is built, because
// the frame makers put it into the JSON as it is.
Result<ControlCommand> parse_frame_command(std::string_view rest) {
  const auto [what, args] = split_word(rest);
  const auto [first, second] = split_word(args);
  if (what == "pad") {
    // A valid one-row update padded with blanks to exactly the given size.
    const auto size = plain_symbol(second)
                          ? parse_count(first, tiny_update(second).size(), kMaxPadded)
                          : std::nullopt;
    // Reached for a bad symbol as well as a bad size. The smallest size allowed is that of the
    // update without padding, since blanks can only make it longer.
    if (!size) return fail("usage: frame pad <BYTES> <SYM>");
    return SendCommand{make_frame(FrameKind::text, padded_update(second, *size))};
  }
  if (what == "two") {
    if (!plain_symbol(first) || !plain_symbol(second)) return fail("usage: frame two <SYM1> <SYM2>");
    // Sent as raw because the bytes come from a ready-made stream and not from a single message
    // payload.
    return SendCommand{make_frame(FrameKind::raw, two_frame_stream(first, second))};
  }
  // The other forms take a symbol as their whole argument. A second word is refused here too,
  // since a blank is not allowed in a plain symbol.
  if (!plain_symbol(args)) return fail("usage: frame max|oversize|short <SYM>");
  if (what == "max") {
    return SendCommand{make_frame(FrameKind::text, padded_update(args, kMaxFramePayload))};
  }
  if (what == "oversize") return SendCommand{make_frame(FrameKind::raw, oversize_stream(args))};
  if (what == "short") return SendCommand{make_frame(FrameKind::raw, cut_short_stream(args))};
  return fail("usage: frame max|oversize|short <SYM>, frame two <SYM1> <SYM2> or frame pad <BYTES> <SYM>");
}

// One call operator per command type; std::visit picks the matching one, and a new command type
// without an operator does not compile. The operators can be const because the members are
// references, so changing what they refer to does not change the Runner.
struct Runner {
  Hub& hub;
  ServerPolicy& policy;

  void operator()(const SendCommand& c) const { hub.broadcast(c.frame); }
  void operator()(const SetPriceCommand& c) const {
    // The market is updated first and the row it returns is sent, so clients see the stored result
    // and not just the typed price.
    const SymbolRow row = hub.market().set_price(c.sym, c.price, c.volume);
    char price[32];
    // A very large price would need more than 31 characters; snprintf then cuts the text, which
    // affects this label but not the price itself.
    std::snprintf(price, sizeof price, "%.4f", c.price);
    hub.broadcast(make_frame(FrameKind::text, encode_symbols("update", std::span(&row, 1)),
                             "set " + c.sym + " " + price));
  }
  void operator()(const SnapshotCommand&) const { hub.broadcast(hub.snapshot_frame()); }
  void operator()(const AfterHoursCommand&) const { hub.broadcast(hub.next_after_hours_frame()); }
  // Policy commands send nothing by themselves; they leave a setting behind. A status of 0 is what
  // "refuse off" stores.
  void operator()(const RefuseCommand& c) const { policy.refuse_status = c.status; }
  void operator()(const StallCommand& c) const { policy.stall = c.on; }
  void operator()(const AuthCommand& c) const { policy.auth_reply = c.reply; }
  void operator()(const FloodCommand& c) const {
    // Numbering restarts at 0 for every command, so two floods of the same size send the same
    // frames.
    for (std::size_t i = 0; i < c.count; ++i) hub.broadcast(junk_frame(i));
  }
  void operator()(const BurstCommand& c) const {
    // Counting from 1, "burst 3 AB" sends updates for AB1, AB2 and AB3, each padded to the full
    // frame payload.
    for (std::size_t i = 1; i <= c.count; ++i) {
      hub.broadcast(make_frame(FrameKind::text,
                               padded_update(c.prefix + std::to_string(i), kMaxFramePayload)));
    }
  }
  void operator()(const QuicSendCommand& c) const {
    // An empty optional means "leave as it is", so changing the order does not touch the hold and
    // the other way round.
    if (c.order) policy.quic_order = *c.order;
    if (c.hold) policy.quic_hold = *c.hold;
    hub.wake_all();  // held or reordered streams go out under the new rules
  }
  void operator()(const ClientsCommand&) const {
    emit("clients " + std::to_string(hub.clients()));
  }
};

}  // namespace

// The first word picks the command, and each branch checks the rest in full before it builds a
// value. An empty line has an empty word and ends as an unknown command.
Result<ControlCommand> parse_control_line(std::string_view line) {
  // Input with CRLF line ends leaves a \r after getline, which would otherwise become part of the
  // last argument.
  if (line.ends_with('\r')) line.remove_suffix(1);
  const auto [word, rest] = split_word(line);
  if (word == "text") return SendCommand{make_frame(FrameKind::text, std::string(rest))};
  if (word == "binary") return SendCommand{make_frame(FrameKind::binary, std::string(rest))};
  if (word == "bad-utf8") {
    if (rest == "text") return SendCommand{make_frame(FrameKind::text, bad_utf8_update())};
    if (rest == "binary") return SendCommand{make_frame(FrameKind::binary, bad_utf8_update())};
    return fail("bad-utf8 needs text or binary");
  }
  if (word == "ping") {
    // WebSocket control frames carry at most 125 bytes of payload.
    if (rest.size() > 125) return fail("a ping payload holds at most 125 bytes");
    return SendCommand{make_frame(FrameKind::ping, std::string(rest))};
  }
  if (word == "close") {
    // Two of the 125 bytes of a close frame go to its status code, which leaves 123 for the
    // reason.
    if (rest.size() > 123) return fail("a close reason holds at most 123 bytes");
    return SendCommand{make_frame(FrameKind::close, std::string(rest))};
  }
  if (word == "drop") return SendCommand{make_frame(FrameKind::drop, "")};
  if (word == "set") {
    const auto [sym, numbers] = split_word(rest);
    const auto [price_text, volume_text] = split_word(numbers);
    double price = 0;
    const auto [end, ec] =
        std::from_chars(price_text.data(), price_text.data() + price_text.size(), price);
    // from_chars also reads "inf" and "nan" as numbers, so the finite check is needed beside the
    // test for a positive price.
    if (sym.empty() || ec != std::errc{} || end != price_text.data() + price_text.size() ||
        !std::isfinite(price) || price <= 0) {
      return fail("usage: set <SYM> <PRICE> [<VOLUME>]");
    }
    SetPriceCommand set{std::string(sym), price, {}};
    // The volume stays unset when none was typed, which is different from a typed 0. "set ABC
    // 12.5" passes on only a price, "set ABC 12.5 300" both.
    if (!volume_text.empty()) {
      std::int64_t volume = 0;
      const auto [vend, vec] =
          std::from_chars(volume_text.data(), volume_text.data() + volume_text.size(), volume);
      if (vec != std::errc{} || vend != volume_text.data() + volume_text.size() || volume < 0) {
        return fail("usage: set <SYM> <PRICE> [<VOLUME>]");
      }
      set.volume = volume;
    }
    return set;
  }
  // With anything after the word, this branch is passed over and the line ends as an unknown
  // command.
  if (word == "snapshot" && rest.empty()) return SnapshotCommand{};
  if (word == "afterhours" && rest.empty()) return AfterHoursCommand{};
  if (word == "refuse") {
    if (rest == "off") return RefuseCommand{0};
    int status = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), status);
    if (ec != std::errc{} || end != rest.data() + rest.size() || status < 200 || status > 599) {
      return fail("usage: refuse <STATUS>|off");
    }
    return RefuseCommand{status};
  }
  if (word == "stall") {
    if (rest == "on") return StallCommand{true};
    if (rest == "off") return StallCommand{false};
    return fail("usage: stall on|off");
  }
  if (word == "clients" && rest.empty()) return ClientsCommand{};
  if (word == "frame") return parse_frame_command(rest);
  if (word == "auth") {
    const auto reply = parse_auth_reply(rest);
    if (!reply) return fail("usage: auth normal|reject|no-newline|too-long|max-line|crlf");
    return AuthCommand{*reply};
  }
  if (word == "burst") {
    const auto [count_text, prefix] = split_word(rest);
    const auto count = parse_count(count_text, 1, kMaxBurst);
    // The prefix is held to 12 characters because the number is added to it: with up to two digits
    // for 64 the symbol has at most 14, within the 16 that plain_symbol allows.
    if (!count || !plain_symbol(prefix) || prefix.size() > 12) {
      return fail("usage: burst <N> <PREFIX> (1 to " + std::to_string(kMaxBurst) + ")");
    }
    return BurstCommand{*count, std::string(prefix)};
  }
  if (word == "quic-order") {
    if (rest == "in-order") return QuicSendCommand{QuicSendOrder::in_order, std::nullopt};
    if (rest == "round-robin") return QuicSendCommand{QuicSendOrder::round_robin, std::nullopt};
    if (rest == "newest-first") return QuicSendCommand{QuicSendOrder::newest_first, std::nullopt};
    return fail("usage: quic-order in-order|round-robin|newest-first");
  }
  if (word == "quic-hold") {
    if (rest == "on") return QuicSendCommand{std::nullopt, true};
    if (rest == "off") return QuicSendCommand{std::nullopt, false};
    return fail("usage: quic-hold on|off");
  }
  if (word == "flood") {
    std::size_t count = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), count);
    // Zero is refused along with counts above the limit, so an accepted flood queues at least one
    // frame.
    if (ec != std::errc{} || end != rest.data() + rest.size() || count == 0 || count > kMaxFlood) {
      return fail("usage: flood <N> (1 to " + std::to_string(kMaxFlood) + ")");
    }
    return FloodCommand{count};
  }
  return fail("unknown command '" + std::string(word) + "'");
}

// Must run on the io_context's thread, since it changes the hub and the policy without a lock.
void run_control_command(const ControlCommand& command, Hub& hub, ServerPolicy& policy) {
  std::visit(Runner{hub, policy}, command);
}

void start_control_channel(boost::asio::io_context& io, Hub& hub, ServerPolicy& policy) {
  // A plain thread reads standard input, so a pipe, a terminal or a file all work. It only
  // posts lines; all state is touched on io's thread.
  std::thread([&io, &hub, &policy] {
    // The references are used by a detached thread and by posted handlers, so io, hub and policy
    // have to outlive both. Nothing joins the thread, as it may be blocked in getline.
    std::string line;
    while (std::getline(std::cin, line)) {
      // The line is captured by copy: the loop overwrites it with the next one, possibly before
      // this handler runs.
      boost::asio::post(io, [line, &hub, &policy] {
        const auto command = parse_control_line(line);
        if (!command) {
          emit("error " + command.error().message);
          return;
        }
        run_control_command(*command, hub, policy);
        // Sent after the command has run, so for "clients" the count comes out before its "ok".
        emit("ok " + line);
      });
    }
    // Posting the stop instead of calling it here puts it behind the lines already posted, so
    // input from a file or pipe is still carried out to its last line.
    boost::asio::post(io, [&io] { io.stop(); });
  }).detach();
}

}  // namespace tickerloom::sim
