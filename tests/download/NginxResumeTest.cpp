/*
 * Runs one download batch against a real nginx, with leftovers of an earlier run in the content
 * folder. The access log then shows by its status codes how each file was fetched, and the stored
 * bytes show that the result is right.
 */
#include <gtest/gtest.h>

#include "DownloadFixture.h"
#include "NginxServer.h"
#include "download/DownloadingHelper.h"
#include "foundation/LumUtilityFiles.h"
#include "support/RequiredService.h"
#include "support/TempFolder.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using testing::kMiB;
using testing::OpensslEncrypt;
using testing::Pattern;
using testing::ReadFile;
using testing::WriteFile;

class NginxResumeTest : public testing::DownloadTest {
protected:
    // Writes the bytes below the served folder and points the list entry at nginx instead of the
    // fake server. The nginx object must exist by then, as its port is part of the URL.
    DownloadContent Media(std::int32_t id, const std::string& path, const std::string& bytes) {
        // The leading slash is cut off, because appending an absolute path would replace the
        // folder.
        WriteFile(site.Path() / path.substr(1), bytes);
        DownloadContent entry = ServeMedia(id, bytes);
        entry.MediaURL = nginx->Url(path);
        return entry;
    }

    // Declared before the server, so the folder outlives the process that serves it.
    testing::TempFolder site;
    std::unique_ptr<testing::NginxServer> nginx;
};

TEST_F(NginxResumeTest, ResumesRestartsAndRecognisesStoredFilesAgainstNginx) {
    nginx = std::make_unique<testing::NginxServer>(site.Path());
    LUMORA_REQUIRE_SERVICE(nginx->Started(), "nginx could not start: " + nginx->Problem());
    const std::string resumed = Pattern(3 * kMiB + 11, 1);
    const std::string whole = Pattern(kMiB + 5, 2);
    const std::string stored = Pattern(70000, 3);
    WriteDownloadList({Media(7, "/media/7", resumed), Media(8, "/whole/8", whole), Media(9, "/media/9", stored)});
    // What a killed player left: half of 7, an older start of 8, and 9 encrypted before its state was saved.
    WriteFile(ContentFolder() / "7.part", resumed.substr(0, kMiB + 3));
    // These 5000 bytes do not match the new file. Under /whole/ nginx ignores the range and sends
    // everything, so the old start must be overwritten and not continued.
    WriteFile(ContentFolder() / "8.part", Pattern(5000, 9));
    WriteFile(ContentFolder() / "9", OpensslEncrypt(stored, true));

    auto batch = DownloadingHelper::DownloadContents(false);
    Finish(batch);

    EXPECT_TRUE(testing::SameBytes(StoredPlainBytes(7), resumed));
    EXPECT_TRUE(testing::SameBytes(StoredPlainBytes(8), whole));
    EXPECT_TRUE(testing::SameBytes(ReadFile(ContentFolder() / "9"), OpensslEncrypt(stored, true)));
    const std::string log = nginx->AccessLog();
    // 206 is the rest of 7 after its first 1 MiB + 3 bytes, and 200 is the whole of 8. 416 says
    // that the range asked for 9 starts at or beyond its 70000 bytes, so the stored file is
    // complete and counts as skipped.
    EXPECT_NE(log.find("\"GET /media/7 HTTP/1.1\" 206"), std::string::npos) << log;
    EXPECT_NE(log.find("\"GET /whole/8 HTTP/1.1\" 200"), std::string::npos) << log;
    EXPECT_NE(log.find("\"GET /media/9 HTTP/1.1\" 416"), std::string::npos) << log;
    EXPECT_EQ(FlatText("SkippedFileCount"), "1");
    EXPECT_EQ(FlatText("IsLastSyncFailed"), "False");
}

}  // namespace
}  // namespace lumora
