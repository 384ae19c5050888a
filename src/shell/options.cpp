/*
 * Turns the command line into either an Args or a finished exit with its texts and status.
 * parse_args does the work without printing or exiting: it walks the arguments once, matches long
 * names against the table that also feeds the help, and fills in defaults at the end.
 * parse_args_or_exit acts on the outcome, printing and exiting or returning the Args. Along the
 * way parse_args notes where the API key stood, so that its caller can overwrite it in argv.
 */
#include "shell/options.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "common/decimal.hpp"
#include "common/utf8.hpp"

namespace tickerloom {

namespace {

constexpr std::string_view kAbout = "Terminal UI for MarrowTip market scanner";
constexpr std::string_view kCommand = "tickerloom";

// One row of the option table, in the order the help lists them.
struct OptionInfo {
  std::string_view name;        // long name with its dashes
  std::string_view value_name;  // shown in angle brackets
  std::string_view help;        // may be empty
  // None leaves the "[default: ...]" note out of the help.
  std::optional<std::string_view> default_value;
};

// Positions in kOptions and in the values array of parse_args; they must follow the order of the
// table's rows.
constexpr std::size_t kUrl = 0, kMaxRows = 1, kProtocol = 2, kQuicUrl = 3, kApiKey = 4;

// The defaults here are only shown in the help. parse_args fills in its own, so "50" and "ws" have
// to be changed in both places.
const std::array<OptionInfo, 5> kOptions{{
    {"--url", "URL", "WebSocket URL (marrowtip-api or direct quotewell)", kDefaultUrl},
    {"--max-rows", "MAX_ROWS", "", "50"},
    {"--protocol", "PROTOCOL", "Transport protocol: \"ws\" or \"quic\"", "ws"},
    {"--quic-url", "QUIC_URL", "QUIC endpoint URL", kDefaultQuicUrl},
    {"--api-key", "API_KEY", "API key for marrowtip-api authentication", std::nullopt},
}};

std::string option_display(const OptionInfo& o) {
  return std::string(o.name) + " <" + std::string(o.value_name) + ">";
}

// The file name under which the program was invoked.
std::string program_name(std::span<const std::string_view> argv) {
  if (argv.empty() || argv[0].empty()) return std::string(kCommand);
  std::string_view path = argv[0];
  const auto slash = path.rfind('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  // A path ending in a slash leaves nothing after it, so the fixed name is used.
  if (path.empty()) return std::string(kCommand);
  if (!utf8::is_valid(path)) return std::string(kCommand);
  return std::string(path);
}

std::string usage_line(const std::string& program) {
  return "Usage: " + program + " [OPTIONS]";
}

// Builds the left column first, since the widest entry sets where the help texts start. The widest
// is 27 characters ("      --quic-url <QUIC_URL>"), so the 17 of "--url" with its indent and value
// name are followed by 27 + 2 - 17 = 12 blanks.
std::string help_text(const std::string& program) {
  struct Entry {
    std::string left;
    std::string right;
  };
  std::vector<Entry> entries;
  for (const auto& o : kOptions) {
    std::string right(o.help);
    if (o.default_value) {
      if (!right.empty()) right += ' ';
      right += "[default: " + std::string(*o.default_value) + "]";
    }
    // Six blanks stand where "  -h, " stands below, so the long names line up.
    entries.push_back({"      " + option_display(o), right});
  }
  entries.push_back({"  -h, --help", "Print help"});
  entries.push_back({"  -V, --version", "Print version"});
  std::size_t width = 0;
  for (const auto& e : entries) width = std::max(width, e.left.size());

  std::string out;
  out += kAbout;
  out += "\n\n" + usage_line(program) + "\n\nOptions:\n";
  for (const auto& e : entries) {
    std::string line = e.left;
    if (!e.right.empty()) {
      line.append(width + 2 - e.left.size(), ' ');
      line += e.right;
    }
    out += line + "\n";
  }
  return out;
}

// Status 2 tells a usage error from the 0 of help and version; the text goes to err and out stays
// empty.
CliExit usage_error(const std::string& program, const std::string& message,
                    const std::string& tip = "") {
  std::string err = "error: " + message + "\n";
  if (!tip.empty()) err += "\n  tip: " + tip + "\n";
  err += "\n" + usage_line(program) + "\n\nFor more information, try '--help'.\n";
  return CliExit{2, "", err};
}

}  // namespace

// The first problem or help request from the left decides. "--max-rows x -h" still prints the
// help, because the number is checked only after the loop, while "--bad -h" is an error.
std::variant<ParsedArgs, CliExit> parse_args(std::span<const std::string_view> argv) {
  const std::string program = program_name(argv);
  // Runs over all arguments before any is interpreted, so invalid UTF-8 is reported even behind
  // "--help", and later messages can quote arguments as they are.
  for (std::size_t i = 1; i < argv.size(); ++i) {
    if (!utf8::is_valid(argv[i])) {
      return usage_error(program, "invalid UTF-8 was detected in one or more arguments");
    }
  }

  // An unset entry means the option was not given. "--url=" sets an empty string, which counts as
  // given: it replaces the default and makes a second "--url" an error.
  std::array<std::optional<std::string>, kOptions.size()> values;
  std::optional<KeyLocation> key_location;
  bool options_ended = false;

  for (std::size_t i = 1; i < argv.size(); ++i) {
    const std::string_view arg = argv[i];
    const std::string arg_text(arg);
    // No positional arguments exist, so a lone "-", an empty argument and anything after "--" end
    // here. The size test comes before arg[0] and also makes arg[1] valid below.
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      return usage_error(program, "unexpected argument '" + arg_text + "' found");
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg[1] != '-') {
      // Short flags; only -h and -V exist, and they may be bundled.
      for (std::size_t k = 1; k < arg.size(); ++k) {
        if (arg[k] == 'h') return CliExit{0, help_text(program), ""};
        if (arg[k] == 'V') return CliExit{0, std::string(kCommand) + " " + version_text() + "\n", ""};
        // Takes the whole UTF-8 character, so the message does not quote a part of one.
        const std::size_t n = utf8::decode(arg.substr(k)).length;
        return usage_error(program, "unexpected argument '-" + std::string(arg.substr(k, n)) + "' found");
      }
    }

    // Only the first "=" splits, so a value may hold more of them: "--url=x?a=b" gives "x?a=b".
    // Without one, substr takes the whole argument as the name.
    const auto eq = arg.find('=');
    const std::string_view name = arg.substr(0, eq);
    const bool has_inline_value = eq != std::string_view::npos;
    const std::string_view inline_value = has_inline_value ? arg.substr(eq + 1) : std::string_view();

    if (name == "--help" || name == "--version") {
      if (has_inline_value) {
        return usage_error(program, "unexpected value '" + std::string(inline_value) + "' for '" +
                                        std::string(name) + "' found; no more were expected");
      }
      if (name == "--help") return CliExit{0, help_text(program), ""};
      return CliExit{0, std::string(kCommand) + " " + version_text() + "\n", ""};
    }

    std::size_t index = kOptions.size();
    for (std::size_t k = 0; k < kOptions.size(); ++k) {
      if (kOptions[k].name == name) index = k;
    }
    if (index == kOptions.size()) {
      return usage_error(program, "unexpected argument '" + arg_text + "' found");
    }
    const OptionInfo& option = kOptions[index];
    if (values[index]) {
      return usage_error(program, "the argument '" + option_display(option) + "' cannot be used multiple times");
    }

    std::string_view value;
    // Records where the value's text begins. In "--api-key=abc" the "=" is at 9, so the offset is
    // 10; a value in the next argument starts at 0 there.
    KeyLocation where{i, 0};
    if (has_inline_value) {
      value = inline_value;
      where.offset = eq + 1;
    } else {
      // A lone "-" or an empty argument is accepted as a value, but a longer one starting with "-"
      // is not: "--max-rows -5" fails with the tip to write "--max-rows=-5".
      const bool next_is_value =
          i + 1 < argv.size() && !(argv[i + 1].size() > 1 && argv[i + 1][0] == '-');
      if (!next_is_value) {
        std::string tip;
        if (i + 1 < argv.size()) {
          const std::string next(argv[i + 1]);
          tip = "to pass '" + next + "' as a value, use '" + std::string(option.name) + "=" + next + "'";
        }
        return usage_error(program,
                           "a value is required for '" + option_display(option) + "' but none was supplied", tip);
      }
      // Steps over the value, which the loop would otherwise reject as an unexpected argument.
      ++i;
      value = argv[i];
      where = KeyLocation{i, 0};
    }
    values[index] = std::string(value);
    if (index == kApiKey) key_location = where;
  }

