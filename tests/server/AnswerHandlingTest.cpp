/*
 * Requests go through HttpHelper to a fake server, and the tests check what callers get back when
 * the answer is broken, late, refused or missing. A fault laid over the "/thing" route replaces
 * its normal reply until it is cleared. Each outcome can show in several places at once: the
 * returned value, the log, the recorded device errors and the dump of the answer. GET, PUT and
 * POST treat an error status differently, so they have tests of their own.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "foundation/DeviceRecords.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"
#include "server/APIRequestHeader.h"
#include "server/HttpHelper.h"
#include "server/ServerTestFixture.h"

namespace lumora {
namespace {

using fakecms::FakeCmsServer;
using fakecms::Fault;
using fakecms::RecordedRequest;
using fakecms::Reply;
using namespace std::chrono_literals;

class AnswerHandlingTest : public testing::ServerTest {
protected:
    // Gives all three methods a good reply, so that a call fails only because of the fault a test
    // adds.
    AnswerHandlingTest() {
        for (const char* method : {"GET", "PUT", "POST"})
            server.SetReply(method, "/thing", Reply::Json(Reply::Envelope("fine")));
        HttpHelper::TransportLimits shorter = ShortLimits();
        // Must stay well below the 2 second delay of the "too slow" case, or that answer would
        // arrive in time and be read.
        shorter.requestTimeout = 300ms;
        // Held by the fixture, because a local object would put an end to the shorter limits as
        // soon as the constructor returned.
        scopedLimits = std::make_unique<HttpHelper::ScopedTransportLimits>(shorter);
    }

    std::string Thing() const { return server.BaseUrl() + "/thing"; }

    // Sends the text exactly as given, so it need not be JSON or fit its content type.
    static Fault Body(std::string body, std::string contentType = "application/json") {
        Fault fault;
        fault.body = std::move(body);
        fault.contentType = std::move(contentType);
        return fault;
    }

    std::unique_ptr<HttpHelper::ScopedTransportLimits> scopedLimits;
};

// The logged status tells two kinds of failure apart. "Ok" means an answer arrived but could not
// be used, which includes valid JSON that is not an object, such as the array and the string. An
// empty status means no complete answer came, as with the truncated and the late one.
TEST_F(AnswerHandlingTest, UnusableAnswersGiveNothingAndALogLine) {
    Fault malformed;
    malformed.malformedJson = true;
    Fault truncated;
    truncated.truncateAfter = 5;
    struct Case {
        const char* name;
        Fault fault;
        const char* logged;
    };
    const Case cases[] = {
        {"garbage", Body("garbage"), " (Response Status: Ok)"},
        {"html", Body("<html><body>Maintenance</body></html>", "text/html"), " (Response Status: Ok)"},
        {"empty", Body(""), " (Response Status: Ok)"},
        {"array", Body("[1,2]"), " (Response Status: Ok)"},
        {"string", Body("\"fine\""), " (Response Status: Ok)"},
        {"malformed", malformed, " (Response Status: Ok)"},
        {"truncated", truncated, " (Response Status: )"},
        {"too slow", Fault::Delay(2s), " (Response Status: )"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        server.ClearFaults();
        server.Fail("", "/thing", test.fault);
        // A new sink for every case, so a line logged by an earlier one can't satisfy the check;
        // the lines differ only in their ending.
        logs = std::make_shared<testing::CapturingLogSink>();
        LogHelper::InstallSink(logs);

        // The same fault has to serve all three calls, so it stays in force after the first one.
        // None of them may throw or give back a half-filled object.
        EXPECT_FALSE(HttpHelper::HttpGetServiceResponse<LumResponse>("/thing", {}));
        EXPECT_FALSE(HttpHelper::HttpPutServiceResponse<LumResponse>("/thing", nullptr, {}, false));
        EXPECT_FALSE(HttpHelper::HttpPostService<LumResponse>({{"a", 1}}, "/thing", 0, {}, true));
        EXPECT_TRUE(Logged(Thing() + test.logged));
    }
    // Looks at the sink of the last round only, so "too slow" has to remain the final case.
    EXPECT_TRUE(Logged("API timeout occured calling " + Thing() + " (Response Status: )"));
}

// The raw string sends the escapes as plain text for the JSON reader to decode. A high half
// without its partner and a low half without one each become U+FFFD, the bytes EF BF BD, while the
// proper pair becomes the single character U+1F44B. One bad escape therefore doesn't cost the
// whole message.
TEST_F(AnswerHandlingTest, ALoneSurrogateEscapeIsReadAsTheReplacementCharacter) {
    server.Fail("", "/thing", Body(R"({"code":200,"message":"Lobby \ud83d and \udc4b, \ud83d\udc4b"})"));

    const auto answer = HttpHelper::HttpGetServiceResponse<LumResponse>("/thing", {});

    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->message, "Lobby \xEF\xBF\xBD and \xEF\xBF\xBD, \xF0\x9F\x91\x8B");
}

TEST_F(AnswerHandlingTest, ServerThatIsGoneGivesNothing) {
    std::string gone;
    {
        // The server lives only inside this block, so its address was real but nothing answers
        // there afterwards. The address is copied out first.
        FakeCmsServer vanished;
        gone = vanished.BaseUrl();
    }
    // The base address is read from this setting, so the calls below go to the vanished server and
    // not to the fixture's. Thing() would name the wrong one.
    SettingsHelper::SaveLocalStorageValue("APIBaseURL", gone);

    EXPECT_FALSE(HttpHelper::HttpGetServiceResponse<LumResponse>("/thing", {}));
    EXPECT_FALSE(HttpHelper::IsCMSServerConnected());
    EXPECT_TRUE(Logged(gone + "/thing (Response Status: )"));
}

// A 404 with a readable envelope is still an answer: the caller gets its code and message. The
// dump is filed under the name of the type and keeps the query string of the address.
TEST_F(AnswerHandlingTest, ErrorEnvelopeIsReadAndDumpedUnderTheTypeName) {
    const auto envelope = HttpHelper::HttpGetServiceResponse<LumResponse>("/missing?time=x", {});
    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->code, 404);
    EXPECT_EQ(envelope->message, "Not found");

    const auto dump = Dump("Model.API.LumResponse");
    ASSERT_TRUE(dump);
    EXPECT_NE(dump->find("URI: \r\n" + server.BaseUrl() + "/missing?time=x\r\n"), std::string::npos);
    EXPECT_NE(dump->find("Method: Get"), std::string::npos);
    EXPECT_NE(dump->find("\"Not found\""), std::string::npos);
    // The last run of 109 dashes begins exactly 109 characters before the end, so nothing follows
    // the separator, not even a line break.
    EXPECT_EQ(dump->rfind(std::string(109, '-')), dump->size() - 109);
}

// For GET a 500 ends the reading: the caller gets nothing, one device error with the address is
// recorded and no dump is written, even though the server did send an answer.
TEST_F(AnswerHandlingTest, GetAnswered500RecordsADeviceErrorAndDumpsNothing) {
    server.Fail("GET", "/thing", Fault::Status(500));

    EXPECT_FALSE(HttpHelper::HttpGetServiceResponse<LumResponse>("/thing", {}));
    const auto errors = DeviceErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].errorCode, 2);
    EXPECT_EQ(errors[0].url, Thing());
    EXPECT_FALSE(Dump("Model.API.LumResponse"));
}

// PUT makes no exception for a 500, so the caller has to look at the code in the envelope and
// can't take a value as a sign of success.
TEST_F(AnswerHandlingTest, PutAnswered500IsReadLikeAnyAnswer) {
    server.Fail("PUT", "/thing", Fault::Status(500));

    const auto envelope = HttpHelper::HttpPutServiceResponse<LumResponse>("/thing", {{"a", 1}}, {}, false);
    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->code, 500);
    EXPECT_TRUE(Dump("Model.API.LumResponse"));
    EXPECT_EQ(server.RequestsTo("/thing").at(0).body, R"({"a":1})");
}

// Three posts are made and each records a device error, whether or not its body is read. The
// low-level call hands over the response with its status; the typed call gives nothing unless its
// last argument says to ignore the status.
TEST_F(AnswerHandlingTest, PostAnswered500ReachesTheCallerAndIsReadOnlyWhenStatusIsIgnored) {
    server.Fail("POST", "/thing", Fault::Status(500));

    const auto result = HttpHelper::ProcessHttpPostRequest("/thing", HttpHelper::JsonContent({}), 0, {});
    ASSERT_TRUE(result.response);
    EXPECT_EQ(result.response->StatusCode, 500);
    EXPECT_FALSE(HttpHelper::HttpPostService<LumResponse>({}, "/thing", 0, {}, false));
    const auto ignored = HttpHelper::HttpPostService<LumResponse>({}, "/thing", 0, {}, true);
    ASSERT_TRUE(ignored);
    EXPECT_EQ(ignored->code, 500);
    EXPECT_EQ(DeviceErrors().size(), 3u);
    // A post is filed under its path, with the slash turned into an underscore, and not under the
    // name of the type as GET and PUT are.
    EXPECT_TRUE(Dump("_thing"));
}

// The status is fine here, so the two spaces alone decide: a body of nothing but blanks counts as
// no answer.
TEST_F(AnswerHandlingTest, PostAnswered200WithBlankBodyGivesNothing) {
    server.Fail("POST", "/thing", Body("  "));
    EXPECT_FALSE(HttpHelper::HttpPostService<LumResponse>({}, "/thing", 0, {}, false));
}

// The caller passes a header whose name differs only in case. For 5 the helper's own header comes
// first and is the one found; for 0 and -3 none is added and the caller's "x" shows through.
TEST_F(AnswerHandlingTest, CustomerHeaderIsSentFirstAndOnlyForPositiveIds) {
    for (const int customerID : {5, 0, -3}) {
        // Drops the requests of the previous round, so that at(0) is the one just sent.
        server.ClearRequests();
        ASSERT_TRUE(HttpHelper::HttpPostService<LumResponse>({}, "/thing", customerID, {{"customerId", "x"}}, false));
        const auto request = server.RequestsTo("/thing").at(0);
        EXPECT_EQ(request.Header("customerID"), customerID > 0 ? "5" : "x");
    }
}

// The stored token ends up in the Authorization header. A line break in it would split the header
// in two, so the call is given up before anything reaches the server, and the log names the header
// concerned.
TEST_F(AnswerHandlingTest, HeaderValueWithLineBreakIsNeverSent) {
    StoreToken("abc\r\nX-Injected: 1");

    EXPECT_FALSE(HttpHelper::HttpGetServiceResponse<LumResponse>("/thing", APIHelper::APIRequestHeader()));
    EXPECT_TRUE(server.RequestsTo("/thing").empty());
    EXPECT_TRUE(Logged("header \"Authorization\" holds a line break"));
}

// The answer to this path holds a token, which the caller must receive but which must not land on
// disk. The check is for the whole dump folder, so it also catches a dump under another name, and
// it works only while nothing earlier in the test writes one.
TEST_F(AnswerHandlingTest, CredentialAnswersAreNeverDumped) {
    server.SetReply("POST", "/facebook/access-token", Reply::Json(Reply::Envelope("fb-secret-token")));

    const auto [response, envelope] =
        HttpHelper::HttpPostServiceWithHTTPResponse<LumResponse>(json::Json::object(), "/facebook/access-token", 0, {});
    ASSERT_TRUE(response);
    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->result, "fb-secret-token");
    EXPECT_EQ(server.RequestsTo("/facebook/access-token").at(0).body, "{}");
    EXPECT_FALSE(std::filesystem::exists(LumUtility::LocalFolder() / "LumLogData"));

    // With a refused request the two parts differ: the response is there so that the caller can
    // see the 404, but no envelope is read from it.
    server.Fail("POST", "/facebook/access-token", Fault::Status(404));
    const auto [refused, none] =
        HttpHelper::HttpPostServiceWithHTTPResponse<LumResponse>(json::Json::object(), "/facebook/access-token", 0, {});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->StatusCode, 404);
    EXPECT_FALSE(none);
}

}  // namespace
}  // namespace lumora
