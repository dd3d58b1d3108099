/*
 * Loads the simulator's https home page in a web page prepared by
 * AcceptCertificatesOfExtraAuthority and checks it succeeds only when the given authority file
 * holds the authority that signed the simulator's server.
 */
#include "signin/certificate_policy.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "simulated_service.h"
#include "test_certificates.h"
#include "wait_for.h"

namespace corvane {
namespace {

class CertificatePolicyTest : public testing::SimulatedServiceTest {
protected:
    // Whether the simulator's https home page loads in a page that trusts caFile besides the
    // system's authorities.
    bool HomePageLoads(const std::filesystem::path& caFile) {
        QWebEnginePage page(&browser_->Profile());
        AcceptCertificatesOfExtraAuthority(page, caFile);
        std::optional<bool> loaded;
        QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
        page.setUrl(QUrl(QString::fromStdString(simulator_.HttpsBase() + "/")));
        EXPECT_TRUE(testing::WaitFor([&] { return loaded.has_value(); }));
        // A successful load still counts only if the title matches the simulator's home page;
        // value_or turns a timed-out wait into false.
        return loaded.value_or(false) && page.title() == QStringLiteral("Vesk 音乐");
    }
};

TEST_F(CertificatePolicyTest, TrustsTheConfiguredAuthorityOnly) {
    std::string error;
    const auto stranger = vesk_sim::MakeTestCertificates(error);
    ASSERT_TRUE(stranger) << error;
    const std::filesystem::path strangerFile = folder_.Path() / "stranger.pem";
    std::ofstream(strangerFile) << vesk_sim::CertificatePem(stranger->caCertificate.get());

    // An empty path configures no extra authority at all.
    EXPECT_FALSE(HomePageLoads({})) << "no extra authority configured";
    EXPECT_FALSE(HomePageLoads(strangerFile)) << "an authority that did not sign the server";
    EXPECT_TRUE(HomePageLoads(hosts_.extraCaFile)) << "the simulator's own authority";
}

}  // namespace
}  // namespace corvane
