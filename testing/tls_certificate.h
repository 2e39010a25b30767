// A self-signed certificate for loopback HTTPS servers in tests, made with
// OpenSSL the first time it is asked for and kept for the whole process.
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

// A new server context that presents LoopbackCertificate(); the caller frees
// it with SSL_CTX_free. Throws std::runtime_error when OpenSSL refuses.
SSL_CTX* NewServerTlsContext();

}  // namespace cb::testsupport
