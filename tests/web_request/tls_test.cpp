// Certificates are verified: the simulator's HTTPS listener is trusted only with its CA file.
#include <gtest/gtest.h>

#include "platform/cookie_store.h"
#include "platform/http_transport.h"
#include "simulator.h"
#include "web/web_request_com.h"
#include "web/web_request_inet.h"

namespace corvane {
namespace {

class TlsTest : public ::testing::Test {
protected:
    // Both simulators are started once for the whole suite and shared by its tests;
    // TearDownTestSuite deletes them.
    static void SetUpTestSuite() {
        simulator_ = new vesk_sim::Simulator();
        std::string error;
        ASSERT_TRUE(simulator_->Start(error)) << error;
        other_ = new vesk_sim::Simulator();
        ASSERT_TRUE(other_->Start(error)) << error;
    }
    static void TearDownTestSuite() {
        delete simulator_;
        delete other_;
    }
    static std::string HomeUrl() { return simulator_->HttpsBase() + "/"; }

    static vesk_sim::Simulator* simulator_;
    static vesk_sim::Simulator* other_;  // another CA, unknown to the first simulator
};
vesk_sim::Simulator* TlsTest::simulator_ = nullptr;
vesk_sim::Simulator* TlsTest::other_ = nullptr;

TEST_F(TlsTest, UnknownCaIsRefusedByBothRoutines) {
    // An empty CA file leaves only the system's roots, and the second simulator's CA is a
    // different one; in both cases each routine returns an empty body and the COM one leaves
    // status 0.
    for (const std::string& caFile : {std::string(), other_->CaFile().string()}) {
        ComRequest com{.url = HomeUrl()};
        EXPECT_EQ(WebRequestCom(com, caFile), "") << caFile;
        EXPECT_EQ(com.status, 0) << caFile;

        CookieStore store;
        InetRequest inet{.url = HomeUrl()};
        EXPECT_EQ(WebRequestInet(inet, store, caFile), "") << caFile;
    }
    // HttpGetBytes with no CA file fails the same way.
    EXPECT_EQ(HttpGetBytes(HomeUrl()), std::nullopt);
}

TEST_F(TlsTest, ConfiguredCaIsTrustedBesidesTheSystemOnes) {
    const std::string caFile = simulator_->CaFile().string();
    ComRequest com{.url = HomeUrl()};
    // With the right CA file the home page comes back, and its text contains Vesk.
    EXPECT_NE(WebRequestCom(com, caFile).find("Vesk"), std::string::npos);
    EXPECT_EQ(com.status, 200);

    CookieStore store;
    InetRequest inet{.url = HomeUrl()};
    EXPECT_NE(WebRequestInet(inet, store, caFile).find("Vesk"), std::string::npos);
    ASSERT_TRUE(HttpGetBytes(HomeUrl(), caFile).has_value());
}

TEST_F(TlsTest, CertificateNameMustMatchTheHost) {
    // The certificate names 127.0.0.1 and localhost; a different name for the same address
    // is refused even with the right CA.
    const std::string caFile = simulator_->CaFile().string();
    HttpRequest request;
    request.url = "https://localhost:" + std::to_string(simulator_->HttpsPort()) + "/";
    request.extraCaFile = caFile;
    EXPECT_TRUE(SendHttpRequest(request).completed);

    HttpRequest misnamed;
    misnamed.url = "https://127.0.0.2:" + std::to_string(simulator_->HttpsPort()) + "/";
    misnamed.extraCaFile = caFile;
    // Same listener and same CA, but the name check fails, so the response reports no completion
    // and carries an error text.
    const HttpResponse refused = SendHttpRequest(misnamed);
    EXPECT_FALSE(refused.completed);
    EXPECT_FALSE(refused.error.empty());
}

TEST_F(TlsTest, MissingCaFileIsAFailureNotAnOpenDoor) {
    ComRequest com{.url = HomeUrl()};
    // A CA file that cannot be read makes the request fail with an empty body instead of skipping
    // verification.
    EXPECT_EQ(WebRequestCom(com, "/nonexistent/ca.pem"), "");
}

}  // namespace
}  // namespace corvane
