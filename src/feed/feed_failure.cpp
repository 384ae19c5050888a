/*
 * Puts the faults of a feed connection into short English sentences; the functions keep no state
 * and never touch the connection. The deepest path is certificate_failure_text, which picks its
 * wording by OpenSSL's verify code and, for a host or address mismatch, reads the name in the leaf
 * certificate and sets it against the host. Certificate names and close reasons go through
 * printable_text on the way, which escapes control characters and caps the length. without_secret
 * works on a finished sentence, as quic_read_feed uses it.
 */
#include "feed/feed_failure.hpp"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <memory>
#include <optional>

#include <openssl/asn1.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include "common/utf8.hpp"

namespace tickerloom::feed {
namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr std::size_t kMaxShownName = 80;  // characters of a certificate's name or a host

struct GeneralNamesFree {
  void operator()(GENERAL_NAMES* names) const { GENERAL_NAMES_free(names); }
};

void append_hex_byte(std::string& out, unsigned char byte) {
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

std::string asn1_text(const ASN1_STRING* value) {
  return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)),
                     static_cast<std::size_t>(ASN1_STRING_length(value)));
}

// The length alone decides the family: 4 bytes are IPv4, 16 are IPv6. Any other length gives
// nullopt, and certificate_name then goes on to the next entry.
std::optional<std::string> address_text(const ASN1_OCTET_STRING* value) {
  const int size = ASN1_STRING_length(value);
  const int family = size == 4 ? AF_INET : size == 16 ? AF_INET6 : AF_UNSPEC;
  if (family == AF_UNSPEC) return std::nullopt;
  char buf[INET6_ADDRSTRLEN] = {};
  if (inet_ntop(family, ASN1_STRING_get0_data(value), buf, sizeof buf) == nullptr) {
    return std::nullopt;
  }
  return std::string(buf);
}

// Where the name a certificate is shown to be for came from.
enum class NameSource { dns, ip, subject };

struct CertificateName {
  std::string text;
  NameSource source;
};

// The first DNS name among the subject alternative names, else the first address, else
// the subject's common name.
std::optional<CertificateName> certificate_name(const X509* cert) {
  // The decoded list belongs to the caller, so the unique_ptr frees it on every return below. It
  // is null when the certificate has no such extension or it cannot be decoded; the loop is then
  // skipped and the subject is tried.
  std::unique_ptr<GENERAL_NAMES, GeneralNamesFree> names(static_cast<GENERAL_NAMES*>(
      X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr)));
  std::optional<CertificateName> address;
  for (int i = 0; names && i < sk_GENERAL_NAME_num(names.get()); ++i) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(names.get(), i);
    // A DNS name returns at once, even if an address came before it in the list; an address is
    // only remembered until the whole list has been seen.
    if (name->type == GEN_DNS) return CertificateName{asn1_text(name->d.dNSName), NameSource::dns};
    if (name->type == GEN_IPADD && !address) {
      if (auto text = address_text(name->d.iPAddress)) address = {std::move(*text), NameSource::ip};
    }
  }
  if (address) return address;
  const X509_NAME* subject = X509_get_subject_name(cert);
  const int at = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
  if (at < 0) return std::nullopt;
  unsigned char* utf8_name = nullptr;
  const int size =
      ASN1_STRING_to_UTF8(&utf8_name, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, at)));
  // A negative size means the conversion failed and there is no buffer to free; otherwise OpenSSL
  // allocated utf8_name, and it must go back through OPENSSL_free once copied.
  if (size < 0) return std::nullopt;
  std::string text(reinterpret_cast<const char*>(utf8_name), static_cast<std::size_t>(size));
  OPENSSL_free(utf8_name);
  return CertificateName{std::move(text), NameSource::subject};
}

// Both ends are passed to std::equal, so names of different lengths compare unequal instead of
// reading past the shorter one. The casts matter because std::tolower is undefined for negative
// char values.
bool same_name(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

std::string name_mismatch_text(const X509* leaf, std::string_view host) {
  const std::string shown_host = printable_text(host, kMaxShownName);
  const auto name = leaf ? certificate_name(leaf) : std::nullopt;
  if (!name) return "the certificate names no server, not " + shown_host;
  const std::string shown = printable_text(name->text, kMaxShownName);
  // The same text and still no match: the name is there, but in a form that does not count.
  if (same_name(name->text, host) && name->source == NameSource::dns) {
    return "the certificate is for " + shown + " as a host name, not as an address";
  }
  if (same_name(name->text, host) && name->source == NameSource::subject) {
    return "the certificate names " + shown + " only as its subject, not as an alternative name";
  }
  return "the certificate is for " + shown + ", not " + shown_host;
}

// YYYY-MM-DD of a certificate time, which is UTC.
std::string date_text(const ASN1_TIME* time) {
  std::tm tm{};
  // An absent or unreadable time gives an empty string, which certificate_failure_text takes as
  // the cue to leave the date out.
  if (time == nullptr || ASN1_TIME_to_tm(time, &tm) != 1) return {};
  char buf[32];
  const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return std::string(buf, n);
}

}  // namespace

