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
    const char* address;
    unsigned short port;
    const char* server_name;
  };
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
    EXPECT_TRUE(target->name_is_ip);
  }
}

TEST(QuicUrl, HostNamesAreResolvedAndKeptAsWritten) {
  const auto target = parse_quic_url("quic://localhost:4433");
  ASSERT_TRUE(target) << target.error().message;
  EXPECT_EQ(target->server_name, "localhost");
  EXPECT_FALSE(target->name_is_ip);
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
