#include "feed/quic_url.hpp"

#include <string>

#include <gtest/gtest.h>

namespace tickerloom::feed {
namespace quic_url_test {

namespace ip = boost::asio::ip;

TEST(QuicUrl, AddressLiteralsNeedNoLookup) {
  struct Case {
    const char* name;
    const char* url;
    // Turned into an endpoint for the comparison, so the address is compared as a value and not by
    // its spelling.
    const char* address;
    unsigned short port;
    // The name in its final form: brackets are gone and IPv6 is compressed and lower-case, so
    // 2001:0DB8:0000:0000::0001 becomes 2001:db8::1.
    const char* server_name;
  };
  // Ports are read as decimal numbers, so 00080 is 80, and 65535 is the largest that fits.
  const Case cases[] = {
      {"IPv4 with port", "quic://127.0.0.1:4433", "127.0.0.1", 4433, "127.0.0.1"},
      {"IPv6 in brackets", "quic://[::1]:4433", "::1", 4433, "::1"},
      {"IPv6 in canonical compressed form", "quic://[2001:0DB8:0000:0000::0001]:443",
       "2001:db8::1", 443, "2001:db8::1"},
      {"port with leading zeros", "quic://10.0.0.1:00080", "10.0.0.1", 80, "10.0.0.1"},
      {"highest port", "quic://1.2.3.4:65535", "1.2.3.4", 65535,
       "1.2.3.4"},
      {"a plus sign goes through the resolver, which takes the literal as is",
       "quic://127.0.0.1:+4433", "127.0.0.1", 4433, "127.0.0.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto target = parse_quic_url(c.url);
    ASSERT_TRUE(target) << target.error().message;
    EXPECT_EQ(target->address, ip::udp::endpoint(ip::make_address(c.address), c.port));
    EXPECT_EQ(target->server_name, c.server_name);
    // Holds for the plus-sign case too, although that one takes the path through the resolver.
    EXPECT_TRUE(target->name_is_ip);
  }
}

TEST(QuicUrl, HostNamesAreResolvedAndKeptAsWritten) {
  const auto target = parse_quic_url("quic://localhost:4433");
  ASSERT_TRUE(target) << target.error().message;
  EXPECT_EQ(target->server_name, "localhost");
  EXPECT_FALSE(target->name_is_ip);
  // localhost may resolve to the IPv4 or the IPv6 loopback address, so no particular one is
  // expected.
  EXPECT_TRUE(target->address.address().is_loopback());
  EXPECT_EQ(target->address.port(), 4433);
}

TEST(QuicUrl, ErrorsCarryTheirFixedTexts) {
  struct Case {
    const char* name;
    const char* url;
    const char* message;
  };
  const Case cases[] = {
      {"other scheme", "https://127.0.0.1:4433", "unsupported URL scheme \"https\" (use quic://)"},
      {"upper-case scheme", "QUIC://127.0.0.1:4433", "unsupported URL scheme \"QUIC\" (use quic://)"},
      {"shorter than the scheme", "quic:", "invalid URL: QUIC URL must start with quic://"},
      {"host and port without a scheme", "feed.example:4433",
       "invalid URL: QUIC URL must start with quic://"},
      {"empty", "", "invalid URL: QUIC URL must start with quic://"},
      {"no port", "quic://feed.example", "invalid URL: QUIC URL must include port: feed.example"},
      {"nothing after the scheme", "quic://", "invalid URL: QUIC URL must include port: "},
      {"empty port", "quic://feed.example:",
       "invalid URL: invalid port '': cannot parse integer from empty string"},
      {"path after the port", "quic://127.0.0.1:4433/feed",
       "invalid URL: invalid port '4433/feed': invalid digit found in string"},
      {"port too large", "quic://127.0.0.1:65536",
       "invalid URL: invalid port '65536': number too large to fit in target type"},
      {"negative port", "quic://h:-1", "invalid URL: invalid port '-1': invalid digit found in string"},
      {"plus sign alone", "quic://h:+", "invalid URL: invalid port '+': invalid digit found in string"},
      {"two plus signs", "quic://h:++1",
       "invalid URL: invalid port '++1': invalid digit found in string"},
      {"bracketed IPv6 without port splits at its last colon", "quic://[::1]",
       "invalid URL: invalid port '1]': invalid digit found in string"},
      // A key put in a query or a password before the host is never repeated.
      {"query after the port", "quic://h:4433?api_key=SECRETKEY123",
       "invalid URL: invalid port '4433...': invalid digit found in string"},
      {"query without a port", "quic://h?api_key=SECRETKEY123",
       "invalid URL: QUIC URL must include port: h..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto target = parse_quic_url(c.url);
    ASSERT_FALSE(target);
    EXPECT_EQ(target.error().message, c.message);
  }
}

// The port is read by the shared decimal reader, at most 65535; the host is an address
// literal, so only a "+" port goes through the resolver, which takes the literal as it is.
TEST(QuicUrl, PortsAreReadByTheDecimalRules) {
  struct Case {
    const char* name;
    std::string port;
    unsigned short expected;  // the port, when error is null
    const char* error;        // what follows "invalid port '<port>': "
  };
  constexpr const char* kDigit = "invalid digit found in string";
  constexpr const char* kLarge = "number too large to fit in target type";
  const Case cases[] = {
      {"plus", "+5", 5, nullptr},
      {"leading zeros", "007", 7, nullptr},
      {"many leading zeros never overflow", "00000000000000000000000065535", 65535, nullptr},
      {"empty", "", 0, "cannot parse integer from empty string"},
      {"plus alone", "+", 0, kDigit},
      {"minus", "-5", 0, kDigit},
      {"plus then minus", "+-5", 0, kDigit},
      {"one past the highest", "65536", 0, kLarge},
      {"beyond 64 bits", "99999999999999999999999999", 0, kLarge},
      {"too large before junk", "65536x", 0, kLarge},
      {"junk after a good port", "6553x", 0, kDigit},
      {"leading blank", " 5", 0, kDigit},
      {"trailing blank", "5 ", 0, kDigit},
      {"full-width digit", "\xef\xbc\x95", 0, kDigit},
      {"Arabic-Indic digit", "\xd9\xa5", 0, kDigit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto target = parse_quic_url("quic://127.0.0.1:" + c.port);
    if (c.error == nullptr) {
      ASSERT_TRUE(target) << target.error().message;
      EXPECT_EQ(target->address, ip::udp::endpoint(ip::make_address("127.0.0.1"), c.expected));
      EXPECT_EQ(target->server_name, "127.0.0.1");
      EXPECT_TRUE(target->name_is_ip);
    } else {
      ASSERT_FALSE(target);
      EXPECT_EQ(target.error().message, "invalid URL: invalid port '" + c.port + "': " + c.error);
    }
  }
}

// Boost.URL takes the URL apart: user information is dropped before the host is used, text
// it cannot read ends the URL where it stands, and a scheme other than quic is named first.
TEST(QuicUrl, UserInformationIsDroppedAndStrayTextRefused) {
  const auto with_user = parse_quic_url("quic://user:pw@127.0.0.1:4433");
  ASSERT_TRUE(with_user) << with_user.error().message;
  EXPECT_EQ(with_user->address, ip::udp::endpoint(ip::make_address("127.0.0.1"), 4433));
  EXPECT_EQ(with_user->server_name, "127.0.0.1");

  struct Case {
    const char* name;
    const char* url;
    const char* message;
  };
  const Case cases[] = {
      {"second port", "quic://h:4433:5",
       "invalid URL: invalid port '4433:5': invalid digit found in string"},
      {"blank in the host", "quic://a b:4433", "invalid URL: leftover"},
      {"unclosed bracket", "quic://[::1", "invalid URL: invalid"},
      {"bad percent escape", "quic://h%zz:4433", "invalid URL: invalid"},
      {"another scheme with a bad escape", "https://h%zz:4433",
       "unsupported URL scheme \"https\" (use quic://)"},
      {"IPv6 zone, which the address would lose", "quic://[fe80::1%25eth0]:4433",
       "[fe80::1%25eth0] does not resolve"},
      {"scheme without the slashes", "quic:127.0.0.1:4433",
       "invalid URL: QUIC URL must start with quic://"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto target = parse_quic_url(c.url);
    ASSERT_FALSE(target);
    EXPECT_EQ(target.error().message, c.message);
  }
}

// Whatever stops the parse, the error text never repeats a password or a key.
TEST(QuicUrl, NoErrorRepeatsAPasswordOrAKey) {
  struct Case {
    const char* name;
    const char* url;
    const char* message;
  };
  const Case cases[] = {
      {"password and no port", "quic://user:SECRET@h", "invalid URL: QUIC URL must include port: h"},
      {"password before a bad port", "quic://user:SECRET@h:x",
       "invalid URL: invalid port 'x': invalid digit found in string"},
      {"blank in the password", "quic://user:SE CRET@h:1",
       "invalid URL: invalid port 'h:1': invalid digit found in string"},
      {"blank in the user name", "quic://us er:SECRET@h:1", "invalid URL: leftover"},
      {"password of another scheme", "https://user:SECRET@h:1",
       "unsupported URL scheme \"https\" (use quic://)"},
      {"key in a query after a path", "quic://h:1/x?api_key=SECRET",
       "invalid URL: invalid port '1/x...': invalid digit found in string"},
      {"key in a fragment", "quic://h:1#SECRET",
       "invalid URL: invalid port '1...': invalid digit found in string"},
      {"key after an IPv6 address without port", "quic://[::1]?api_key=SECRET",
       "invalid URL: invalid port '1]...': invalid digit found in string"},
      {"key in a URL that does not parse", "quic://h%zz:1?api_key=SECRET", "invalid URL: invalid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto target = parse_quic_url(c.url);
    ASSERT_FALSE(target);
    EXPECT_EQ(target.error().message, c.message);
    EXPECT_EQ(target.error().message.find("SECRET"), std::string::npos);
  }
}

TEST(QuicUrl, ResolverFailuresNameTheHost) {
  const auto unknown = parse_quic_url("quic://no-such-host.invalid:4433");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message, "no-such-host.invalid does not resolve");
  const auto with_password = parse_quic_url("quic://user:SECRETKEY123@no-such-host.invalid:4433");
  ASSERT_FALSE(with_password);
  EXPECT_EQ(with_password.error().message, "no-such-host.invalid does not resolve");

  // A bracketed address whose port is not a plain number is no literal, and the resolver
  // does not take brackets.
  const auto bracketed = parse_quic_url("quic://[::1]:+4433");
  ASSERT_FALSE(bracketed);
  EXPECT_EQ(bracketed.error().message, "[::1] does not resolve");
}

}  // namespace
}  // namespace tickerloom::feed
