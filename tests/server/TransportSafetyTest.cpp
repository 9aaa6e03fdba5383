/*
 * Exercises the limits of the HTTP client against two local fake servers, one plain and one HTTPS.
 * The fixture installs its limits before each test body runs. The tests then set canned replies,
 * make a request through HttpHelper and look at both the returned value and the log. A rejected
 * answer must give an empty result or an exception and must leave a log line, while a similar
 * answer within the rules still gets through.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/DeviceRecords.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"
#include "server/HttpDownloads.h"
#include "server/HttpHelper.h"
#include "server/OutsideServices.h"
#include "server/ServerTestFixture.h"

namespace lumora {
namespace {

using fakecms::FakeCmsServer;
using fakecms::Reply;

constexpr std::size_t kAnswerLimit = 256 * 1024;

class TransportSafetyTest : public testing::ServerTest {
protected:
    // The member secure is already built when this body runs, so its certificate file can be named
    // in the limits.
    TransportSafetyTest() {
        HttpHelper::TransportLimits limits = ShortLimits();
        limits.answerLimit = kAnswerLimit;
        limits.trustedCertificates = secure.CertificateFile();
        scoped = std::make_unique<HttpHelper::ScopedTransportLimits>(limits);
    }

    // An envelope whose text is about size bytes long; spaces compress to almost nothing on the way.
    static Reply AnswerOfSize(std::size_t size) { return Reply::Json(Reply::Envelope(std::string(size, ' '))); }

    static Reply RedirectTo(const std::string& address) {
        Reply reply;
        reply.status = 302;
        reply.headers = {{"Location", address}};
        return reply;
    }

    // Declared before scoped, so the limits that name its certificate file are withdrawn before
    // this server is destroyed.
    FakeCmsServer secure{FakeCmsServer::Scheme::Https};
    std::unique_ptr<HttpHelper::ScopedTransportLimits> scoped;
};

TEST_F(TransportSafetyTest, AnAnswerLargerThanTheLimitOnceDecodedFailsItsRequestWithALogLine) {
    // The texts are 131072 and 2097152 bytes against a limit of 262144. Since the spaces shrink so
    // much in transit, only a count of decoded bytes can reject the second.
    server.SetReply("GET", "/small", AnswerOfSize(kAnswerLimit / 2));
    server.SetReply("GET", "/huge", AnswerOfSize(kAnswerLimit * 8));

    const auto small = HttpHelper::HttpGetServiceResponse<LumResponse>("/small", {});
    ASSERT_TRUE(small);
    EXPECT_EQ(small->result.get<std::string>().size(), kAnswerLimit / 2);

    EXPECT_FALSE(HttpHelper::HttpGetServiceResponse<LumResponse>("/huge", {}));
    EXPECT_TRUE(Logged("the answer holds more than " + std::to_string(kAnswerLimit) + " bytes"));
    EXPECT_TRUE(Logged(server.BaseUrl() + "/huge"));
    // The small answer has a run of only 131072 spaces, so a run of 262144 could come only from
    // the rejected answer. A missing dump passes too.
    EXPECT_FALSE(Dump("LumResponse").value_or("").find(std::string(kAnswerLimit, ' ')) != std::string::npos);
}

TEST_F(TransportSafetyTest, AServiceAnswerIsHeldToTheServiceLimitWithALogLine) {
    // Starting from the current limits keeps the fixture's certificate and general limit, so only
    // the service limit changes.
    HttpHelper::TransportLimits limits = HttpHelper::CurrentTransportLimits();
    limits.serviceAnswerLimit = kAnswerLimit / 4;
    const HttpHelper::ScopedTransportLimits serviceLimits(limits);
    // 131072 bytes of text lie between the service limit of 65536 and the general limit of 262144,
    // so the same address must pass one way and fail the other.
    server.SetReply("GET", "/feed", AnswerOfSize(kAnswerLimit / 2));
    const std::string feed = server.BaseUrl() + "/feed";
    const std::string tooLarge = "the answer holds more than " + std::to_string(kAnswerLimit / 4) + " bytes";

    EXPECT_GT(HttpHelper::GetOutsideText(feed).size(), kAnswerLimit / 2);
    try {
        HttpHelper::GetServiceText(feed);
        ADD_FAILURE() << "a service answer above its limit was read";
    } catch (const std::runtime_error& failure) {
        EXPECT_NE(std::string(failure.what()).find(tooLarge), std::string::npos) << failure.what();
    }
    // Here the oversized answer shows as an empty result, where GetServiceText throws.
    EXPECT_FALSE(HttpHelper::HttpGetServiceResponse<LumResponse>(HttpHelper::AbsoluteUri{feed}));
    EXPECT_TRUE(Logged(tooLarge));
    EXPECT_TRUE(Logged(feed));
}

TEST_F(TransportSafetyTest, ARedirectFromHttpsToPlainHttpIsRefused) {
    // The plain target has a valid reply, so a followed redirect would succeed and be recorded;
    // the empty request lists below prove that it was never asked.
    server.SetReply("GET", "/thing", Reply::Json(Reply::Envelope("plain")));
    secure.SetReply("GET", "/other", Reply::Json(Reply::Envelope("secure")));
    secure.SetReply("GET", "/down", RedirectTo(server.BaseUrl() + "/thing"));
    secure.SetReply("GET", "/across", RedirectTo(secure.BaseUrl() + "/other"));
    server.SetReply("GET", "/up", RedirectTo(secure.BaseUrl() + "/other"));

    // Relative paths go to the stored base address, so this makes the requests start on HTTPS.
    SettingsHelper::SaveLocalStorageValue("APIBaseURL", secure.BaseUrl());
    EXPECT_FALSE(HttpHelper::HttpGetServiceResponse<LumResponse>("/down", {}));
    EXPECT_TRUE(server.RequestsTo("/thing").empty());
    EXPECT_TRUE(Logged(secure.BaseUrl() + "/down"));
    EXPECT_FALSE(HttpHelper::HttpGetDataFile(secure.BaseUrl() + "/down", 2));
    EXPECT_TRUE(server.RequestsTo("/thing").empty());

    const auto across = HttpHelper::HttpGetServiceResponse<LumResponse>("/across", {});
    ASSERT_TRUE(across);
    EXPECT_EQ(across->result, "secure");
    // Back to the plain server, to show that a redirect up to HTTPS is still followed.
    SettingsHelper::SaveLocalStorageValue("APIBaseURL", server.BaseUrl());
    const auto up = HttpHelper::HttpGetServiceResponse<LumResponse>("/up", {});
    ASSERT_TRUE(up);
    EXPECT_EQ(up->result, "secure");
}

}  // namespace
}  // namespace lumora