  ParsedArgs parsed;
  Args& args = parsed.args;
  args.url = values[kUrl].value_or(std::string(kDefaultUrl));
  args.protocol = values[kProtocol].value_or("ws");
  args.quic_url = values[kQuicUrl].value_or(std::string(kDefaultQuicUrl));
  args.api_key = values[kApiKey];
  const std::string max_rows_text = values[kMaxRows].value_or("50");
  // The limit is the maximum of size_t, matching the type that the result is cast to below.
  const auto max_rows = parse_decimal(max_rows_text, std::numeric_limits<std::size_t>::max());
  if (!max_rows) {
    return usage_error(program, "invalid value '" + max_rows_text + "' for '" +
                                    option_display(kOptions[kMaxRows]) +
                                    "': " + max_rows.error().message);
  }
  args.max_rows = static_cast<std::size_t>(*max_rows);
  parsed.key_location = key_location;
  return parsed;
}

// Needs writable argv strings. The list only views them, but parse_args copies the values into
// strings, so overwriting argv later leaves the returned Args intact.
Args parse_args_or_exit(int argc, char** argv) {
  std::vector<std::string_view> list;
  list.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) list.emplace_back(argv[i]);

  auto outcome = parse_args(list);
  if (auto* exit_with = std::get_if<CliExit>(&outcome)) {
    std::fputs(exit_with->out.c_str(), stdout);
    std::fputs(exit_with->err.c_str(), stderr);
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(exit_with->status);
  }
  auto& parsed = std::get<ParsedArgs>(outcome);
  if (parsed.key_location) {
    // The key now lives in Args; blank it out where /proc/<pid>/cmdline shows it.
    char* arg = argv[parsed.key_location->arg];
    const std::size_t length = std::strlen(arg);
    // Stays before the terminating zero, so the neighbouring arguments are untouched:
    // "--api-key=abc" becomes "--api-key=***". For an empty value the offset equals the length and
    // nothing is written.
    if (parsed.key_location->offset < length) {
      std::memset(arg + parsed.key_location->offset, '*', length - parsed.key_location->offset);
    }
  }
  return std::move(parsed.args);
}

}  // namespace tickerloom
