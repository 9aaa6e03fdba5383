/*
 * Performs one ranged GET with libcurl and appends the body to a local file. TransferMedia sets up
 * the session and a Transfer, whose address curl hands back to the two free callbacks: OnBody
 * buffers and writes the data, OnProgress decides whether to cut. Both run inside
 * curl_easy_perform on the calling thread, and the file is opened only once Accept has approved
 * the status. Callbacks that stop a transfer record the reason in the Transfer. Finish has to run
 * once after curl_easy_perform: it writes what is still buffered and turns the recorded reasons,
 * status and curl code into one result.
 */
#include "download/MediaTransfer.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "download/ContentFiles.h"
#include "download/EncryptionDecryptionHelper.h"
#include "server/HttpStatusText.h"
#include "server/TransportLimits.h"

namespace lumora {

namespace {

using Steady = std::chrono::steady_clock;

constexpr long kPartialContent = 206;
constexpr long kOk = 200;
constexpr long kRangeNotSatisfiable = 416;
// Fewer, larger reads from the connection.
constexpr long kReceiveBufferSize = 512 * 1024;

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

std::string RefusedStatusMessage(long status) {
    return "Response status code does not indicate success: " + std::to_string(status) + " (" +
           server::HttpStatusText(static_cast<int>(status)) + ").";
}

// What the libcurl callbacks of one transfer share.
class Transfer {
public:
    // The stall clock starts here, so connecting and waiting for the first body byte count against
    // stallLimit too. The request is held by reference and has to outlive the transfer.
    Transfer(CURL* handle, const MediaTransferRequest& request)
        : handle_(handle), request_(request), lastData_(Steady::now()) {
        buffer_.reserve(EncryptionDecryptionHelper::BLOCK_SIZE);
    }

    // Any return value other than length makes curl abort. Exceptions end here, because they must
    // not pass through curl's C code; Finish reports their text.
    std::size_t OnBody(const char* data, std::size_t length) {
        lastData_ = Steady::now();
        try {
            // The first body data triggers the decision on the answer. A refusal stops before
            // anything is buffered, so the text of an error page does not end up in target.
            if (!output_ && !Accept()) return 0;
            buffer_.append(data, length);
            // The whole buffer goes out at once, so a chunk can exceed the block size: 1000 KiB
            // buffered plus 100 KiB received leave as one chunk of 1100 KiB. The last one may be
            // shorter.
            if (buffer_.size() >= EncryptionDecryptionHelper::BLOCK_SIZE) Flush();
            return length;
        } catch (const std::exception& failure) {
            writeFailure_ = failure.what();
            return 0;
        }
    }

    // Curl calls this regularly even while no data arrives, which is how a silent connection gets
    // noticed. A nonzero return aborts with the same curl code for both causes, so the flags keep
    // them apart.
    int OnProgress() {
        if (request_.cancel && request_.cancel->load()) {
            cancelled_ = true;
            return 1;
        }
        if (Steady::now() - lastData_ > request_.stallLimit) {
            stalled_ = true;
            return 1;
        }
        return 0;
    }

    // The checks run from cause to symptom: a recorded write failure, refusal, cancel or stall
    // also surfaces as a mere curl abort code, so the code is looked at last.
    MediaTransferResult Finish(CURLcode code) {
        long status = 0;
        curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
        MediaTransferResult result;
        result.statusCode = static_cast<int>(status);
        try {
            // The buffered rest is written even after a cut or a lost connection, so that the next
            // attempt can resume behind it.
            if (output_) {
                // After a failed chunk, what is buffered may already be in target.
                if (writeFailure_.empty()) Flush();
                output_->Close();
            } else if (code == CURLE_OK && (status == kOk || status == kPartialContent) && Accept()) {
                output_->Close();
            }
        } catch (const std::exception& failure) {
            if (writeFailure_.empty()) writeFailure_ = failure.what();
        }
        if (!writeFailure_.empty()) return Failed(std::move(result), writeFailure_);
        if (rangeNotUsable_) return End(std::move(result), TransferEnd::RangeNotUsable);
        if (cancelled_) return Failed(std::move(result), "A task was canceled.", TransferEnd::Cancelled);
        if (stalled_) return Failed(std::move(result), "Connection lost.", TransferEnd::Stalled);
        if (status == kRangeNotSatisfiable)
            return Failed(std::move(result), RefusedStatusMessage(status), TransferEnd::RangeRefused);
        // Status 0 means no answer came, and it falls through to curl's own message below. A 200
        // or 206 that broke off midway also fails there, with its bytes kept.
        if (status != 0 && status != kOk && status != kPartialContent)
            return Failed(std::move(result), RefusedStatusMessage(status));
        if (code != CURLE_OK) {
            std::string message = curl_easy_strerror(code);
            if (errorBuffer_[0] != '\0') message += std::string(": ") + errorBuffer_;
            return Failed(std::move(result), message);
        }
        return End(std::move(result), TransferEnd::Complete);
    }

