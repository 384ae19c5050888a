#pragma once
// The command line: the options record, its parser and the fixed texts it prints.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "common/version.hpp"
#include "shell/option_defaults.hpp"  // generated

namespace tickerloom {

// The parsed options; every field but api_key always holds a value.
struct Args {
  std::string url;                     // WebSocket feed URL
  std::size_t max_rows = 0;            // cap on the rows a table view shows
  std::string protocol;                // "quic" selects QUIC, anything else WebSocket
  std::string quic_url;                // QUIC endpoint, quic://host:port
  std::optional<std::string> api_key;  // absent when --api-key was not given

  bool operator==(const Args&) const = default;
};

// Defaults of the two URLs, set in CMakeLists.txt (the manual page shows the same values).
inline constexpr std::string_view kDefaultUrl = TICKERLOOM_DEFAULT_URL;
inline constexpr std::string_view kDefaultQuicUrl = TICKERLOOM_DEFAULT_QUIC_URL;

// What the process does instead of running: print text to a stream and exit.
struct CliExit {
  int status = 0;        // 0 for help and version, 2 for usage errors
  std::string out;       // text for standard output
  std::string err;       // text for standard error
};

// Where the API key sits in the argument list, so it can be scrubbed after parsing.
struct KeyLocation {
  std::size_t arg = 0;     // index into the argument list
  std::size_t offset = 0;  // first byte of the key inside that argument
};

// A parse that went through: the options and where the key was found.
struct ParsedArgs {
  Args args;
  std::optional<KeyLocation> key_location;
};

// Parses the argument list (element 0 is the program's path) without side effects.
std::variant<ParsedArgs, CliExit> parse_args(std::span<const std::string_view> argv);

// Parses the process's own arguments; prints and exits on help, version or a usage
// error, and overwrites the API key in the argument memory so other users cannot
// read it from the process list.
Args parse_args_or_exit(int argc, char** argv);

}  // namespace tickerloom
