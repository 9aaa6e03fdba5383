/*
 * Downloads files from the fake server in two ways and checks what arrives. DownloadFile writes
 * the body to a folder and reports success as a bool, whereas HttpGetDataFile returns the whole
 * answer in memory with its status. The tests serve a known byte pattern, optionally add a fault,
 * and compare file or body with that pattern. The last test checks the fake server's own byte
 * ranges.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/LumUtilityFiles.h"
#include "server/CurlSession.h"
#include "server/HttpDownloads.h"
#include "server/ServerTestFixture.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using fakecms::Fault;
using fakecms::Reply;
using namespace std::chrono_literals;

constexpr std::size_t kMiB = 1024 * 1024;

// Fills the buffer with bytes that depend on their position, so lost, repeated or shifted blocks
// show up. The i / 4096 term makes neighbouring blocks differ: index 0 gives 0, index 4096 gives
// (28672 + 1) % 251 = 59. A shorter pattern is the beginning of a longer one, which the stalled
// download relies on.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 4096) % 251);
    return bytes;
}

// Reads in binary so that bytes are compared unchanged. A missing file also gives empty text, the
// same as an empty one.
std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class DownloadTest : public testing::ServerTest {
protected:
    DownloadTest() { fs::create_directories(Folder()); }

    fs::path Folder() const { return LumUtility::LocalFolder() / "UpgradePackage"; }
    std::string Url(const std::string& path) const { return server.BaseUrl() + path; }
};

TEST_F(DownloadTest, WholeBodyIsWrittenReplacingAnOlderFile) {
    // The sizes cover a body that is no whole number of MiB, one of exactly 1 MiB and an empty
    // one.
    for (const std::size_t size : {3 * kMiB + 17, kMiB, std::size_t{0}}) {
        SCOPED_TRACE(size);
        const std::string bytes = Pattern(size);
        server.ServeFile("/packages/app.zip", bytes);
        // The older file is longer than each body served, so leftover bytes would show if it were
        // not cut. The temporary stream closes at the end of this statement, before the download
        // opens the same path.
        std::ofstream(Folder() / "app.zip") << std::string(4 * kMiB, 'x');

        EXPECT_TRUE(HttpHelper::DownloadFile(Url("/packages/app.zip"), Folder(), "app.zip"));
        EXPECT_EQ(ReadFile(Folder() / "app.zip"), bytes);
    }
}

TEST_F(DownloadTest, StalledTransferIsCutAndKeepsWhatArrived) {
    server.ServeFile("/packages/big.zip", Pattern(5 * kMiB));
    Fault stall;
    // The server stops after 3 of 5 MiB, and exactly these 3 MiB must remain in the file although
    // the call fails.
    stall.stallAfter = 3 * kMiB;
    server.Fail("GET", "/packages/big.zip", stall);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(HttpHelper::DownloadFile(Url("/packages/big.zip?sig=1"), Folder(), "big.zip"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_EQ(ReadFile(Folder() / "big.zip"), Pattern(3 * kMiB));
    EXPECT_TRUE(Logged("DownloadFile - Url timed out: " + Url("/packages/big.zip")));
    // The query can hold a signature, so the logged address has to end before it.
    EXPECT_FALSE(Logged("sig=1"));
}

TEST_F(DownloadTest, RefusedOrImpossibleDownloadsFailWithALogLine) {
    EXPECT_FALSE(HttpHelper::DownloadFile(Url("/packages/none.zip"), Folder(), "none.zip"));
    EXPECT_TRUE(Logged("HttpHelper.DownloadFile"));
    EXPECT_TRUE(Logged("404"));

    EXPECT_FALSE(HttpHelper::DownloadFile("  ", Folder(), "x.zip"));
    EXPECT_TRUE(Logged("Blank download Url while calling DownloadFile"));

    server.ServeFile("/packages/app.zip", "bytes");
    // The name leads out of the target folder. It must be refused before a request is sent, so no
    // file appears and the server sees nothing.
    EXPECT_FALSE(HttpHelper::DownloadFile(Url("/packages/app.zip"), Folder(), "../escaped.zip"));
    EXPECT_FALSE(fs::exists(LumUtility::LocalFolder() / "escaped.zip"));
    EXPECT_TRUE(server.RequestsTo("/packages/app.zip").empty());
}

TEST_F(DownloadTest, WholeAnswerDownloadReturnsEveryAnswerButA500) {
    server.ServeFile("/images/default.jpg", "jpeg bytes");

    const auto image = HttpHelper::HttpGetDataFile(Url("/images/default.jpg"), 120);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->StatusCode, 200);
    EXPECT_EQ(image->Body, "jpeg bytes");

    // A 404 is returned to the caller here, while DownloadFile turns it into a failure; callers
    // have to check StatusCode themselves.
    const auto missing = HttpHelper::HttpGetDataFile(Url("/images/missing.jpg"), 120);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->StatusCode, 404);

    server.Fail("GET", "/images/default.jpg", Fault::Status(500, 1));
    EXPECT_FALSE(HttpHelper::HttpGetDataFile(Url("/images/default.jpg"), 120));
    // The three calls so far leave a single error record.
    EXPECT_EQ(DeviceErrors().size(), 1u);

    // Comparing the counts shows that a blank address fails without sending a request.
    const auto sent = server.Requests().size();
    EXPECT_FALSE(HttpHelper::HttpGetDataFile(" ", 120));
    EXPECT_EQ(server.Requests().size(), sent);
}

TEST_F(DownloadTest, WholeAnswerDownloadIsLimitedByItsTimeOut) {
    server.ServeFile("/images/slow.jpg", "late");
    server.Fail("GET", "/images/slow.jpg", Fault::Delay(3s));

    // The answer comes after 3 s, beyond the limit passed as 1, so no value is returned.
    EXPECT_FALSE(HttpHelper::HttpGetDataFile(Url("/images/slow.jpg"), 1));
    EXPECT_TRUE(Logged("API timeout occured calling " + Url("/images/slow.jpg") + " (Response Status: )"));
}

TEST_F(DownloadTest, FakeServerServesByteRanges) {
    server.ServeFile("/content/7", "0123456789");
    server::CurlRequest request;
    request.url = Url("/content/7");
    // The range starts at offset 4 and is open-ended, so six of the ten bytes return with status
    // 206. PerformRequest is used directly because it lets the test set this header.
    request.headers = {{"Range", "bytes=4-"}};

    const auto outcome = server::PerformRequest(request);
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->StatusCode, 206);
    EXPECT_EQ(outcome.response->Body, "456789");
}

}  // namespace
}  // namespace lumora
