/*
 * Builds P-256 certificates for loopback TLS servers with OpenSSL and hands them out as PEM text.
 * MakeCertificate creates a fresh key and an X.509 v3 certificate, signs it with its own key or a
 * given issuer's, and writes both as PEM. LoopbackCertificate and LoopbackAuthority make theirs on
 * first call and keep them in function-local statics; the authority's PEM is parsed back to sign
 * the leaf. NewServerTlsContext loads a TestCertificate into a new server context. OpenSSL objects
 * live in unique_ptrs with the matching free function, and Check turns any failed step into
 * std::runtime_error.
 */
#include "testing/tls_certificate.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace cb::testsupport {
namespace {

// Wraps an OpenSSL free function as a deleter type, so each unique_ptr alias frees its object with
// the matching call.
template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

std::string BioText(BIO* bio) {
  char* data = nullptr;
  // BIO_get_mem_data returns the length and points data at the BIO's own buffer, so the bytes are
  // copied before the BIO is freed.
  long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(size));
}

// Where a certificate comes from: itself (self-signed) or an authority's key.
struct Issuer {
  // Both null means self-signed: MakeCertificate then uses the new certificate and key in their
  // place.
  X509* cert = nullptr;
  EVP_PKEY* key = nullptr;
};

void AddExtension(X509* cert, X509V3_CTX* context, int nid, const char* value) {
  ExtPtr extension(X509V3_EXT_conf_nid(nullptr, context, nid, value));
  Check(extension != nullptr, "extension");
  // X509_add_ext stores its own copy, so ExtPtr may free this one; -1 appends it after any
  // existing extensions.
  X509_add_ext(cert, extension.get(), -1);
}

CertPtr ReadCert(const std::string& pem) {
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  // Null when the PEM cannot be parsed; callers check with Check.
  return CertPtr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

KeyPtr ReadKey(const std::string& pem) {
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  return KeyPtr(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

// A certificate for 127.0.0.1 (or, as `authority`, one that may sign others),
// signed by `issuer` or by its own key.
TestCertificate MakeCertificate(Issuer issuer = {}, bool authority = false) {
  // An EC key takes a millisecond where RSA takes a good part of a second.
  KeyPtr key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "key generation");

  CertPtr cert(X509_new());
  Check(cert != nullptr, "X509_new");
  // Version value 2 means X.509 v3, the version that carries extensions.
  X509_set_version(cert.get(), 2);
  unsigned char serial[8];
  RAND_bytes(serial, sizeof serial);
  // Clearing the top bit keeps the random 64-bit serial positive, since the integer is signed.
  serial[0] &= 0x7F;
  BIGNUM* serialNumber = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(serialNumber, X509_get_serialNumber(cert.get()));
  BN_free(serialNumber);
  // Valid from one hour before now until 24 hours after.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  X509_set_pubkey(cert.get(), key.get());

  X509_NAME* name = X509_get_subject_name(cert.get());
  const char* commonName = authority ? "card-browser test authority" : "127.0.0.1";
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  // Without an issuer, the certificate names itself as issuer and is signed with its own new key.
  X509* issuerCert = issuer.cert != nullptr ? issuer.cert : cert.get();
  EVP_PKEY* issuerKey = issuer.key != nullptr ? issuer.key : key.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(issuerCert));

  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The context gives extensions such as the authority key identifier access to the issuer's
  // certificate.
  X509V3_set_ctx(&context, issuerCert, cert.get(), nullptr, nullptr, 0);
  if (authority) {
    AddExtension(cert.get(), &context, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), &context, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(cert.get(), &context, NID_subject_key_identifier, "hash");
  } else {
    AddExtension(cert.get(), &context, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    if (issuer.cert != nullptr) {
      AddExtension(cert.get(), &context, NID_basic_constraints, "CA:FALSE");
      AddExtension(cert.get(), &context, NID_authority_key_identifier, "keyid:always");
    }
  }
  Check(X509_sign(cert.get(), issuerKey, EVP_sha256()) > 0, "signing");

  TestCertificate result;
  BioPtr keyBio(BIO_new(BIO_s_mem()));
  Check(PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr,
                                 nullptr) == 1,
        "key PEM");
  result.keyPem = BioText(keyBio.get());
  BioPtr certBio(BIO_new(BIO_s_mem()));
  Check(PEM_write_bio_X509(certBio.get(), cert.get()) == 1, "certificate PEM");
  result.certPem = BioText(certBio.get());
  return result;
}

}  // namespace

const TestCertificate& LoopbackCertificate() {
  // A function-local static is made once even under concurrent first calls; if MakeCertificate
  // throws, it stays unmade and the next call tries again.
  static const TestCertificate certificate = MakeCertificate();
  return certificate;
}

const TestAuthority& LoopbackAuthority() {
  static const TestAuthority made = [] {
    TestAuthority result;
    result.authority = MakeCertificate({}, /*authority=*/true);
    // The authority exists only as PEM text, so its certificate and key are parsed back to sign
    // the leaf.
    CertPtr cert = ReadCert(result.authority.certPem);
    KeyPtr key = ReadKey(result.authority.keyPem);
    Check(cert != nullptr && key != nullptr, "reading the authority");
    result.leaf = MakeCertificate({cert.get(), key.get()});
    return result;
  }();
  return made;
}

SSL_CTX* NewServerTlsContext() { return NewServerTlsContext(LoopbackCertificate()); }

SSL_CTX* NewServerTlsContext(const TestCertificate& certificate) {
  std::unique_ptr<SSL_CTX, Deleter<SSL_CTX_free>> context(SSL_CTX_new(TLS_server_method()));
  Check(context != nullptr, "SSL_CTX_new");

  CertPtr cert = ReadCert(certificate.certPem);
  KeyPtr key = ReadKey(certificate.keyPem);
  Check(cert != nullptr && key != nullptr, "reading PEM");
  // SSL_CTX_use_certificate and SSL_CTX_use_PrivateKey take their own references, so cert and key
  // may be freed on return.
  Check(SSL_CTX_use_certificate(context.get(), cert.get()) == 1, "use certificate");
  Check(SSL_CTX_use_PrivateKey(context.get(), key.get()) == 1, "use key");
  // Ownership passes to the caller only after every step succeeds; a throw before this frees the
  // context.
  return context.release();
}

}  // namespace cb::testsupport
