/*
 * Turns the command line into either a filled SimOptions or a SimExit that says what to print and
 * with which status. parse_sim_args walks the arguments once from left to right, and the small
 * parsers above it turn a value's text into a number or give nothing when the text is malformed or
 * out of range. An empty result becomes a usage error that ends the walk, so the first problem
 * found is the one reported. Rules that involve several options are checked only after the walk,
 * which lets the options come in any order. Nothing here prints, opens files or connects.
 */
#include "sim_options.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "session_clock.hpp"

namespace tickerloom::sim {
namespace {

// Inclusive upper bound for both --symbols and --batch, since parse_unsigned refuses only values
// above its max.
constexpr std::size_t kMaxSymbols = 200000;

// Reads the whole text as a decimal number from 0 to max, or gives nothing. The number is read in
// 64 bits and compared with max before it is narrowed to T, so a port of 70000 is refused instead
// of wrapping to 4464. max must not be negative, because it is cast to unsigned for the
// comparison.
template <class T>
std::optional<T> parse_unsigned(std::string_view text, T max) {
  std::uint64_t value = 0;
  // from_chars skips no blanks and takes no sign for an unsigned type, so " 80", "+80" and "-1"
  // fail, as do an empty text and a number beyond 64 bits. It stops quietly at the first character
  // that does not fit, which is why end is compared with the end of the text: "80x" would
  // otherwise pass as 80.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value > static_cast<std::uint64_t>(max)) {
    return std::nullopt;
  }
  return static_cast<T>(value);
}

// Reads a decimal number from 0 to 1,000,000, fractions and exponents allowed, so "0.5" and "1e3"
// both work. --rate and --speed use it too although they are not times; they narrow the range
// themselves.
std::optional<double> parse_seconds(std::string_view text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars accepts "inf" and "nan" as numbers. The isfinite test is needed for NaN, because
  // both range comparisons are false for it and would let it through.
  if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) ||
      value < 0 || value > 1e6) {
    return std::nullopt;
  }
  return value;
}

// "HOST:PORT" or "[V6]:PORT" into an IP literal and a port.
std::optional<std::pair<std::string, std::uint16_t>> parse_host_port(std::string_view text) {
  // The last colon is the one before the port, so "[::1]:9000" splits into "[::1]" and "9000".
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  // Brackets are stripped, so the host is stored bare: "[::1]" becomes "::1". "[]" becomes an
  // empty host, which is refused below.
  if (host.starts_with('[') && host.ends_with(']')) {
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    return std::nullopt;  // an IPv6 address needs its brackets
  }
  // The port must be present, as an empty text fails to parse, but 0 passes and asks for any free
  // port.
  const auto port = parse_unsigned<std::uint16_t>(text.substr(colon + 1), 65535);
  if (host.empty() || !port) return std::nullopt;
  return std::pair{std::string(host), *port};
}

// Status 2 with the text meant for standard error. Callers pass the bare message; the program
// name, the line feed and the hint are added here.
SimExit usage_error(std::string message) {
  return SimExit{2, "", "tickerloom-sim: " + message + "\nTry 'tickerloom-sim --help'.\n"};
}

}  // namespace

