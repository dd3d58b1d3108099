#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <string>

namespace vesk_sim {

struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using CertificatePtr = std::unique_ptr<X509, X509Free>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;

// A throw-away certificate authority and a server certificate it signed for 127.0.0.1 and
// localhost, made fresh at every start so that nothing secret lives in the source tree.
struct TestCertificates {
    KeyPtr caKey;
    CertificatePtr caCertificate;
    KeyPtr serverKey;
    CertificatePtr serverCertificate;
};

// Makes the certificates; nothing on an OpenSSL failure (error says why).
[[nodiscard]] std::unique_ptr<TestCertificates> MakeTestCertificates(std::string& error);

// The certificate in PEM form.
[[nodiscard]] std::string CertificatePem(X509* certificate);

// The certificate in DER form, as a browser hands it over.
[[nodiscard]] std::string CertificateDer(X509* certificate);

}  // namespace vesk_sim
