/*
 * Sends requests to a second fake server that speaks HTTPS, first with its certificate unknown and
 * then with it trusted. The fixture points APIBaseURL at that server, so relative paths given to
 * HttpHelper go there and not to the inherited one.
 */
#include <gtest/gtest.h>

#include "foundation/DeviceRecords.h"
#include "foundation/SettingsHelper.h"
#include "server/HttpHelper.h"
#include "server/ServerTestFixture.h"

namespace lumora {
namespace {

using fakecms::FakeCmsServer;
using fakecms::Reply;

class CertificateTest : public testing::ServerTest {
protected:
    CertificateTest() {
        secure.SetReply("GET", "/thing", Reply::Json(Reply::Envelope("secure")));
        SettingsHelper::SaveLocalStorageValue("APIBaseURL", secure.BaseUrl());
    }

    FakeCmsServer secure{FakeCmsServer::Scheme::Https};
};

TEST_F(CertificateTest, ServerWithUntrustedCertificateIsRefusedAndTheRefusalLogged) {
    EXPECT_FALSE(HttpHelper::HttpGetServiceResponse<LumResponse>("/thing", {}));
    EXPECT_FALSE(HttpHelper::IsCMSServerConnected());
    // The handshake fails before any HTTP request is sent, so the server has nothing to record.
    EXPECT_TRUE(secure.Requests().empty());
    EXPECT_TRUE(Logged("SSL"));
    // The status is blank because no HTTP answer was received.
    EXPECT_TRUE(Logged(secure.BaseUrl() + "/thing (Response Status: )"));
}

TEST_F(CertificateTest, SameServerIsAcceptedOnceItsCertificateIsTrusted) {
    HttpHelper::TransportLimits trusting = ShortLimits();
    trusting.trustedCertificates = secure.CertificateFile();
    HttpHelper::ScopedTransportLimits scoped(trusting);

    const auto answer = HttpHelper::HttpGetServiceResponse<LumResponse>("/thing", {});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->result, "secure");
}

}  // namespace
}  // namespace lumora