// The defaults and limits in this text are typed by hand, so a change to SimOptions or to a range
// check in parse_sim_args has to be repeated here. In the raw string a closing parenthesis
// directly followed by a double quote ends the literal, so the text must not contain that pair.
std::string sim_help_text() {
  return R"(tickerloom-sim: a feed server for tickerloom demos and tests.

Serves a simulated stock market as WebSocket feed messages (snapshot, update,
afterhours, ping) on any request path. Every client gets a snapshot and an
after-hours list on connect, then updates of changed rows.

Usage: tickerloom-sim [OPTIONS]

Listening:
  --host <ADDR>            address to listen on [default: 127.0.0.1]
  --port <PORT>            TCP port; 0 picks a free one [default: 8765]
  --cert <FILE>            PEM certificate chain; with --key serves wss instead of ws,
                           and the certificate of the QUIC listener
  --key <FILE>             PEM private key for --cert
  --api-key <KEY>          require the query parameter api_key=KEY (percent-decoded);
                           a missing or different key is answered with HTTP 401; over
                           QUIC the auth line must carry KEY
  --quic <ADDR:PORT>       also serve the feed over QUIC on this UDP address (IPv6 in
                           brackets); port 0 picks a free one; needs --cert and --key

Market (a normal US session: a busy open and close, a midday lull, a few runners on
news; quiet before 09:30 and after 16:00, when the after-hours list moves instead):
  --symbols <N>            number of symbols [default: 600]
  --clock <HH:MM>          market time at start; the snapshot shows the day up to then
                           [default: 09:45]
  --speed <X>              market seconds per real second, fractions allowed (up to
                           10000); with --replay, recorded seconds per real second
                           [default: 1]
  --rate <R>               update messages per second, fractions allowed; 0: none [default: 5]
  --batch <N>              rows per update message [default: 25]
  --afterhours-every <S>   seconds between after-hours lists; 0: on connect only [default: 30]
  --ping-every <S>         seconds between ping messages; 0: none [default: 15]
  --seed <N>               random seed; the same seed gives the same symbols and the same
                           sequence of updates [default: a fresh seed per run]

Recording and replay:
  --record-from <URL>      record a live feed instead of serving one: connect to URL
                           (ws:// or wss://, with --api-key KEY as its api_key query
                           parameter) and write every message received to --out; the
                           certificate is checked as by tickerloom (system trust store,
                           SSL_CERT_FILE respected); reconnects 5 s after a lost connection
  --protocol <PROTOCOL>    ws, or quic to record over QUIC from --quic-url [default: ws]
  --quic-url <URL>         the QUIC feed to record, quic://HOST:PORT (authenticates with
                           --api-key KEY)
  --out <FILE>             the recording, replaced if it exists: one JSON line per message,
                           {"time_us":<arrival, microseconds since 1970>,"text":"<message>"};
                           the key is never written
  --duration <S>           stop recording after S seconds [default: until Ctrl-C]; a
                           recording left empty (every attempt failed) prints
                           "record-failed <REASON>" with the last attempt's reason and
                           exits with status 1; a write error does the same at once
  --replay <FILE>          serve a recording instead of the market: every client gets it
                           from its start, with the recorded spacing divided by --speed;
                           afterwards the connection stays open and silent

Fault modes:
  --close-after <N>        close each connection (close frame 1000) after N messages
  --refuse <STATUS>        answer every upgrade request with this HTTP status (e.g. 403, 503)
  --stall                  accept TCP connections and never answer (TLS and upgrade stall)
  --binary                 send feed messages as binary frames instead of text frames
  --invalid-every <N>      after every N messages send one text that is not a valid feed
                           message (rotating: not JSON, unknown type, missing field, ...)
  --fragment <BYTES>       split each WebSocket message into frames of at most BYTES
                           (8 or more) payload bytes [default: each message in one frame]

