/*
 * Checks what the upload functions really send by reading back the requests that a fake server
 * recorded. The fixture gives three POST paths a successful reply, and the tests write files below
 * the local folder, upload them and take the recorded form parts apart. Text parts must carry a
 * media type and file parts none, and folders must arrive as readable archives. The tests also
 * cover what stays on disk afterwards, and that a missing source causes no request.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "fakecms/ReportEndpoints.h"
#include "foundation/LumUtilityFiles.h"
#include "server/APIRequestHeader.h"
#include "server/HttpUploads.h"
#include "server/ServerTestFixture.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using fakecms::Fault;
using fakecms::RecordedRequest;
using fakecms::Reply;

constexpr const char* kTextPartType = "multipart/form-data; charset=utf-8";

// Finding the prefix at position 0 leaves the boundary itself free to vary. A mismatch is
// recorded, but the parts are still returned to the caller.
std::vector<fakecms::RecordedFormPart> FormParts(const RecordedRequest& request) {
    EXPECT_EQ(request.Header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
    return request.formParts;
}

void ExpectTextPart(const fakecms::RecordedFormPart& part, const std::string& name, const std::string& text) {
    EXPECT_EQ(part.name, name);
    EXPECT_EQ(part.filename, "");
    EXPECT_EQ(part.contentType, kTextPartType);
    EXPECT_EQ(part.content, text);
}

void ExpectFilePart(const fakecms::RecordedFormPart& part, const std::string& name, const std::string& filename) {
    EXPECT_EQ(part.name, name);
    EXPECT_EQ(part.filename, filename);
    EXPECT_EQ(part.contentType, "");
}

std::map<std::string, fakecms::ArchiveEntry> ArchiveEntries(const std::string& bytes) {
    return fakecms::ReportEndpoints::ArchiveEntries(bytes);
}

// The temporary stream is closed at the end of its statement, so the content is on disk before an
// upload reads it. Binary mode keeps the bytes unchanged.
void WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

class UploadTest : public testing::ServerTest {
protected:
    // These replies are the default; a test that needs another status or a delay lays a fault over
    // them.
    UploadTest() {
        for (const char* path : {"/device-logs", "/device-snapshots", "/panel/v2/status"})
            server.SetReply("POST", path, Reply::Json(Reply::Envelope(nullptr)));
    }

    fs::path Local() const { return LumUtility::LocalFolder(); }
};

TEST_F(UploadTest, FolderIsPostedAsValuesAndAStoredArchiveThatIsRemovedAfterwards) {
    WriteFile(Local() / "DeviceLog" / "LumLogFile.txt", std::string(5000, 'L'));
    WriteFile(Local() / "DeviceLog" / "older" / "previous.txt", "previous log");
    // This is no valid archive, so the upload must replace it or avoid it for the entries below to
    // be readable, and it must be gone at the end.
    WriteFile(Local() / "DeviceLog.zip", "left over from an interrupted upload");
    StoreToken("token-9");

    ASSERT_TRUE(HttpHelper::HttpPostZippedFolder("/device-logs?time=t", "DeviceLog", R"({"deviceId":101})",
                                                 APIHelper::APIRequestHeader()));

    // The request is found by its path alone, without the query it was posted with.
    const auto request = server.RequestsTo("/device-logs").at(0);
    EXPECT_EQ(request.Header("Authorization"), "Bearer token-9");
    const auto parts = FormParts(request);
    ASSERT_EQ(parts.size(), 2u);
    ExpectTextPart(parts[0], "values", R"({"deviceId":101})");
    ExpectFilePart(parts[1], "file", "DeviceLog.zip");
    const auto entries = ArchiveEntries(parts[1].content);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.at("LumLogFile.txt").content, std::string(5000, 'L'));
    // Even 5000 equal letters, which would compress well, must be stored uncompressed.
    EXPECT_TRUE(entries.at("LumLogFile.txt").stored);
    // Entry names are relative to the uploaded folder and use forward slashes.
    EXPECT_EQ(entries.at("older/previous.txt").content, "previous log");
    EXPECT_FALSE(fs::exists(Local() / "DeviceLog.zip"));
    EXPECT_TRUE(Dump("_device-logs"));
}

TEST_F(UploadTest, EmptyFolderIsSentAsArchiveWithoutEntriesAndMissingFolderNotAtAll) {
    // A missing folder is reported as a failure before anything is sent, unlike an empty one,
    // which still gives both form parts.
    EXPECT_FALSE(HttpHelper::HttpPostZippedFolder("/device-logs", "NoSuchFolder", "{}", {}));
    EXPECT_TRUE(server.Requests().empty());

    fs::create_directories(Local() / "DeviceLog");
    ASSERT_TRUE(HttpHelper::HttpPostZippedFolder("/device-logs", "DeviceLog", "{}", {}));
    const auto parts = FormParts(server.RequestsTo("/device-logs").at(0));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_TRUE(ArchiveEntries(parts[1].content).empty());
}

TEST_F(UploadTest, FileIsPostedWithIdAndTimestampUnderItsOwnNameWithoutMediaType) {
    // The explicit length and the 3000 zero bytes give a 3007-byte file that would arrive short if
    // any step treated it as a C string.
    const std::string image = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(3000, '\0') + "end";
    WriteFile(Local() / "ScreenCaptureCurrent" / "shot.jpg", image);

    // The timestamp does not fit in 32 bits, so its text would differ if it were narrowed on the
    // way.
    ASSERT_TRUE(
        HttpHelper::HttpPostFile("/device-snapshots", "ScreenCaptureCurrent", "shot.jpg", "req-9", 1700000000123, {}));

    const auto parts = FormParts(server.RequestsTo("/device-snapshots").at(0));
    ASSERT_EQ(parts.size(), 3u);
    ExpectTextPart(parts[0], "uniqueRequestId", "req-9");
    ExpectTextPart(parts[1], "timestamp", "1700000000123");
    ExpectFilePart(parts[2], "snapshot", "shot.jpg");
    EXPECT_EQ(parts[2].content, image);
    // The source file stays in place after a successful upload; only the archives made for folder
    // uploads are removed.
    EXPECT_TRUE(fs::exists(Local() / "ScreenCaptureCurrent" / "shot.jpg"));
}

TEST_F(UploadTest, MissingFileSendsNothing) {
    // With the folder present, the first call fails for want of the file alone; the second lacks
    // the folder as well.
    fs::create_directories(Local() / "ScreenCaptureCurrent");
    EXPECT_FALSE(HttpHelper::HttpPostFile("/device-snapshots", "ScreenCaptureCurrent", "shot.jpg", "r", 1, {}));
    EXPECT_FALSE(HttpHelper::HttpPostFile("/device-snapshots", "NoFolder", "shot.jpg", "r", 1, {}));
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(UploadTest, ReportPostSucceedsOnlyOn200) {
    for (const int status : {200, 201, 204, 400, 500}) {
        SCOPED_TRACE(status);
        // Clearing both keeps the rounds apart: no fault carries over, and at(0) below is this
        // round's request.
        server.ClearFaults();
        server.ClearRequests();
        if (status != 200) server.Fail("POST", "/panel/v2/status", Fault::Status(status));

        // 201 and 204 must count as failures too, although HTTP classes them as successes.
        EXPECT_EQ(HttpHelper::HttpReportingPostService("/panel/v2/status", {{"panels", json::Json::array()}}, 0, {}),
                  status == 200);
        EXPECT_EQ(server.RequestsTo("/panel/v2/status").at(0).body, R"({"panels":[]})");
    }
}

TEST_F(UploadTest, TwoUploadsOfOneFolderAtOnceEachSendAWholeArchiveOfTheirOwn) {
    WriteFile(Local() / "DeviceLog" / "LumLogFile.txt", std::string(200000, 'L'));
    // The delayed replies keep the first upload open long enough for the second to overlap it.
    server.Fail("POST", "/device-logs", Fault::Delay(std::chrono::milliseconds{200}));
    // Both in flight at once on a busy machine: the fixture's short request limit is no part of this.
    HttpHelper::TransportLimits patient = ShortLimits();
    patient.requestTimeout = std::chrono::seconds{60};
    const HttpHelper::ScopedTransportLimits patientUploads(patient);

    // Declared after the limits, so the futures, whose destructors wait for their tasks, are gone
    // before the limits are withdrawn.
    std::vector<std::future<bool>> uploads;
    for (int i = 0; i < 2; ++i)
        uploads.push_back(std::async(std::launch::async, [] {
            return HttpHelper::HttpPostZippedFolder("/device-logs", "DeviceLog", "{}", {});
        }));

    for (auto& upload : uploads) EXPECT_TRUE(upload.get());
    const auto requests = server.RequestsTo("/device-logs");
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        const auto parts = FormParts(request);
        ASSERT_EQ(parts.size(), 2u);
        // Full content in both requests shows that neither upload overwrote or removed the archive
        // the other was sending.
        EXPECT_EQ(ArchiveEntries(parts[1].content).at("LumLogFile.txt").content, std::string(200000, 'L'));
    }
    // is_empty throws for a path that does not exist, so the folder itself must remain while both
    // archives are gone.
    EXPECT_TRUE(fs::is_empty(LumUtility::TemporaryFolder() / "Uploads"));
}

}  // namespace
}  // namespace lumora
