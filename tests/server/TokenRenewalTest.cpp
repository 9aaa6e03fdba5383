#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/DeviceRecords.h"
#include "foundation/LumEventListner.h"
#include "foundation/SettingsHelper.h"
#include "server/APIRequestHeader.h"
#include "server/HttpHelper.h"
#include "server/ServerTestFixture.h"

namespace lumora {
namespace {

using fakecms::Access;
using fakecms::Fault;
using fakecms::RecordedRequest;
using fakecms::Reply;

// One authenticated call of each verb; true when the caller got an answer to use.
struct Verb {
    const char* method;
    std::function<bool()> call;
    // The status the POST core hands back (0: not a POST).
    std::function<int()> postStatus;
};

class TokenRenewalTest : public testing::ServerTest {
protected:
    TokenRenewalTest() {
        for (const char* method : {"GET", "PUT", "POST"})
            server.Handle(
                method, "/guarded", [](const RecordedRequest&) { return Reply::Json(Reply::Envelope("secret data")); },
                Access::Device);
    }

    static std::vector<Verb> Verbs() {
        return {
            {"GET",
             [] {
                 return HttpHelper::HttpGetServiceResponse<LumResponse>("/guarded", APIHelper::APIRequestHeader())
                     .has_value();
             },
             nullptr},
            {"PUT",
             [] {
                 return HttpHelper::HttpPutServiceResponse<LumResponse>("/guarded", {{"a", 1}}, {}, true).has_value();
             },
             nullptr},
            {"POST", nullptr,
             [] {
                 const auto result = HttpHelper::ProcessHttpPostRequest("/guarded", HttpHelper::JsonContent({{"a", 1}}),
                                                                        0, APIHelper::APIRequestHeader());
                 return result.response ? result.response->StatusCode : 0;
             }},
        };
    }

    static bool Answered(const Verb& verb) { return verb.call ? verb.call() : verb.postStatus() == 200; }
    // GET and PUT give no result; the POST core hands back the 401.
    static void ExpectRefused(const Verb& verb) {
        if (verb.call)
            EXPECT_FALSE(verb.call());
        else
            EXPECT_EQ(verb.postStatus(), 401);
    }

    std::vector<RecordedRequest> Guarded(const char* method) {
        std::vector<RecordedRequest> matching;
        for (auto& request : server.RequestsTo("/guarded"))
            if (request.method == method) matching.push_back(request);
        return matching;
    }
};

TEST_F(TokenRenewalTest, RequestWithoutStoredTokenLogsInOnceAndIsResentWithTheNewToken) {
    for (const auto& verb : Verbs()) {
        SCOPED_TRACE(verb.method);
        SettingsHelper::RemoveLocalStorageKey("SeverDeviceAuthToken");
        server.SetCurrentToken("");
        server.ClearRequests();

        EXPECT_TRUE(Answered(verb));
        const auto sent = Guarded(verb.method);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].Header("Authorization").rfind("Bearer", 0), 0u);
        EXPECT_EQ(sent[1].Header("Authorization"), "Bearer " + server.CurrentToken());
        EXPECT_EQ(sent[0].body, sent[1].body);
        EXPECT_EQ(server.RequestsTo("/device/login").size(), 1u);
        EXPECT_EQ(FlatText("SeverDeviceAuthToken"), server.CurrentToken());
    }
}

TEST_F(TokenRenewalTest, ARemovedDeviceIsNotLoggedInAgain) {
    SettingsHelper::RemoveLocalStorageKey("SeverDeviceAuthToken");
    SettingsHelper::RemoveLocalStorageKey("5DeviceIdentifierSeverGenerated");
    for (const auto& verb : Verbs()) {
        SCOPED_TRACE(verb.method);
        server.ClearRequests();

        ExpectRefused(verb);
        EXPECT_EQ(Guarded(verb.method).size(), 1u);
        EXPECT_TRUE(server.RequestsTo("/device/login").empty());
        EXPECT_FALSE(SettingsHelper::GetLocalStorageValue("SeverDeviceAuthToken").has_value());
    }
}

