// Certificates for loopback HTTPS servers in tests, made with OpenSSL the
// first time they are asked for and kept for the whole process: a
// self-signed one, and one signed by a test authority that a client can be
// told to trust.
#pragma once

#include <string>

typedef struct ssl_ctx_st SSL_CTX;

namespace cb::testsupport {

struct TestCertificate {
  std::string keyPem;   // the private key (EC P-256), PEM
  std::string certPem;  // the certificate for CN 127.0.0.1, alt names 127.0.0.1 and localhost, PEM
};

// The process's test certificate; made once (thread-safe), valid for a day.
const TestCertificate& LoopbackCertificate();

// A test authority (its certificate may sign others) and a certificate for
// 127.0.0.1 signed by it; made once (thread-safe), valid for a day.
struct TestAuthority {
  TestCertificate authority;  // write authority.certPem to a file to trust it
  TestCertificate leaf;
};
const TestAuthority& LoopbackAuthority();

// A new server context that presents LoopbackCertificate() (or `certificate`);
// the caller frees it with SSL_CTX_free. Throws std::runtime_error when
// OpenSSL refuses.
SSL_CTX* NewServerTlsContext();
SSL_CTX* NewServerTlsContext(const TestCertificate& certificate);

}  // namespace cb::testsupport