std::string host_port_text(std::string_view host, std::string_view port) {
  std::string out;
  // A colon marks the host as an IPv6 address; one that already starts with a bracket is left as
  // it is, so brackets are never doubled.
  const bool v6 = host.find(':') != std::string_view::npos && !host.starts_with('[');
  if (v6) out += '[';
  out += host;
  if (v6) out += ']';
  out += ':';
  out += port;
  return out;
}

std::string seconds_text(std::chrono::milliseconds duration) {
  const auto ms = duration.count();
  std::string out = std::to_string(ms / 1000);
  if (const auto fraction = ms % 1000; fraction != 0) {
    // Adding 1000 keeps the leading zeros of the fraction: 50 ms gives 1050, then "050", then "05"
    // once trailing zeros go, so the result is "0.05 s". As the fraction is not zero here, a digit
    // always remains.
    std::string digits = std::to_string(1000 + fraction).substr(1);  // three digits
    digits.erase(digits.find_last_not_of('0') + 1);
    out += '.' + digits;
  }
  return out + " s";
}

std::string no_answer_text(std::string_view address, std::chrono::milliseconds limit) {
  return "no answer from " + std::string(address) + " within " + seconds_text(limit);
}

std::string silence_text(std::chrono::milliseconds limit) {
  return "nothing from the server for " + seconds_text(limit);
}

std::string unresolved_text(std::string_view host) {
  return printable_text(host, kMaxShownName) + " does not resolve";
}

std::string server_close_text(std::uint64_t code, std::string_view reason) {
  std::string text = "the server closed the connection (" + std::to_string(code);
  // The reason is the server's own text, so it is escaped and shortened before it is shown.
  if (!reason.empty()) text += ' ' + printable_text(reason, kMaxShownName);
  return text + ")";
}

std::string certificate_failure_text(long verify_error, const X509* failed, const X509* leaf,
                                     std::string_view host) {
  switch (verify_error) {
    case X509_V_ERR_CERT_HAS_EXPIRED: {
      const std::string date = failed ? date_text(X509_get0_notAfter(failed)) : "";
      return date.empty() ? "certificate expired" : "certificate expired on " + date;
    }
    case X509_V_ERR_CERT_NOT_YET_VALID: {
      const std::string date = failed ? date_text(X509_get0_notBefore(failed)) : "";
      return date.empty() ? "certificate not yet valid" : "certificate not valid before " + date;
    }
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return name_mismatch_text(leaf, host);
    default:
      return std::string("certificate not trusted: ") +
             X509_verify_cert_error_string(verify_error);
  }
}

// The limit counts characters of the input, not of the output: an escape such as \x1b counts once
// though it adds four characters, and so does a whole invalid sequence.
std::string printable_text(std::string_view text, std::size_t max_chars) {
  std::string out;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++chars) {
    // Tested only while input remains, so a text of exactly max_chars characters is shown whole,
    // without the dots.
    if (chars == max_chars) {
      out += "...";
      break;
    }
    const utf8::Char c = utf8::decode(text.substr(i));
    if (!c.valid) {
      for (std::size_t k = 0; k < c.length; ++k) {
        out += "\\x";
        append_hex_byte(out, static_cast<unsigned char>(text[i + k]));
      }
    } else if (c.value == '\r') {
      out += "\\r";
    } else if (c.value == '\n') {
      out += "\\n";
    } else if (c.value == '\t') {
      out += "\\t";
    } else if (c.value < 0x20 || c.value == 0x7F) {
      out += "\\x";
      append_hex_byte(out, static_cast<unsigned char>(c.value));
    } else if (c.value >= 0x80 && c.value < 0xA0) {  // C1 controls: a terminal obeys them too
      out += "\\u00";
      append_hex_byte(out, static_cast<unsigned char>(c.value));
    } else {
      out += text.substr(i, c.length);
    }
    // c.length must be at least 1 for valid and invalid input alike, or the loop would not
    // advance.
    i += c.length;
  }
  return out;
}

std::string without_secret(std::string text, std::string_view secret) {
  // find matches an empty string at every position, so without this return the loop would keep
  // inserting stars.
  if (secret.empty()) return text;
  // The search resumes after the three stars just written, so a secret that itself consists of
  // stars is not found again in its own replacement: with "*" as the secret, "a*b" becomes "a***b"
  // and the next search starts at "b".
  for (std::size_t at = text.find(secret); at != std::string::npos;
       at = text.find(secret, at + 3)) {
    text.replace(at, secret.size(), "***");
  }
  return text;
}

}  // namespace tickerloom::feed
