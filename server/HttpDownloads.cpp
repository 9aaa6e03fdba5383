/*
 * Fetches files in two ways: HttpGetDataFile returns the whole response in memory under a time
 * limit, while DownloadFile streams the body to disk and gives up only when the transfer stalls or
 * fails. Both turn standard exceptions into a log entry and a plain failure result, so callers
 * have to check what comes back.
 */
#include "server/HttpDownloads.h"

#include <fstream>
#include <stdexcept>

#include "foundation/LogHelper.h"
#include "foundation/LumUtilityFiles.h"
#include "server/CurlSession.h"
#include "server/HttpHelper.h"
#include "server/HttpStatusText.h"
#include "server/RequestAddress.h"
#include "server/TransportLog.h"

namespace lumora::HttpHelper {

namespace {

constexpr int kStatusServerError = 500;

bool IsSuccess(int statusCode) { return statusCode >= 200 && statusCode <= 299; }

// A name that stays inside its folder.
bool IsPlainFileName(const std::string& name) {
    // The length 3 makes the null character part of the set; without it the text would end after
    // the backslash.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

}  // namespace

std::optional<HttpResponse> HttpGetDataFile(const std::string& downloadURL, int timeoutInseconds) {
    if (LumUtility::IsBlankText(downloadURL)) return std::nullopt;
    try {
        const std::string address = server::AbsoluteAddress(downloadURL);
        if (NoNetwork(address)) return std::nullopt;
        server::CurlRequest request;
        request.url = address;
        request.timeout = std::chrono::seconds{timeoutInseconds};
        auto outcome = server::PerformRequest(request);
        if (!outcome.response) {
            server::LogTransferFailure(outcome, server::WithoutQuery(address), 0);
            return std::nullopt;
        }
        // Only a 500 is filtered out. Other statuses, such as 404, come back as a response, so the
        // caller must look at StatusCode.
        if (outcome.response->StatusCode == kStatusServerError) {
            server::RecordServerError(server::WithoutQuery(address));
            return std::nullopt;
        }
        return std::move(outcome.response);
    } catch (const std::exception& failure) {
        // Uses the address as passed in, since the absolute one is out of scope here and building
        // it may be what failed.
        server::LogFailure(failure, server::WithoutQuery(downloadURL), 0);
        return std::nullopt;
    }
}

bool DownloadFile(const std::string& downloadUrl, const std::filesystem::path& folder, const std::string& fileName) {
    if (LumUtility::IsBlankText(downloadUrl)) {
        LogHelper::LogMessage("Blank download Url while calling DownloadFile");
        return false;
    }
    try {
        // Checked before the name is joined to the folder, because joining an absolute path would
        // drop the folder altogether.
        if (!IsPlainFileName(fileName)) throw std::invalid_argument("refused file name \"" + fileName + "\"");
        // Opening empties an existing file before the request starts. After a false result the
        // file may be empty or partial, so its presence does not prove a finished download.
        std::ofstream file(folder / fileName, std::ios::binary | std::ios::trunc);
        if (!file) throw std::runtime_error("cannot create " + fileName);

        int refusedStatus = 0;
        server::CurlRequest request;
        request.url = server::AbsoluteAddress(downloadUrl);
        // Limits the time without progress rather than the total, so a large file may take long as
        // long as data keeps coming.
        request.stallLimit = CurrentTransportLimits().downloadStallLimit;
        // Runs during PerformRequest and writes to file and refusedStatus by reference. It stops
        // at the first chunk of a refused answer, so an error page never lands in the file.
        request.bodySink = [&](int statusCode, std::string_view chunk) {
            if (!IsSuccess(statusCode)) {
                refusedStatus = statusCode;
                return false;
            }
            file.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            return file.good();
        };
        const auto outcome = server::PerformRequest(request);
        if (outcome.failure == server::TransferFailure::Stalled) {
            LogHelper::LogMessage("DownloadFile - Url timed out: " + server::WithoutQuery(downloadUrl));
            return false;
        }
        // A refusal without a body never reaches the sink, for example a 404 of length 0, so its
        // status is picked up here.
        if (outcome.response && !IsSuccess(outcome.response->StatusCode)) refusedStatus = outcome.response->StatusCode;
        // Tested before the missing response: when the sink has stopped the transfer, the log
        // names the status rather than the broken transfer that followed from it.
        if (refusedStatus != 0)
            throw server::HttpRequestFailure(
                "Response status code does not indicate success: " + std::to_string(refusedStatus) + " (" +
                server::HttpStatusText(refusedStatus) + ")");
        if (!outcome.response) throw server::HttpRequestFailure(outcome.errorText);
        // Buffered data may reach the disk only now, so a full disk can first show here.
        if (!file.flush()) throw std::runtime_error("cannot write " + fileName);
        return true;
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "HttpHelper.DownloadFile");
        return false;
    }
}

}  // namespace lumora::HttpHelper
