#include "server/HttpUploads.h"

#include <filesystem>
#include <system_error>

#include "foundation/LumUtilityFiles.h"
#include "server/FolderArchive.h"
#include "server/HttpHelper.h"

namespace lumora::HttpHelper {

namespace {

namespace fs = std::filesystem;

constexpr int kStatusOk = 200;

// Removes the upload archive when the upload ends, however it ends.
class ArchiveRemoval {
public:
    explicit ArchiveRemoval(fs::path archive) : archive_(std::move(archive)) {}
    ~ArchiveRemoval() {
        std::error_code ignored;
        fs::remove(archive_, ignored);
    }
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
    ReadAndLogResponse(result.response, *result.requestAddress, "Post");
    return result.response && result.response->StatusCode == kStatusOk;
}

bool HttpPostZippedFolder(const std::string& requestString, const std::string& folderName, const std::string& reqJSON,
                          const HeaderList& headerList) {
    try {
        const fs::path local = LumUtility::LocalFolder();
        const fs::path folder = local / folderName;
        if (!fs::is_directory(folder)) return false;
        const std::string archiveName = folderName + ".zip";
        const fs::path archive = local / archiveName;
        fs::remove(archive);
        const ArchiveRemoval removal(archive);
        server::CreateStoredArchive(folder, archive);
        const MultipartContent body{{FormTextPart{"values", reqJSON}, FormFilePart{"file", archive, archiveName}}};
        return ProcessHttpPostRequestReporting(requestString, body, 0, headerList);
    } catch (const std::exception&) {
        return false;
    }
}

bool HttpPostFile(const std::string& requestString, const std::string& folderName, const std::string& fileName,
                  const std::string& uniqueRequestId, std::int64_t timestamp, const HeaderList& headerList) {
    try {
        const fs::path folder = LumUtility::LocalFolder() / folderName;
        if (!fs::is_directory(folder)) return false;
        const fs::path file = folder / fileName;
        if (!fs::is_regular_file(file)) return false;
        const MultipartContent body{{FormTextPart{"uniqueRequestId", uniqueRequestId},
                                     FormTextPart{"timestamp", std::to_string(timestamp)},
                                     FormFilePart{"snapshot", file, fileName}}};
        return ProcessHttpPostRequestReporting(requestString, body, 0, headerList);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace lumora::HttpHelper
