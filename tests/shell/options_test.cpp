/*
 * Checks how a command line becomes either a ParsedArgs, with the option values and the place of
 * the API key, or a CliExit, with a status and the text for each output stream. Most tests go
 * through the parse helper, which adds the program path, and compare the outcome with defaults or
 * usage_error, so whole values and whole messages are matched. The last test calls
 * parse_args_or_exit on writable argument memory, because that function also overwrites the key
 * there.
 */
#include "shell/options.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tickerloom {
namespace options_test {

// Puts a program path in front, as argv has it, so the first argument of a test has index 1. The
// path has directories on purpose: the usage line must show just its last part. The arguments are
// views, so the text behind them has to outlive the call.
std::variant<ParsedArgs, CliExit> parse(std::vector<std::string_view> args) {
  args.insert(args.begin(), "/usr/local/bin/tickerloom");
  return parse_args(args);
}

// The values expected when no option is given. The key is absent, which is not the same as the
// empty key that "--api-key=" gives.
Args defaults() {
  return Args{std::string(kDefaultUrl), 50, "ws", std::string(kDefaultQuicUrl), std::nullopt};
}

// Builds the full error text around one message; a change to the usage footer has to be made here
// and in the test that spells out the tip.
std::string usage_error(const std::string& message) {
  return "error: " + message +
         "\n\nUsage: tickerloom [OPTIONS]\n\nFor more information, try '--help'.\n";
}

// Compares the whole Args, so a case also fails when an option changes a field other than its own.
TEST(Options, AcceptedCommandLines) {
  struct Case {
    const char* name;
    std::vector<std::string_view> argv;
    Args expected;
  };
  // Takes a copy of the defaults and applies one change, so a case names just the field it is
  // about.
  auto with = [](auto change) {
    Args a = defaults();
    change(a);
    return a;
  };
  const std::vector<Case> cases = {
      {"no arguments", {}, defaults()},
      {"url after blank", {"--url", "ws://h/x"}, with([](Args& a) { a.url = "ws://h/x"; })},
      {"url after equals", {"--url=ws://h/x"}, with([](Args& a) { a.url = "ws://h/x"; })},
      {"value holding equals", {"--url=ws://h/?a=b"}, with([](Args& a) { a.url = "ws://h/?a=b"; })},
      {"max rows with plus", {"--max-rows=+20"}, with([](Args& a) { a.max_rows = 20; })},
      {"max rows zero", {"--max-rows", "0"}, with([](Args& a) { a.max_rows = 0; })},
      {"max rows leading zeros", {"--max-rows", "007"}, with([](Args& a) { a.max_rows = 7; })},
      {"max rows largest word", {"--max-rows", "18446744073709551615"},
       with([](Args& a) { a.max_rows = 18446744073709551615ull; })},
      {"protocol any text", {"--protocol", "QUIC"}, with([](Args& a) { a.protocol = "QUIC"; })},
      {"quic url", {"--quic-url=quic://[::1]:4433"}, with([](Args& a) { a.quic_url = "quic://[::1]:4433"; })},
      {"empty api key", {"--api-key="}, with([](Args& a) { a.api_key = ""; })},
      {"api key with blanks", {"--api-key", "a b&c"}, with([](Args& a) { a.api_key = "a b&c"; })},
      {"lone dash is a value", {"--protocol", "-"}, with([](Args& a) { a.protocol = "-"; })},
      {"all five", {"--url", "u", "--max-rows", "3", "--protocol", "quic", "--quic-url", "q", "--api-key", "k"},
       Args{"u", 3, "quic", "q", "k"}},
      {"double dash alone", {"--"}, defaults()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto outcome = parse(c.argv);
    // ASSERT rather than EXPECT, since std::get throws when the variant holds the other type.
    ASSERT_TRUE(std::holds_alternative<ParsedArgs>(outcome));
    EXPECT_EQ(std::get<ParsedArgs>(outcome).args, c.expected);
  }
}

// A refused command line gives status 2, the complete message in err and nothing in out.
TEST(Options, UsageErrorsExitWithStatusTwoOnStandardError) {
  struct Case {
    const char* name;
    std::vector<std::string_view> argv;
    std::string err;
  };
  // After "--" even a known option name counts as a stray argument. An option may be given once,
  // whichever of its two forms is used. An empty row cap has its own reason, apart from bad
  // digits, and 18446744073709551616 is the first number too large. Byte 0xff cannot occur in
  // UTF-8, and 0xc3 needs a following byte; that error wins over the --help after it.
  const std::vector<Case> cases = {
      {"unknown option", {"--bogus"}, usage_error("unexpected argument '--bogus' found")},
      {"unknown option with value", {"--bogus=1"}, usage_error("unexpected argument '--bogus=1' found")},
      {"positional", {"wss://x"}, usage_error("unexpected argument 'wss://x' found")},
      {"unknown short", {"-x"}, usage_error("unexpected argument '-x' found")},
      {"abbreviation", {"--ur", "x"}, usage_error("unexpected argument '--ur' found")},
      {"argument after double dash", {"--", "--url"}, usage_error("unexpected argument '--url' found")},
      {"missing value at end", {"--url"},
       usage_error("a value is required for '--url <URL>' but none was supplied")},
      {"given twice", {"--url", "a", "--url", "b"},
       usage_error("the argument '--url <URL>' cannot be used multiple times")},
      {"given twice mixed forms", {"--api-key=a", "--api-key", "b"},
       usage_error("the argument '--api-key <API_KEY>' cannot be used multiple times")},
      {"max rows negative", {"--max-rows=-1"},
       usage_error("invalid value '-1' for '--max-rows <MAX_ROWS>': invalid digit found in string")},
      {"max rows fraction", {"--max-rows=1.5"},
       usage_error("invalid value '1.5' for '--max-rows <MAX_ROWS>': invalid digit found in string")},
      {"max rows leading blank", {"--max-rows= 5"},
       usage_error("invalid value ' 5' for '--max-rows <MAX_ROWS>': invalid digit found in string")},
      {"max rows lone plus", {"--max-rows=+"},
       usage_error("invalid value '+' for '--max-rows <MAX_ROWS>': invalid digit found in string")},
      {"max rows empty", {"--max-rows="},
       usage_error("invalid value '' for '--max-rows <MAX_ROWS>': cannot parse integer from empty string")},
      {"max rows too large", {"--max-rows", "18446744073709551616"},
       usage_error("invalid value '18446744073709551616' for '--max-rows <MAX_ROWS>': "
                   "number too large to fit in target type")},
      {"max rows suffix", {"--max-rows", "10k"},
       usage_error("invalid value '10k' for '--max-rows <MAX_ROWS>': invalid digit found in string")},
      {"invalid utf-8", {"--api-key", "\xff\xfe"},
       usage_error("invalid UTF-8 was detected in one or more arguments")},
      {"invalid utf-8 before help", {"\xc3", "--help"},
       usage_error("invalid UTF-8 was detected in one or more arguments")},
      {"help with a value", {"--help=yes"},
       usage_error("unexpected value 'yes' for '--help' found; no more were expected")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto outcome = parse(c.argv);
    ASSERT_TRUE(std::holds_alternative<CliExit>(outcome));
    const auto& exit = std::get<CliExit>(outcome);
    EXPECT_EQ(exit.status, 2);
    EXPECT_EQ(exit.out, "");
    EXPECT_EQ(exit.err, c.err);
  }
}

// The row cap is read by the shared decimal reader: a "+" at most, ASCII digits only, and
// "too large" as soon as the leading digits pass 2^64 - 1, whatever follows them.
TEST(Options, MaxRowsTakesPlainDecimalsOnly) {
  struct Case {
    const char* name;
    std::string value;
    std::optional<std::size_t> rows;  // absent when the value is refused
    const char* reason;               // why it is refused
  };
  // The two reasons differ for the user: one means the text is no number, the other that the
  // number is too big.
  constexpr const char* kDigit = "invalid digit found in string";
  constexpr const char* kLarge = "number too large to fit in target type";
  // Digits are read from the left and the first failure decides. "18446744073709551615x" still
  // fits after twenty digits, so the x is at fault; "18446744073709551616x" overflows on its
  // twentieth digit, before the x is seen. Overflow depends on the value and not on the length, so
  // thirty digits that are nearly all zeros give 1. The full-width and Arabic-Indic digits are
  // valid UTF-8 and so get as far as the digit check.
  const Case cases[] = {
      {"plus and leading zeros", "+0042", 42, nullptr},
      {"no 16-bit limit", "65536", 65536, nullptr},
      {"many leading zeros never overflow", "000000000000000000000000000001", 1, nullptr},
      {"two plus signs", "++5", std::nullopt, kDigit},
      {"plus then minus", "+-5", std::nullopt, kDigit},
      {"minus zero", "-0", std::nullopt, kDigit},
      {"trailing blank", "5 ", std::nullopt, kDigit},
      {"blank after plus", "+ 5", std::nullopt, kDigit},
      {"hexadecimal", "0x10", std::nullopt, kDigit},
      {"full-width digit", "\xef\xbc\x95", std::nullopt, kDigit},
      {"Arabic-Indic digit", "\xd9\xa5", std::nullopt, kDigit},
      {"junk after the largest word", "18446744073709551615x", std::nullopt, kDigit},
      {"too large before junk", "18446744073709551616x", std::nullopt, kLarge},
      {"far beyond 64 bits", "99999999999999999999999999999999", std::nullopt, kLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A named string, because parse receives a view of it. The equals form makes values such as
    // "-0" reach the number reader instead of being taken for options.
    const std::string arg = "--max-rows=" + c.value;
    const auto outcome = parse({arg});
    // An absent rows means refusal, and only then is reason set and read.
    if (c.rows) {
      ASSERT_TRUE(std::holds_alternative<ParsedArgs>(outcome));
      EXPECT_EQ(std::get<ParsedArgs>(outcome).args.max_rows, *c.rows);
    } else {
      ASSERT_TRUE(std::holds_alternative<CliExit>(outcome));
      const auto& exit = std::get<CliExit>(outcome);
      EXPECT_EQ(exit.status, 2);
      EXPECT_EQ(exit.err, usage_error("invalid value '" + c.value + "' for '--max-rows <MAX_ROWS>': " +
                                      c.reason));
    }
  }
}

// The argument after "--url" is itself an option, so it is not swallowed as the URL. The tip
// offers the equals form, which does accept a value that begins with dashes.
TEST(Options, OptionFollowedByAnotherOptionLacksItsValue) {
  const auto outcome = parse({"--url", "--max-rows", "5"});
  ASSERT_TRUE(std::holds_alternative<CliExit>(outcome));
  const auto& exit = std::get<CliExit>(outcome);
  EXPECT_EQ(exit.status, 2);
  EXPECT_EQ(exit.err,
            "error: a value is required for '--url <URL>' but none was supplied\n\n"
            "  tip: to pass '--max-rows' as a value, use '--url=--max-rows'\n\n"
            "Usage: tickerloom [OPTIONS]\n\nFor more information, try '--help'.\n");
}

TEST(Options, HelpListsEveryOptionInTableOrder) {
  // Matched byte for byte, column spacing included, so adding an option or changing a default
  // means editing this text too.
  const std::string expected =
      "Terminal UI for MarrowTip market scanner\n"
      "\n"
      "Usage: tickerloom [OPTIONS]\n"
      "\n"
      "Options:\n"
      "      --url <URL>            WebSocket URL (marrowtip-api or direct quotewell) "
      "[default: wss://scanner.marrowtip.example/api/ws/scanner]\n"
      "      --max-rows <MAX_ROWS>  [default: 50]\n"
      "      --protocol <PROTOCOL>  Transport protocol: \"ws\" or \"quic\" [default: ws]\n"
      "      --quic-url <QUIC_URL>  QUIC endpoint URL [default: quic://scanner.marrowtip.example:4433]\n"
      "      --api-key <API_KEY>    API key for marrowtip-api authentication\n"
      "  -h, --help                 Print help\n"
      "  -V, --version              Print version\n";
  for (std::string_view flag : {"-h", "--help"}) {
    SCOPED_TRACE(flag);
    const auto outcome = parse({flag});
    ASSERT_TRUE(std::holds_alternative<CliExit>(outcome));
    const auto& exit = std::get<CliExit>(outcome);
    // Asking for help is a success: status 0, with the text in out and not in err.
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(exit.out, expected);
    EXPECT_EQ(exit.err, "");
  }
}

// Arguments are handled in order, so --version ends the parsing before --bogus could turn the
// status into 2.
TEST(Options, HelpAndVersionWinOverLaterErrors) {
  const auto outcome = parse({"--version", "--bogus"});
  ASSERT_TRUE(std::holds_alternative<CliExit>(outcome));
  EXPECT_EQ(std::get<CliExit>(outcome).status, 0);
}

TEST(Options, VersionNamesTheCommandAndRevision) {
  for (std::string_view flag : {"-V", "--version"}) {
    SCOPED_TRACE(flag);
    const auto outcome = parse({flag});
    ASSERT_TRUE(std::holds_alternative<CliExit>(outcome));
    const auto& exit = std::get<CliExit>(outcome);
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(exit.out, "tickerloom " + version_text() + "\n");
  }
  const std::string v = version_text();
  // Searching backwards from position 0 can match only there, which makes this a test for the
  // prefix.
  EXPECT_EQ(v.rfind("0.9.1 (", 0), 0u) << v;
  EXPECT_EQ(v.back(), ')');
  // "0.9.1 ()" has 8 characters, so a longer text has something between the brackets.
  EXPECT_GT(v.size(), std::string("0.9.1 ()").size());
}

// Calls parse_args directly, since the helper would put its own program path first. "./bin/scan"
// must appear as "scan", and the line breaks in the searched text pin the whole usage line.
TEST(Options, UsageLineShowsTheInvokedFileName) {
  std::vector<std::string_view> argv = {"./bin/scan", "--nope"};
  const auto outcome = parse_args(argv);
  ASSERT_TRUE(std::holds_alternative<CliExit>(outcome));
  EXPECT_NE(std::get<CliExit>(outcome).err.find("\nUsage: scan [OPTIONS]\n"), std::string::npos);
}

// The location is an argument index, counting the program as 0, and a byte offset within that
// argument.
TEST(Options, KeyLocationPointsAtTheKeyBytes) {
  {
    const auto outcome = parse({"--url", "u", "--api-key", "secret"});
    const auto& parsed = std::get<ParsedArgs>(outcome);
    ASSERT_TRUE(parsed.key_location);
    // The program is 0, "--url" 1, "u" 2 and "--api-key" 3, so the key is argument 4 and fills it
    // from its first byte.
    EXPECT_EQ(parsed.key_location->arg, 4u);
    EXPECT_EQ(parsed.key_location->offset, 0u);
  }
  {
    const auto outcome = parse({"--api-key=secret"});
    const auto& parsed = std::get<ParsedArgs>(outcome);
    ASSERT_TRUE(parsed.key_location);
    EXPECT_EQ(parsed.key_location->arg, 1u);
    // "--api-key=" takes 10 bytes, so in the joined form the key begins at offset 10 of argument
    // 1.
    EXPECT_EQ(parsed.key_location->offset, 10u);
  }
  // With no key given there is no place to point at, so the location is empty.
  EXPECT_FALSE(std::get<ParsedArgs>(parse({})).key_location);
}

TEST(Options, ParsingScrubsTheKeyFromTheArgumentMemory) {
  // Strings rather than literals, because the call writes through these pointers and literals must
  // not be modified.
  std::string a0 = "tickerloom", a1 = "--api-key=s3cret", a2 = "--url", a3 = "u";
  std::vector<char*> argv = {a0.data(), a1.data(), a2.data(), a3.data()};
  const Args args = parse_args_or_exit(static_cast<int>(argv.size()), argv.data());
  // The returned key is still readable after the argument has been overwritten, so Args must hold
  // its own copy.
  EXPECT_EQ(args.api_key, "s3cret");
  // Six stars for the six bytes of "s3cret": the length stays the same, and the option name and
  // the other argument checked here are untouched.
  EXPECT_EQ(a1, "--api-key=******");
  EXPECT_EQ(a3, "u");

  // In the separate form the key is the whole argument, so all three of its bytes become stars.
  std::string b0 = "tickerloom", b1 = "--api-key", b2 = "k&y";
  std::vector<char*> argv2 = {b0.data(), b1.data(), b2.data()};
  EXPECT_EQ(parse_args_or_exit(3, argv2.data()).api_key, "k&y");
  EXPECT_EQ(b2, "***");
}

}  // namespace
}  // namespace tickerloom
