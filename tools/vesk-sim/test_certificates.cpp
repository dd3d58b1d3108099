#include "test_certificates.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

namespace vesk_sim {
namespace {

constexpr long kValiditySeconds = 30L * 24 * 3600;

// Builds the extension from its text form, taking issuer-derived values from issuer, then adds it
// to the certificate. The built extension is freed here whether or not adding succeeded. No config
// database is set, so values cannot refer to config sections.
bool AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr) {
        return false;
    }
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

CertificatePtr NewCertificate(EVP_PKEY* key, const char* commonName) {
    CertificatePtr certificate(X509_new());
    if (!certificate) {
        return nullptr;
    }
    // Version value 2 means X.509 v3, which extensions require.
    X509_set_version(certificate.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the 16-byte serial a positive ASN.1 integer.
    serial[0] &= 0x7F;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    // Valid from one hour before creation until kValiditySeconds (30 days) after it, so a client
    // clock running slightly behind still falls inside.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), kValiditySeconds);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Vesk simulator"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    return certificate;
}

std::string OpenSslError(const char* what) {
    char text[256] = {};
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    return std::string(what) + ": " + text;
}

}  // namespace

std::unique_ptr<TestCertificates> MakeTestCertificates(std::string& error) {
    auto made = std::make_unique<TestCertificates>();
    made->caKey.reset(EVP_EC_gen("P-256"));
    made->serverKey.reset(EVP_EC_gen("P-256"));
    if (!made->caKey || !made->serverKey) {
        error = OpenSslError("key generation");
        return nullptr;
    }
    made->caCertificate = NewCertificate(made->caKey.get(), "Vesk Simulator Test CA");
    made->serverCertificate = NewCertificate(made->serverKey.get(), "127.0.0.1");
    if (!made->caCertificate || !made->serverCertificate) {
        error = OpenSslError("certificate");
        return nullptr;
    }
    X509* ca = made->caCertificate.get();
    X509* server = made->serverCertificate.get();
    X509_set_issuer_name(ca, X509_get_subject_name(ca));
    X509_set_issuer_name(server, X509_get_subject_name(ca));
    // Order matters: the CA's subject key identifier must exist before "keyid:always" copies it
    // into the server's authority key identifier. The && chain stops at the first failure.
    const bool extended =
        AddExtension(ca, ca, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") &&
        AddExtension(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign") &&
        AddExtension(ca, ca, NID_subject_key_identifier, "hash") &&
        AddExtension(server, ca, NID_basic_constraints, "critical,CA:FALSE") &&
        AddExtension(server, ca, NID_key_usage, "critical,digitalSignature") &&
        AddExtension(server, ca, NID_ext_key_usage, "serverAuth") &&
        AddExtension(server, ca, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
        AddExtension(server, ca, NID_authority_key_identifier, "keyid:always");
    // Both certificates are signed with the CA key, so the server certificate chains to
    // caCertificate.
    if (!extended || X509_sign(ca, made->caKey.get(), EVP_sha256()) == 0 ||
        X509_sign(server, made->caKey.get(), EVP_sha256()) == 0) {
        error = OpenSslError("signing");
        return nullptr;
    }
    return made;
}

std::string CertificatePem(X509* certificate) {
    BIO* memory = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(memory, certificate);
    char* data = nullptr;
    // data points into the BIO's own memory, so it is copied before BIO_free.
    const long length = BIO_get_mem_data(memory, &data);
    std::string pem(data, static_cast<size_t>(length));
    BIO_free(memory);
    return pem;
}

std::string CertificateDer(X509* certificate) {
    unsigned char* bytes = nullptr;
    // Given a null pointer, i2d_X509 allocates the buffer, which is released with OPENSSL_free. A
    // failed encoding gives an empty string.
    const int length = i2d_X509(certificate, &bytes);
    std::string der(reinterpret_cast<const char*>(bytes), length > 0 ? length : 0);
    OPENSSL_free(bytes);
    return der;
}

}  // namespace vesk_sim
