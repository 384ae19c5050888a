/*
 * Checks how parse_ws_url splits a feed address into the parts a connection needs, and which texts
 * it refuses. Accepted addresses are compared as whole WsUrl values, so a mistake in one field
 * fails the case. Refused ones only have to yield no value; the error text is not compared. Both
 * tests walk a table and name the current row with SCOPED_TRACE, so a new rule usually needs just
 * a new row.
 */
#include "feed/ws_url.hpp"

#include <gtest/gtest.h>

namespace tickerloom::feed {
namespace ws_url_test {

struct UrlCase {
  const char* name;
  const char* url;
  WsUrl expected;
};

TEST(WsUrl, TakesApartWhatAnAttemptNeeds) {
  const UrlCase cases[] = {
      {"ws default port", "ws://feed.example/api/ws/scanner",
       {false, "feed.example", false, "80", "feed.example", "/api/ws/scanner"}},
      {"wss default port", "wss://feed.example/api/ws/scanner",
       {true, "feed.example", false, "443", "feed.example", "/api/ws/scanner"}},
      {"explicit port goes into Host", "ws://127.0.0.1:8765/x",
       {false, "127.0.0.1", true, "8765", "127.0.0.1:8765", "/x"}},
      {"IPv6 literal without brackets", "wss://[::1]:4443/",
       {true, "::1", true, "4443", "[::1]:4443", "/"}},
      {"empty path becomes /", "ws://h", {false, "h", false, "80", "h", "/"}},
      {"query kept as written, fragment dropped", "ws://h/p?x=1&api_key=a%26b%20c#frag",
       {false, "h", false, "80", "h", "/p?x=1&api_key=a%26b%20c"}},
      {"query without path", "ws://h?api_key=k", {false, "h", false, "80", "h", "/?api_key=k"}},
      {"scheme letters in any case", "WSS://H.example", {true, "H.example", false, "443",
                                                          "H.example", "/"}},
      {"empty port means default", "wss://h:/p", {true, "h", false, "443", "h", "/p"}},
      {"percent-encoded path stays encoded", "ws://h/a%20b/%C3%A9",
       {false, "h", false, "80", "h", "/a%20b/%C3%A9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The assertion must stay ahead of the dereference below, since a refused address has no value
    // to read. It also ends the whole test, so later rows are not tried after a failure.
    const auto parsed = parse_ws_url(c.url);
    ASSERT_TRUE(parsed) << parsed.error().message;
    EXPECT_EQ(*parsed, c.expected);
  }
}

// Ports 0 and 65536 lie just outside the valid range of 1 to 65535. The raw blank is refused here,
// while the same path written with %20 is accepted above.
TEST(WsUrl, RejectsWhatCannotBeAFeed) {
  const std::pair<const char*, const char*> cases[] = {
      {"http scheme", "http://h/"},
      {"https scheme", "https://h/"},
      {"quic scheme", "quic://h:4433"},
      {"no scheme", "h:80/path"},
      {"relative", "/api/ws/scanner"},
      {"raw blank", "ws://h/a b"},
      {"no host", "ws:///path"},
      {"port zero", "ws://h:0/"},
      {"port too large", "ws://h:65536/"},
      {"empty text", ""},
  };
  for (const auto& [name, url] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(parse_ws_url(url));
  }
}

}  // namespace
}  // namespace tickerloom::feed
