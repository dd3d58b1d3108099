/*
 * Checks ChainTrustedByCaFile with two separately generated authorities: a chain is trusted only
 * when its server certificate was signed by the authority in the file and is valid for the host
 * asked about. The fixture writes only ours_' authority to ca.pem, while theirs_ supplies
 * certificates that must be refused.
 */
#include "service/certificate_trust.h"

#include <gtest/gtest.h>
#include <openssl/x509.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "test_certificates.h"

namespace corvane {
namespace {

// Two unrelated authorities, each with a server certificate for 127.0.0.1 and localhost.
class CertificateTrustTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ours_ = vesk_sim::MakeTestCertificates(error);
        // Both calls share error, so the message printed on failure is whichever the last failing
        // call set.
        theirs_ = vesk_sim::MakeTestCertificates(error);
        ASSERT_TRUE(ours_ && theirs_) << error;
        caFile_ = folder_.Path() / "ca.pem";
        std::ofstream(caFile_) << vesk_sim::CertificatePem(ours_->caCertificate.get());
    }

    testing::TempFolder folder_;
    std::unique_ptr<vesk_sim::TestCertificates> ours_;
    std::unique_ptr<vesk_sim::TestCertificates> theirs_;
    std::filesystem::path caFile_;
};

TEST_F(CertificateTrustTest, AcceptsOnlyChainsOfTheConfiguredAuthorityForTheRightHost) {
    const std::string ourServer = vesk_sim::CertificateDer(ours_->serverCertificate.get());
    const std::string theirServer = vesk_sim::CertificateDer(theirs_->serverCertificate.get());
    const std::string theirCa = vesk_sim::CertificateDer(theirs_->caCertificate.get());
    struct Case {
        const char* what;
        std::vector<std::string> chain;
        const char* host;
        bool trusted;
    } cases[] = {
        {"our server by address", {ourServer}, "127.0.0.1", true},
        {"our server by name", {ourServer}, "localhost", true},
        {"our server under a name it does not carry", {ourServer}, "y.vesk.example", false},
        {"our server under another address", {ourServer}, "127.0.0.2", false},
        {"a stranger's server", {theirServer}, "127.0.0.1", false},
        {"a stranger's server with its own authority in the chain",
         {theirServer, theirCa},
         "127.0.0.1",
         false},
        {"bytes that are no certificate", {"not a certificate"}, "127.0.0.1", false},
        {"an empty chain", {}, "127.0.0.1", false},
        {"no host", {ourServer}, "", false},
    };
    // A stranger's authority placed in the chain itself does not make that chain trusted; only the
    // file counts, and empty chains, non-certificate bytes and an empty host are refused.
    for (const Case& c : cases) {
        EXPECT_EQ(ChainTrustedByCaFile(c.chain, caFile_, c.host), c.trusted) << c.what;
    }
}

TEST_F(CertificateTrustTest, TrustsNothingWithoutAReadableAuthorityFile) {
    const std::vector<std::string> chain{vesk_sim::CertificateDer(ours_->serverCertificate.get())};
    const std::filesystem::path garbage = folder_.Path() / "garbage.pem";
    // A PEM frame whose body is no certificate.
    std::ofstream(garbage) << "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n";
    // No path, a missing file and that unparsable file each leave even our own server untrusted.
    for (const std::filesystem::path& file :
         {std::filesystem::path(), folder_.Path() / "missing.pem", garbage}) {
        EXPECT_FALSE(ChainTrustedByCaFile(chain, file, "127.0.0.1")) << file;
    }
}

}  // namespace
}  // namespace corvane
