/*
 * Builds a small set of certificates with OpenSSL in a fresh temporary folder and points
 * SSL_CERT_FILE at its CA. Two self-signed CAs are made in memory first, then five server
 * certificates are issued from them and written as PEM pairs. Only the first CA's certificate
 * reaches the disk, so a chain to the second cannot be verified from ca_file. A failure at any
 * step travels back as an empty Issued or a false result and leaves ok false.
 */
#include "support/test_certs.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

namespace tickerloom::test {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

// Both members are null when issuing failed, so callers test cert before use.
struct Issued {
  Key key;
  Cert cert;
};

constexpr long kDay = 24 * 60 * 60;

// The context lets OpenSSL derive values such as key identifiers from the two certificates.
// X509_add_ext stores a copy, so ext is freed whether or not adding worked.
bool add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// A certificate for common_name; self-signed when issuer is null. sans empty makes a CA.
Issued issue(const char* common_name, const char* sans, const Issued* issuer, long not_before,
             long not_after, long serial) {
  Issued out;
  out.key.reset(EVP_EC_gen("P-256"));
  out.cert.reset(X509_new());
  X509* c = out.cert.get();
  if (!out.key || !c) return {};
  // The version field counts from zero: 2 means X.509 v3, which extensions require.
  X509_set_version(c, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
  // Both limits are offsets in seconds from now: -3 * kDay and -kDay give a certificate that ran
  // out a day ago.
  X509_gmtime_adj(X509_getm_notBefore(c), not_before);
  X509_gmtime_adj(X509_getm_notAfter(c), not_after);
  X509_set_pubkey(c, out.key.get());
  X509_NAME* name = X509_get_subject_name(c);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  X509* issuer_cert = issuer ? issuer->cert.get() : c;
  EVP_PKEY* issuer_key = issuer ? issuer->key.get() : out.key.get();
  // The subject must be filled in by now, since a self-signed certificate copies its own.
  X509_set_issuer_name(c, X509_get_subject_name(issuer_cert));

  // The subject identifier hashes the public key set above. It comes first because a self-signed
  // certificate's authority identifier is read from it.
  bool ok = add_extension(c, issuer_cert, NID_subject_key_identifier, "hash") &&
            add_extension(c, issuer_cert, NID_authority_key_identifier, "keyid:always");
  if (sans == nullptr) {
    ok = ok && add_extension(c, issuer_cert, NID_basic_constraints, "critical,CA:TRUE") &&
         add_extension(c, issuer_cert, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    ok = ok && add_extension(c, issuer_cert, NID_basic_constraints, "critical,CA:FALSE") &&
         add_extension(c, issuer_cert, NID_key_usage, "critical,digitalSignature") &&
         add_extension(c, issuer_cert, NID_ext_key_usage, "serverAuth") &&
         add_extension(c, issuer_cert, NID_subject_alt_name, sans);
  }
  // Signing comes last because the signature covers every field and extension.
  if (!ok || X509_sign(c, issuer_key, EVP_sha256()) == 0) return {};
  return out;
}

bool write_cert(const std::string& path, X509* cert) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  const bool ok = PEM_write_X509(f, cert) == 1;
  // fclose runs first, so the file is closed even after a failed write, and a failed flush counts
  // as failure.
  return std::fclose(f) == 0 && ok;
}

bool write_key(const std::string& path, EVP_PKEY* key) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  const bool ok = PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  return std::fclose(f) == 0 && ok;
}

bool write_pair(const std::string& dir, const char* name, const Issued& issued, CertFiles& out) {
  out.cert = dir + "/" + name + ".pem";
  out.key = dir + "/" + name + ".key";
  return issued.cert && write_cert(out.cert, issued.cert.get()) &&
         write_key(out.key, issued.key.get());
}

}  // namespace

TestCertificates::TestCertificates() {
  std::string templ = (std::filesystem::temp_directory_path() / "tickerloom-pki-XXXXXX").string();
  // dir stays empty here, so the destructor removes nothing.
  if (mkdtemp(templ.data()) == nullptr) return;
  dir = templ;

  const char* good_names = "IP:127.0.0.1,DNS:localhost";
  const Issued ca = issue("tickerloom test CA", nullptr, nullptr, -kDay, 30 * kDay, 1);
  const Issued stranger = issue("tickerloom stranger CA", nullptr, nullptr, -kDay, 30 * kDay, 2);
  // Issuing below reads the CA's subject and key, so neither CA may be empty.
  if (!ca.cert || !stranger.cert) return;
  ca_file = dir + "/ca.pem";
  ok = write_cert(ca_file, ca.cert.get()) &&
       write_pair(dir, "good", issue("localhost", good_names, &ca, -kDay, 30 * kDay, 10), good) &&
       write_pair(dir, "wrong-name",
                  issue("other.invalid", "DNS:other.invalid,IP:10.9.9.9", &ca, -kDay, 30 * kDay, 11),
                  wrong_name) &&
       write_pair(dir, "expired", issue("localhost", good_names, &ca, -3 * kDay, -kDay, 12),
                  expired) &&
       write_pair(dir, "untrusted",
                  issue("localhost", good_names, &stranger, -kDay, 30 * kDay, 13), untrusted) &&
       write_pair(dir, "ip-as-dns",
                  issue("127.0.0.1", "DNS:127.0.0.1", &ca, -kDay, 30 * kDay, 14), ip_as_dns);
}

TestCertificates::~TestCertificates() {
  if (!dir.empty()) {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(dir, ignored);
  }
}

TrustedCertificates::TrustedCertificates() {
  // The base constructor has already set ca_file. The old value is copied because setenv may
  // invalidate getenv's pointer.
  if (const char* old = std::getenv("SSL_CERT_FILE")) saved = old;
  setenv("SSL_CERT_FILE", ca_file.c_str(), 1);
}

// This body runs before the base destructor, so the variable is restored before the folder goes.
TrustedCertificates::~TrustedCertificates() {
  if (saved) {
    setenv("SSL_CERT_FILE", saved->c_str(), 1);
  } else {
    unsetenv("SSL_CERT_FILE");
  }
}

std::string day_before(std::time_t t) {
  t -= kDay;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

}  // namespace tickerloom::test