    char* ErrorBuffer() { return errorBuffer_; }

private:
    // Decides on the answer once its status is known; false stops the transfer.
    bool Accept() {
        long status = 0;
        curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
        // In a probe the offset belongs to another file, so appending the partial answer would
        // give target a tail without its beginning.
        if (status == kPartialContent && request_.probeOnly) {
            rangeNotUsable_ = true;
            return false;
        }
        if (status != kOk && status != kPartialContent) return false;
        // A 200 to a resumed request carries the file from byte 0. With offset 5000, target would
        // otherwise hold its old 5000 bytes followed by the whole file, so it is emptied first.
        const bool restarted = status == kOk && request_.offset > 0;
        output_ = std::make_unique<ContentFiles::OutputFile>(request_.target, ContentFiles::OutputFile::Mode::Append);
        if (restarted) output_->Clear();
        // Stays -1 when the length is unknown, which becomes nullopt. For a 206 it counts only the
        // rest: a file of 10000 bytes resumed at 4000 gives 6000.
        curl_off_t expected = -1;
        curl_easy_getinfo(handle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
        if (request_.onAnswer)
            request_.onAnswer(
                expected >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(expected)) : std::nullopt,
                restarted);
        return true;
    }

    // Needs an open output_. The write comes before onChunk, so the callback sees only bytes
    // already passed to the file.
    void Flush() {
        if (buffer_.empty()) return;
        output_->Write(buffer_);
        if (request_.onChunk) request_.onChunk(buffer_);
        buffer_.clear();
    }

    static MediaTransferResult End(MediaTransferResult result, TransferEnd end) {
        result.end = end;
        return result;
    }

    static MediaTransferResult Failed(MediaTransferResult result, std::string message,
                                      TransferEnd end = TransferEnd::Failed) {
        result.end = end;
        result.failureMessage = std::move(message);
        return result;
    }

    CURL* handle_;
    const MediaTransferRequest& request_;
    Steady::time_point lastData_;
    std::string buffer_;
    std::unique_ptr<ContentFiles::OutputFile> output_;
    std::string writeFailure_;
    bool cancelled_ = false;
    bool stalled_ = false;
    bool rangeNotUsable_ = false;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    return static_cast<Transfer*>(user)->OnBody(data, size * count);
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->OnProgress();
}

}  // namespace

MediaTransferResult TransferMedia(const MediaTransferRequest& request) {
    static std::once_flag initialised;
    // Transfers may start on several pool threads at once, and curl's global set-up must run once
    // before any session is used.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    const std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle) return {TransferEnd::Failed, 0, "cannot create an HTTP session"};
    CURL* curl = handle.get();
    Transfer transfer(curl, request);
    // Offset 0 gives "0-" and 5000 gives "5000-"; curl adds the "bytes=" itself.
    const std::string range = std::to_string(request.offset) + "-";
    const std::string trusted = HttpHelper::CurrentTransportLimits().trustedCertificates;

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, transfer.ErrorBuffer());
    // Keeps curl from using signals, which do not suit a process with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // An empty setting leaves curl's default certificate store in use.
    if (!trusted.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, trusted.c_str());
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // Curl leaves the progress callback uncalled unless this is 0, and then neither cancel nor the
    // stall limit would work.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    if (request.cancel && request.cancel->load()) return {TransferEnd::Cancelled, 0, "A task was canceled."};
    return transfer.Finish(curl_easy_perform(curl));
}

}  // namespace lumora
