#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "foundation/DeviceRecords.h"
#include "platform/Clock.h"
#include "server/HttpHelper.h"
#include "server/ServerTestFixture.h"

namespace lumora {
namespace {

using fakecms::FakeCmsServer;
using fakecms::Fault;
using fakecms::Reply;
using namespace std::chrono_literals;

class ServerSelectionTest : public testing::ServerTest {
protected:
    ServerSelectionTest() {
        server.SetReply("GET", "/thing", Reply::Json(Reply::Envelope("cloud")));
        local.SetReply("GET", "/thing", Reply::Json(Reply::Envelope("local")));
    }

    std::optional<LumResponse> GetThing() { return HttpHelper::HttpGetServiceResponse<LumResponse>("/thing", {}); }

    FakeCmsServer local;
};

TEST_F(ServerSelectionTest, WithoutLocalServerAddressEveryRequestGoesToTheCloudWithoutProbe) {
    for (const char* address : {"", "   "}) {
        SCOPED_TRACE(address);
        SetLocalServer(address);
        server.ClearRequests();

        const auto answer = GetThing();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->result, "cloud");
        ASSERT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(server.Requests()[0].path, "/thing");
        EXPECT_FALSE(HttpHelper::GetLocalServerUrl());
        EXPECT_FALSE(HttpHelper::IsLocalServerConnected());
    }
    EXPECT_TRUE(local.Requests().empty());

    server.Fail("GET", "/api-version", Fault::Status(503));
    EXPECT_FALSE(HttpHelper::IsConnected());
    server.ClearFaults();
    EXPECT_TRUE(HttpHelper::IsConnected());
}

TEST_F(ServerSelectionTest, LocalServerServesOnlyWhenItsProbeAnswers200) {
    struct Case {
        const char* name;
        std::optional<Fault> probeFault;
        const char* servedBy;
    };
    const Case cases[] = {
        {"probe 200", std::nullopt, "local"},
        {"probe 404", Fault::Status(404), "cloud"},
        {"probe too slow", Fault::Delay(1s), "cloud"},
    };
    SetLocalServer(local.HostAndPort());
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        local.ClearFaults();
        if (test.probeFault) local.Fail("GET", "/api-version", *test.probeFault);

        const auto answer = GetThing();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->result, test.servedBy);
    }
    EXPECT_EQ(local.RequestsTo("/api-version").size(), 3u);
    EXPECT_EQ(local.RequestsTo("/thing").size(), 1u);
    EXPECT_EQ(server.RequestsTo("/thing").size(), 2u);
    EXPECT_TRUE(server.RequestsTo("/api-version").empty());
    EXPECT_TRUE(
        Logged("API timeout occured calling http://" + local.HostAndPort() + "/api-version (Response Status: )"));
}

TEST_F(ServerSelectionTest, IsConnectedAsksTheCloudOnlyWhenTheLocalServerFails) {
    SetLocalServer(local.HostAndPort());
    EXPECT_TRUE(HttpHelper::IsConnected());
    EXPECT_TRUE(server.RequestsTo("/api-version").empty());

    local.Fail("GET", "/api-version", Fault::Status(500));
    EXPECT_TRUE(HttpHelper::IsConnected());
    EXPECT_EQ(server.RequestsTo("/api-version").size(), 1u);
    EXPECT_TRUE(HttpHelper::IsCMSServerConnected());
}

TEST_F(ServerSelectionTest, AStoredLocalServerAddressThatCannotBeUsedCountsAsAbsent) {
    // An unusable address is said once until another one is stored: a repeated run stores another one.
    static int run = 0;
    const std::string address = "10.0.0.5:" + std::to_string(99999 + run++);
    SetLocalServer(address);

    EXPECT_FALSE(HttpHelper::GetLocalServerUrl());
    EXPECT_FALSE(HttpHelper::IsLocalServerConnected());
    const auto answer = GetThing();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->result, "cloud");
    EXPECT_TRUE(HttpHelper::HttpPutServiceResponse<LumResponse>("/thing", nullptr, {}, false));
    EXPECT_TRUE(HttpHelper::IsConnected());
    EXPECT_TRUE(Logged("The local server address \"" + address + "\" is unusable; the cloud server is used"));
}

TEST_F(ServerSelectionTest, WithoutNetworkNothingIsSent) {
    SetNetwork(false);
    EXPECT_FALSE(GetThing());
    EXPECT_FALSE(HttpHelper::HttpPutServiceResponse<LumResponse>("/thing", nullptr, {}, false));
    const auto post = HttpHelper::ProcessHttpPostRequest("/thing", HttpHelper::JsonContent({}), 0, {});
    EXPECT_FALSE(post.response);
    EXPECT_EQ(post.requestAddress, server.BaseUrl() + "/thing");
    EXPECT_EQ(HttpHelper::ReadAndLogResponse(post.response, *post.requestAddress, "Post"), "");
    EXPECT_FALSE(HttpHelper::IsConnected());

    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(Logged("No network while calling " + server.BaseUrl() + "/thing"));
    const auto dump = Dump("_thing");
    ASSERT_TRUE(dump);
    EXPECT_NE(dump->find("Method: Post"), std::string::npos);
}

TEST_F(ServerSelectionTest, TimeQueryValueIsTheLocalTimeEscaped) {
    platform::ManualClock clock;
    clock.SetLocalNow(platform::LocalTime{std::chrono::local_days{std::chrono::year{2024} / 3 / 5} + 14h + 7min + 9s});
    platform::ScopedCurrentClock scoped(clock);

    ASSERT_TRUE(HttpHelper::HttpGetServiceResponse<LumResponse>("/thing?time=" + HttpHelper::TimeQueryValue(), {}));
    const auto request = server.RequestsTo("/thing").at(0);
    EXPECT_EQ(request.target, "/thing?time=2024-03-05%2014%3A07%3A09");
    EXPECT_EQ(request.QueryValue("time"), "2024-03-05 14:07:09");
}

}  // namespace
}  // namespace lumora