Control:
  --control                read commands from standard input, one per line; the end of
                           standard input stops the simulator. Each command is answered
                           with "ok <command>" or "error <reason>" on standard output.
    text <PAYLOAD>           send PAYLOAD as a text frame to every client
    binary <PAYLOAD>         send PAYLOAD as a binary frame to every client
    bad-utf8 text|binary     send a feed update holding invalid UTF-8 in that frame kind
    set <SYM> <PRICE> [<VOLUME>]
                             move SYM (added when unknown) to PRICE, and its day's volume
                             to VOLUME when given, and send an update with that row now;
                             prints "sent set <SYM> <PRICE> <UNIX_MICROS>" when the frame
                             has been written to a client
    snapshot                 send a fresh snapshot to every client
    afterhours               send an after-hours list to every client
    ping [PAYLOAD]           send a WebSocket ping frame (QUIC: nothing)
    close [REASON]           close every connection with a close frame (1000, REASON);
                             QUIC: CONNECTION_CLOSE, application error 0, REASON
    drop                     close every connection's TCP socket without a close frame;
                             QUIC: forget the connection without a word
    refuse <STATUS>|off      answer new upgrade requests with STATUS / accept them again
    stall on|off             stall new connections / serve them again (QUIC: take
                             their datagrams and never answer)
    auth <MODE>              QUIC: answer new auth lines this way: normal (check the key),
                             reject (refuse every key), no-newline ({"status":"ok"}
                             without a line feed, then end the stream), too-long (a
                             4,097-byte line holding "ok"), max-line (a 4,096-byte line
                             holding "ok", accepted), crlf ({"status":"ok"} CR LF)
    frame max <SYM>          an update for SYM padded with blanks to a 2,000,000-byte text
    frame oversize <SYM>     QUIC: a stream whose frame says 2,000,001 bytes and holds an
                             update for SYM padded to that length
    frame short <SYM>        QUIC: a stream whose frame announces a full update for SYM but
                             ends after half of it
    frame two <SYM1> <SYM2>  QUIC: one stream holding a frame for SYM1, then one for SYM2
    frame pad <BYTES> <SYM>  an update for SYM padded with blanks to exactly BYTES bytes
                             (up to 128 MiB)
    burst <N> <PREFIX>       N 2,000,000-byte updates (PREFIX1 to PREFIXN, N up to 64) to
                             every client at once
    quic-order <ORDER>       QUIC: how message streams' bytes go out: in-order (each
                             stream whole, oldest first), round-robin (one packet of each
                             stream in turn), newest-first (the latest stream first)
    quic-hold on|off         QUIC: open message streams but send none of their bytes /
                             send them again
    clients                  print "clients <N>" (upgraded connections)
    flood <N>                send N junk frames (1 to 1000) to every client at once: texts
                             that are not feed messages, binary frames of invalid UTF-8

Output (standard output, one line per event, flushed):
  listening on <HOST>:<PORT>           always the first line
  connection <ID> from <ADDR>          TCP connection accepted
  tls <ID> sni=<NAME>|-                TLS handshake done (- when the client sent no SNI)
  tls-failed <ID> <REASON>             TLS handshake failed
  refused <ID> <STATUS>                upgrade answered with an HTTP error
  upgraded <ID> <TARGET>               WebSocket connection open
  closed <ID>                          connection gone
  quic listening on <HOST>:<PORT>      second line, with --quic
  quic-connection <ID> from <ADDR>     a client's first QUIC packet accepted
  quic-tls <ID> sni=<NAME>|-           QUIC handshake done
  quic-tls-failed <ID> <REASON>        QUIC handshake failed
  quic-auth <ID> accepted|rejected|malformed   auth line answered
  quic-stalled from <ADDR>             a QUIC connection attempt left unanswered (stall)
  quic-closed <ID> <WHY>               QUIC connection gone

Other:
  -h, --help               print this help
)";
}