TEST_F(TokenRenewalTest, ResendRefusedAgainEndsWithoutSecondLogin) {
    StoreToken("stale");
    server.Fail("", "/guarded", Fault::Status(401));
    for (const auto& verb : Verbs()) {
        SCOPED_TRACE(verb.method);
        server.ClearRequests();

        ExpectRefused(verb);
        EXPECT_EQ(Guarded(verb.method).size(), 2u);
        EXPECT_EQ(server.RequestsTo("/device/login").size(), 1u);
        EXPECT_EQ(FlatText("SeverDeviceAuthToken"), server.CurrentToken());
    }
}

TEST_F(TokenRenewalTest, ResendAnswered500IsRecordedByPutAndPostOnly) {
    StoreToken("stale");
    for (const auto& verb : Verbs()) {
        SCOPED_TRACE(verb.method);
        server.ClearFaults();
        server.Fail("", "/guarded", Fault::Status(500, 1));
        server.Fail("", "/guarded", Fault::Status(401, 1));
        const auto errorsBefore = DeviceErrors().size();

        if (verb.call)
            EXPECT_FALSE(verb.call());
        else
            EXPECT_EQ(verb.postStatus(), 500);
        EXPECT_EQ(DeviceErrors().size(), errorsBefore + (std::string(verb.method) == "GET" ? 0u : 1u));
    }
}

TEST_F(TokenRenewalTest, RefusedWithoutAuthorizationHeaderIsAnOrdinaryAnswer) {
    const auto envelope = HttpHelper::HttpGetServiceResponse<LumResponse>("/guarded", {});
    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->code, 401);
    EXPECT_EQ(HttpHelper::HttpPutServiceResponse<LumResponse>("/guarded", nullptr, {}, false)->code, 401);
    EXPECT_EQ(HttpHelper::ProcessHttpPostRequest("/guarded", HttpHelper::JsonContent({}), 0, {}).response->StatusCode,
              401);
    EXPECT_TRUE(server.RequestsTo("/device/login").empty());
}

TEST_F(TokenRenewalTest, LoginRefusedDuringRenewalIsRaisedAndEndsTheCall) {
    StoreToken("stale");
    auto device = server.Device();
    device.refusalCode = 5;
    server.SetDevice(device);
    std::mutex mutex;
    std::vector<std::optional<std::int32_t>> codes;
    const auto subscription =
        LumEventListner::AuthenticationStatusChanged().Add([&](const UnauthorizedEventArgs& args) {
            std::lock_guard lock(mutex);
            codes.push_back(args.UnauthorizedCode);
        });

    const auto verbs = Verbs();
    EXPECT_FALSE(verbs[0].call());
    EXPECT_EQ(verbs[2].postStatus(), 401);
    LumEventListner::AuthenticationStatusChanged().Remove(subscription);

    EXPECT_EQ(codes, (std::vector<std::optional<std::int32_t>>{5, 5}));
    EXPECT_EQ(Guarded("GET").size(), 1u);
    EXPECT_EQ(Guarded("POST").size(), 1u);
    EXPECT_EQ(FlatText("SeverDeviceAuthToken"), "stale");
}

// Each login makes the server forget the token before it: requests refused together must not each
// log in, or all but the last resend carry a forgotten token.
TEST_F(TokenRenewalTest, RequestsRefusedTogetherShareOneLoginAndAreAllAnswered) {
    StoreToken("stale");
    server.Fail("POST", "/device/login", Fault::Delay(std::chrono::milliseconds{300}));
    constexpr std::size_t kRequests = 6;
    std::vector<char> answered(kRequests * Verbs().size(), 0);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < answered.size(); ++i)
        threads.emplace_back([&answered, i] { answered[i] = Answered(Verbs()[i % Verbs().size()]); });
    for (auto& thread : threads) thread.join();

    EXPECT_TRUE(std::ranges::all_of(answered, [](char ok) { return ok != 0; }));
    EXPECT_EQ(server.RequestsTo("/device/login").size(), 1u);
    EXPECT_EQ(FlatText("SeverDeviceAuthToken"), server.CurrentToken());
}

}  // namespace
}  // namespace lumora
