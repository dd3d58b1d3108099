// The login browser's own trust decision takes only certificates meant for a TLS server: one
// the configured authority signed for client authentication or code signing does not do.
#include <gtest/gtest.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>

#include "service/certificate_trust.h"
#include "support/temp_folder.h"
#include "test_certificates.h"

namespace corvane {
namespace {

// The authority's server certificate with its extended key usage replaced (none for empty),
// signed again by the authority.
std::string WithKeyUsage(const vesk_sim::TestCertificates& made, const char* usage) {
    vesk_sim::CertificatePtr copy(X509_dup(made.serverCertificate.get()));
    const int at = X509_get_ext_by_NID(copy.get(), NID_ext_key_usage, -1);
    if (at >= 0) {
        X509_EXTENSION_free(X509_delete_ext(copy.get(), at));
    }
    if (*usage != '\0') {
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, made.caCertificate.get(), copy.get(), nullptr, nullptr, 0);
        X509_EXTENSION* extension =
            X509V3_EXT_conf_nid(nullptr, &context, NID_ext_key_usage, usage);
        EXPECT_NE(extension, nullptr);
        X509_add_ext(copy.get(), extension, -1);
        X509_EXTENSION_free(extension);
    }
    EXPECT_NE(X509_sign(copy.get(), made.caKey.get(), EVP_sha256()), 0);
    return vesk_sim::CertificateDer(copy.get());
}

TEST(HardenCertificatePurpose, OnlyServerCertificatesOfTheAuthorityAreTrusted) {
    std::string error;
    const auto made = vesk_sim::MakeTestCertificates(error);
    ASSERT_TRUE(made) << error;
    testing::TempFolder folder;
    const std::filesystem::path caFile = folder.Path() / "ca.pem";
    std::ofstream(caFile) << vesk_sim::CertificatePem(made->caCertificate.get());
    struct Case {
        const char* usage;
        bool trusted;
    };
    const Case cases[] = {
        {"serverAuth", true},
        {"serverAuth,clientAuth", true},
        {"", true},  // no extended usage: not restricted
        {"clientAuth", false},
        {"codeSigning", false},
        {"emailProtection", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChainTrustedByCaFile({WithKeyUsage(*made, c.usage)}, caFile, "127.0.0.1"),
                  c.trusted)
            << c.usage;
    }
}

}  // namespace
}  // namespace corvane
