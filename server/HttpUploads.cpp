/*
 * Sends reports, zipped folders and single files to the server API and reduces the outcome to true
 * or false. The functions build a body and pass it to ProcessHttpPostRequestReporting, which posts
 * it, dumps the answer and tests the status. Folder uploads first write an archive under the
 * temporary folder, and a guard object deletes it once the post has returned. The upload functions
 * catch exceptions from file work, log them and return false.
 */
#include "server/HttpUploads.h"

#include <filesystem>
#include <system_error>

#include "foundation/LogHelper.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityStorage.h"
#include "server/FolderArchive.h"
#include "server/HttpHelper.h"

namespace lumora::HttpHelper {

namespace {

namespace fs = std::filesystem;

constexpr int kStatusOk = 200;
// Below the temporary folder: the archives of uploads in flight.
constexpr const char* kArchiveFolderName = "Uploads";

// Removes the upload archive when the upload ends, however it ends.
class ArchiveRemoval {
public:
    explicit ArchiveRemoval(fs::path archive) : archive_(std::move(archive)) {}
    // The error_code overload does not report failure by throwing, which matters because this may
    // run while an exception is unwinding. An archive that was never written is no error either.
    ~ArchiveRemoval() {
        std::error_code ignored;
        fs::remove(archive_, ignored);
    }
    // A copy would delete the archive when it ended, possibly while the upload still needs it.
    ArchiveRemoval(const ArchiveRemoval&) = delete;
    ArchiveRemoval& operator=(const ArchiveRemoval&) = delete;

private:
    fs::path archive_;
};

}  // namespace

bool HttpReportingPostService(const std::string& requestString, const json::Json& data, int customerID,
                              const HeaderList& headerList) {
    return ProcessHttpPostRequestReporting(requestString, JsonContent(data), customerID, headerList);
}

bool ProcessHttpPostRequestReporting(const std::string& requestString, const HttpContent& content, int customerID,
                                     const HeaderList& headerList) {
    const auto result = ProcessHttpPostRequest(requestString, content, customerID, headerList);
    if (!result.requestAddress) return false;
    // Called for its dump; the returned text is not used. It runs before the status test, so
    // refused answers are dumped too.
    ReadAndLogResponse(result.response, *result.requestAddress, "Post");
    // Other success statuses, such as 201 or 204, count as failure here.
    return result.response && result.response->StatusCode == kStatusOk;
}

namespace {

// Packs the folder (or only the listed files of it) into an archive of its own and posts it as
// folderName + ".zip"; uploads of one folder at the same time never share an archive.
bool PostArchiveOf(const std::string& requestString, const std::string& folderName,
                   const std::vector<std::string>* fileNames, const std::string& reqJSON,
                   const HeaderList& headerList) {
    try {
        const fs::path local = LumUtility::LocalFolder();
        const fs::path folder = local / folderName;
        // A missing folder gives false quietly, while an error in looking it up throws and is
        // logged below.
        if (!fs::is_directory(folder)) return false;
        const std::string archiveName = folderName + ".zip";
        // An archive of an interrupted upload of an earlier version.
        fs::remove(local / archiveName);
        const fs::path uploads = LumUtility::TemporaryFolder() / kArchiveFolderName;
        fs::create_directories(uploads);
        // The random part keeps parallel uploads apart: folder "logs" gives "logs-<random>.zip".
        const fs::path archive = uploads / (folderName + "-" + LumUtility::GetRandomString() + ".zip");
        // Declared before the archive is written, so a half-written one is removed if packing
        // throws. It must also live until the post returns, because the body names the file by
        // path and does not hold its bytes.
        const ArchiveRemoval removal(archive);
        // Null means the whole folder. An empty list is not null and does not fall back to the
        // whole folder.
        if (fileNames) {
            server::CreateStoredArchive(folder, *fileNames, archive);
        } else {
            server::CreateStoredArchive(folder, archive);
        }
        // The file goes out under the plain archive name, so the random part stays local.
        const MultipartContent body{{FormTextPart{"values", reqJSON}, FormFilePart{"file", archive, archiveName}}};
        // Customer 0 makes the POST core leave out the "customerID" header.
        return ProcessHttpPostRequestReporting(requestString, body, 0, headerList);
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "HttpHelper.PostArchiveOf " + folderName + " to " + requestString);
        return false;
    }
}

}  // namespace

bool HttpPostZippedFolder(const std::string& requestString, const std::string& folderName, const std::string& reqJSON,
                          const HeaderList& headerList) {
    return PostArchiveOf(requestString, folderName, nullptr, reqJSON, headerList);
}

bool HttpPostZippedFiles(const std::string& requestString, const std::string& folderName,
                         const std::vector<std::string>& fileNames, const std::string& reqJSON,
                         const HeaderList& headerList) {
    return PostArchiveOf(requestString, folderName, &fileNames, reqJSON, headerList);
}

bool HttpPostFile(const std::string& requestString, const std::string& folderName, const std::string& fileName,
                  const std::string& uniqueRequestId, std::int64_t timestamp, const HeaderList& headerList) {
    try {
        const fs::path folder = LumUtility::LocalFolder() / folderName;
        if (!fs::is_directory(folder)) return false;
        const fs::path file = folder / fileName;
        // A directory of that name also gives false, since just a regular file can be sent as a
        // part.
        if (!fs::is_regular_file(file)) return false;
        // The file is sent straight from its place without an archive, so it has to stay there
        // until the post returns.
        const MultipartContent body{{FormTextPart{"uniqueRequestId", uniqueRequestId},
                                     FormTextPart{"timestamp", std::to_string(timestamp)},
                                     FormFilePart{"snapshot", file, fileName}}};
        return ProcessHttpPostRequestReporting(requestString, body, 0, headerList);
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "HttpHelper.PostArchiveOf " + folderName + " to " + requestString);
        return false;
    }
}

}  // namespace lumora::HttpHelper