// An option given twice keeps its last value. An empty argv or one with only the program path
// gives the defaults.
std::variant<SimOptions, SimExit> parse_sim_args(std::span<const std::string_view> argv) {
  SimOptions o;
  // take also advances i, so an option whose value is a separate argument uses up two elements in
  // one pass.
  for (std::size_t i = 1; i < argv.size(); ++i) {
    const std::string_view arg = argv[i];
    // Returns at once, so later arguments and the combination checks are not looked at. An error
    // further left still wins, since it has already returned.
    if (arg == "-h" || arg == "--help") return SimExit{0, sim_help_text(), ""};

    // Flags without a value.
    if (arg == "--control") { o.control = true; continue; }
    // Flags are compared with the whole argument, so "--stall=on" matches none of them and ends as
    // an unknown argument.
    if (arg == "--stall") { o.stall = true; continue; }
    if (arg == "--binary") { o.binary = true; continue; }

    std::string_view name = arg;
    std::optional<std::string_view> value;
    // Splits at the first equals sign only, so "--api-key=a=b" gives the value "a=b". "--out="
    // gives a value that is present but empty, which is not the same as a missing one.
    if (const auto eq = arg.find('='); eq != std::string_view::npos && arg.starts_with("--")) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    // Gives the value after the equals sign or else consumes the next argument, whatever it looks
    // like: in "--port --control" the port's value is "--control", which then fails to parse. Call
    // it at most once per option, because each call may move i.
    const auto take = [&]() -> std::optional<std::string_view> {
      if (value) return value;
      if (i + 1 >= argv.size()) return std::nullopt;
      return argv[++i];
    };
    const auto bad = [&](std::string_view what) {
      return usage_error("invalid value for " + std::string(name) + ": " + std::string(what));
    };

    // This list and the chain of branches below must name the same options. A name only in the
    // list would swallow its value and change nothing; a name only in the chain would be reported
    // as unknown.
    if (name == "--host" || name == "--cert" || name == "--key" || name == "--api-key" ||
        name == "--port" || name == "--symbols" || name == "--rate" || name == "--batch" ||
        name == "--clock" || name == "--speed" || name == "--replay" ||
        name == "--record-from" || name == "--protocol" || name == "--quic-url" ||
        name == "--out" || name == "--duration" ||
        name == "--afterhours-every" || name == "--ping-every" || name == "--seed" ||
        name == "--close-after" || name == "--refuse" || name == "--invalid-every" ||
        name == "--fragment" || name == "--quic") {
      const auto v = take();
      if (!v) return usage_error("missing value for " + std::string(name));
      if (name == "--host") {
        o.host = std::string(*v);
      } else if (name == "--cert") {
        o.cert_file = std::string(*v);
      } else if (name == "--key") {
        o.key_file = std::string(*v);
      } else if (name == "--api-key") {
        o.api_key = std::string(*v);
      } else if (name == "--port") {
        const auto p = parse_unsigned<std::uint16_t>(*v, 65535);
        if (!p) return bad(*v);
        o.port = *p;
      } else if (name == "--symbols") {
        // parse_unsigned has no lower bound, so zero is refused separately here and for --batch.
        const auto n = parse_unsigned<std::size_t>(*v, kMaxSymbols);
        if (!n || *n == 0) return bad(*v);
        o.symbols = *n;
      } else if (name == "--rate") {
        // 0 is accepted and turns updates off; the ceiling is 1000 messages per second.
        const auto r = parse_seconds(*v);
        if (!r || *r > 1000) return bad(*v);
        o.rate = *r;
      } else if (name == "--batch") {
        const auto n = parse_unsigned<std::size_t>(*v, kMaxSymbols);
        if (!n || *n == 0) return bad(*v);
        o.batch = *n;
      } else if (name == "--replay") {
        o.replay = std::string(*v);
      } else if (name == "--record-from") {
        o.record_from = std::string(*v);
      } else if (name == "--protocol") {
        // Only these two spellings get through, so the check after the loop can treat anything
        // other than "quic" as "ws".
        if (*v != "ws" && *v != "quic") return bad(*v);
        o.protocol = std::string(*v);
      } else if (name == "--quic-url") {
        o.quic_url = std::string(*v);
      } else if (name == "--out") {
        o.out = std::string(*v);
      } else if (name == "--duration") {
        // 0 is accepted and means the same as leaving the option out: no time limit.
        const auto s = parse_seconds(*v);
        if (!s) return bad(*v);
        o.duration = *s;
      } else if (name == "--clock") {
        // Stored as seconds since midnight: "9:45" gives 9 * 3600 + 45 * 60 = 35100, the same as
        // the default.
        const auto t = parse_clock(*v);
        if (!t) return bad(*v);
        o.clock = *t;
      } else if (name == "--speed") {
        const auto x = parse_seconds(*v);
        // Zero is refused because recorded time is divided by the speed during a replay.
        if (!x || *x <= 0 || *x > 10000) return bad(*v);
        o.speed = *x;
      } else if (name == "--afterhours-every") {
        const auto s = parse_seconds(*v);
        if (!s) return bad(*v);
        o.afterhours_every = *s;
      } else if (name == "--ping-every") {
        const auto s = parse_seconds(*v);
        if (!s) return bad(*v);
        o.ping_every = *s;
      } else if (name == "--seed") {
        // The limit is the full 64-bit range, so only malformed or overflowing text fails. 0 is a
        // seed like any other, since an absent seed is an empty optional.
        const auto s = parse_unsigned<std::uint64_t>(*v, std::numeric_limits<std::uint64_t>::max());
        if (!s) return bad(*v);
        o.seed = *s;
      } else if (name == "--close-after") {
        const auto n = parse_unsigned<std::size_t>(*v, std::numeric_limits<std::size_t>::max());
        if (!n) return bad(*v);
        o.close_after = *n;
      } else if (name == "--refuse") {
        const auto s = parse_unsigned<int>(*v, 599);
        // Accepts 200 to 599. 0, which stands for accepting upgrades, cannot be given and comes
        // only from leaving the option out.
        if (!s || *s < 200) return bad(*v);
        o.refuse_status = *s;
      } else if (name == "--quic") {
        // Host and port are set together, and a set quic_host is what marks QUIC as wanted; the
        // port alone cannot, as 0 is a valid choice.
        const auto hp = parse_host_port(*v);
        if (!hp) return bad(*v);
        o.quic_host = hp->first;
        o.quic_port = hp->second;
      } else if (name == "--invalid-every") {
        const auto n = parse_unsigned<std::size_t>(*v, std::numeric_limits<std::size_t>::max());
        if (!n) return bad(*v);
        o.invalid_every = *n;
      } else if (name == "--fragment") {
        const auto n = parse_unsigned<std::size_t>(*v, std::numeric_limits<std::size_t>::max());
        // The lower bound also refuses 0, so unsplit messages are had only by leaving the option
        // out.
        if (!n || *n < 8) return bad(*v);  // the WebSocket layer's smallest frame buffer
        o.fragment = *n;
      }
      continue;
    }
    // Also reached by stray words without dashes. The argument is shown whole, with any "=value"
    // part.
    return usage_error("unknown argument '" + std::string(arg) + "'");
  }
  // True when exactly one of the two is empty. A value given as "--cert=" counts as not given.
  if (o.cert_file.empty() != o.key_file.empty()) {
    return usage_error("--cert and --key go together");
  }
  // Testing the certificate is enough, because the check above has made sure that the key is there
  // whenever the certificate is.
  if (o.quic_host && o.cert_file.empty()) return usage_error("--quic needs --cert and --key");
  // Any one of these three asks for recording. --protocol and --duration do not, so on their own
  // they are stored without starting the checks below.
  const bool recording = !o.record_from.empty() || !o.quic_url.empty() || !o.out.empty();
  if (recording) {
    if (o.out.empty()) return usage_error("recording needs --out FILE");
    // The URL has to come from the option that belongs to the protocol. With --quic-url and --out
    // but no --protocol, the protocol is still "ws", so the error asks for --record-from.
    if (o.protocol == "quic" ? o.quic_url.empty() : o.record_from.empty()) {
      return usage_error(o.protocol == "quic" ? "--protocol quic records from --quic-url URL"
                                              : "recording needs --record-from URL");
    }
    if (!o.replay.empty()) return usage_error("--replay and recording exclude each other");
  }
  return o;
}

}  // namespace tickerloom::sim
