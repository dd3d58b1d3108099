/*
 * Verifies a DER chain with OpenSSL against a store holding only the CA file's certificates: the
 * first certificate is the leaf, the others go in as untrusted intermediates, and the check adds
 * the TLS-server purpose and a match on the host. The deleter types free every OpenSSL object on
 * each return path.
 */
#include "service/certificate_trust.h"

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>

namespace corvane {
namespace {

struct StoreFree {
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
struct ContextFree {
    void operator()(X509_STORE_CTX* context) const { X509_STORE_CTX_free(context); }
};
struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct StackFree {
    void operator()(STACK_OF(X509) * stack) const { sk_X509_pop_free(stack, X509_free); }
};

// d2i_X509 advances the pointer it is given, hence the local copy; malformed or empty DER gives
// null.
std::unique_ptr<X509, CertificateFree> ParseDer(const std::string& der) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
    return std::unique_ptr<X509, CertificateFree>(
        d2i_X509(nullptr, &bytes, static_cast<long>(der.size())));
}

}  // namespace

bool ChainTrustedByCaFile(const std::vector<std::string>& derChain,
                          const std::filesystem::path& caFile, std::string_view host) {
    if (derChain.empty() || caFile.empty() || host.empty()) {
        return false;
    }
    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    if (!store || X509_STORE_load_file(store.get(), caFile.c_str()) != 1) {
        return false;
    }
    const auto leaf = ParseDer(derChain.front());
    std::unique_ptr<STACK_OF(X509), StackFree> intermediates(sk_X509_new_null());
    if (!leaf || !intermediates) {
        return false;
    }
    for (size_t i = 1; i < derChain.size(); ++i) {
        auto certificate = ParseDer(derChain[i]);
        // Once pushed, the certificate belongs to the stack and is freed with it by
        // sk_X509_pop_free; a failed push leaves it to the unique_ptr.
        if (!certificate || sk_X509_push(intermediates.get(), certificate.get()) == 0) {
            return false;
        }
        // Released only after a successful push, so the certificate is freed exactly once.
        certificate.release();
    }
    std::unique_ptr<X509_STORE_CTX, ContextFree> context(X509_STORE_CTX_new());
    if (!context ||
        X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), intermediates.get()) != 1) {
        return false;
    }
    // The certificate must be one for a TLS server: a client or code-signing certificate of the
    // same authority proves nothing about a server.
    if (X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_SSL_SERVER) != 1) {
        return false;
    }
    X509_VERIFY_PARAM* parameters = X509_STORE_CTX_get0_param(context.get());
    const std::string hostText(host);
    // An address must match an IP entry of the certificate, a name a DNS entry.
    if (X509_VERIFY_PARAM_set1_ip_asc(parameters, hostText.c_str()) != 1 &&
        X509_VERIFY_PARAM_set1_host(parameters, hostText.c_str(), hostText.size()) != 1) {
        return false;
    }
    // The chain, the validity dates, the purpose and the host match are all judged in this one
    // call.
    return X509_verify_cert(context.get()) == 1;
}

}  // namespace corvane
