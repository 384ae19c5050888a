/*
 * Drives the feed's URL functions with literal URLs and compares the parsed parts, error texts and
 * displayed forms exactly. parse_ws_url gives either what a connection needs or an error message,
 * shown_url gives the text to display, and api_key_values lists the key texts in a query. The
 * tests share no state. The key ties them together: it stays in the parsed target but must not
 * appear in an error message or in the displayed URL.
 */
#include "feed/ws_url.hpp"

#include <string>
#include <vector>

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
    const auto parsed = parse_ws_url(c.url);
    // A failed parse ends the test here, because the next line dereferences the result.
    ASSERT_TRUE(parsed) << parsed.error().message;
    EXPECT_EQ(*parsed, c.expected);
  }
}

TEST(WsUrl, RejectsWhatCannotBeAFeedInTheUsersWords) {
  struct Case {
    const char* name;
    const char* url;
    const char* error;
  };
  // The text before the first colon is taken as the scheme, so h:80/path is refused for scheme
  // "h". Ports 0 and 65536 lie just outside the valid range, and the message quotes them.
  const Case cases[] = {
      {"http scheme", "http://h/", "unsupported URL scheme \"http\" (use ws:// or wss://)"},
      {"https scheme", "https://h/", "unsupported URL scheme \"https\" (use ws:// or wss://)"},
      {"quic scheme", "quic://h:4433", "unsupported URL scheme \"quic\" (use ws:// or wss://)"},
      {"host taken for a scheme", "h:80/path", "unsupported URL scheme \"h\" (use ws:// or wss://)"},
      {"relative", "/api/ws/scanner", "invalid URL: mismatch"},
      {"raw blank", "ws://h/a b", "invalid URL: leftover"},
      {"no host", "ws:///path", "invalid URL: no host"},
      {"IPvFuture host", "ws://[v1.x]/", "invalid URL: unsupported host"},
      {"port zero", "ws://h:0/", "invalid URL: invalid port \"0\""},
      {"port too large", "ws://h:65536/", "invalid URL: invalid port \"65536\""},
      {"empty text", "", "invalid URL: mismatch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parse_ws_url(c.url);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().message, c.error);
  }
  // The key in the query never shows, even where the URL is refused for something else.
  for (const char* url : {"http://h/?api_key=SECRETKEY123", "ws://h:0/?api_key=SECRETKEY123",
                          "ws://h/ x?api_key=SECRETKEY123"}) {
    // The three URLs are refused at different points: the scheme, the port and a raw blank.
    SCOPED_TRACE(url);
    const auto parsed = parse_ws_url(url);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().message.find("SECRETKEY123"), std::string::npos);
  }
}

TEST(WsUrl, ShownUrlHidesEveryKeyValueAndTheUserInformation) {
  struct Case {
    const char* name;
    // Owns its text, because one case is built at run time by ws_connection_url.
    std::string url;
    const char* shown;
  };
  // A value is masked when its decoded name is exactly api_key: api%5Fkey counts, api_keys and
  // xapi_key do not. A bare api_key gains =*** too, and a URL that does not parse gives a fixed
  // text that repeats none of it.
  const Case cases[] = {
      {"no query", "wss://h/api/ws/scanner", "wss://h/api/ws/scanner"},
      {"the key alone", "wss://h/p?api_key=SECRETKEY123", "wss://h/p?api_key=***"},
      {"an encoded ampersand", "wss://h/p?api_key=a%26api_key%3Db", "wss://h/p?api_key=***"},
      {"an encoded percent", "wss://h/p?api_key=100%25", "wss://h/p?api_key=***"},
      {"encoded blanks", "wss://h/p?api_key=%20with%20blanks%20", "wss://h/p?api_key=***"},
      {"as the client appends it", ws_connection_url("wss://h/p?v=2", std::string("a&b #c%")),
       "wss://h/p?v=2&api_key=***"},
      {"among other parameters", "ws://h:8765/p?v=2&api_key=K&x=y&flag",
       "ws://h:8765/p?v=2&api_key=***&x=y&flag"},
      {"given twice", "ws://h/p?api_key=one&api_key=two", "ws://h/p?api_key=***&api_key=***"},
      {"its name percent-encoded", "ws://h/p?api%5Fkey=SECRETKEY123", "ws://h/p?api%5Fkey=***"},
      {"empty or without a value", "ws://h/p?api_key=&api_key", "ws://h/p?api_key=***&api_key=***"},
      {"a similar name is kept", "ws://h/p?api_keys=1&xapi_key=2", "ws://h/p?api_keys=1&xapi_key=2"},
      {"user information", "wss://user:SECRETKEY123@h:443/p?api_key=k", "wss://h:443/p?api_key=***"},
      {"fragment", "ws://h/p?x=1#api_key=SECRETKEY123", "ws://h/p?x=1"},
      {"unparsable", "ws://h/a b?api_key=SECRETKEY123", "(invalid URL)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shown_url(c.url), c.shown);
  }
}

TEST(WsUrl, ApiKeyValuesAreFoundAsWrittenAndDecoded) {
  // A value is listed as written and then decoded where the two differ: a%26b gives a%26b and a&b,
  // while plain appears once. The empty value adds nothing.
  EXPECT_EQ(api_key_values("ws://h/p?v=1&api_key=a%26b&api%5Fkey=plain&api_key="),
            (std::vector<std::string>{"a%26b", "a&b", "plain"}));
  EXPECT_TRUE(api_key_values("ws://h/p?v=1").empty());
  EXPECT_TRUE(api_key_values("ws://h/a b?api_key=x").empty());
}

}  // namespace
}  // namespace tickerloom::feed
