/*
 * Runs one blocking HTTP exchange: PerformRequest configures an easy handle, lets libcurl drive
 * the transfer and translates the result into an outcome. During the transfer OnBody collects or
 * forwards the data and OnProgress watches for a process stop or a stall. Both work on one
 * Exchange and can end the transfer only by their return value, so they leave a flag there that
 * tells PerformRequest the real reason. Headers, form and open files must outlive the transfer,
 * because libcurl reads them while it runs.
 */
#include "server/CurlSession.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/StopRequest.h"
#include "server/HeaderLists.h"
#include "server/TransportLimits.h"

namespace lumora::server {

namespace {

using Steady = std::chrono::steady_clock;

// The global set-up must precede other libcurl use. call_once makes concurrent first requests wait
// until it has finished.
void InitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
// unique_ptr skips its deleter for null, so a failed fopen never reaches fclose.
struct FileDeleter {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderSlist = std::unique_ptr<curl_slist, SlistDeleter>;
using OpenFile = std::unique_ptr<std::FILE, FileDeleter>;

void Append(HeaderSlist& list, const std::string& line) {
    // On failure the old list is untouched and still owned by list, so throwing leaks nothing.
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) throw std::bad_alloc();
    // The returned head is usually the pointer already held. Without release, reset would free the
    // very list it has just taken over.
    list.release();
    list.reset(grown);
}

// A header line; an empty value needs curl's "Name;" form to be sent at all. A line break in a
// name or value would start another header, so such a pair fails the request.
std::string HeaderLine(const std::string& name, const std::string& value) {
    if ((name + value).find_first_of("\r\n") != std::string::npos)
        throw std::invalid_argument("header \"" + name.substr(0, name.find_first_of("\r\n")) + "\" holds a line break");
    return value.empty() ? name + ";" : name + ": " + value;
}

// Quotes a form field name or file name the way form-data encoders do.
std::string QuotedFormValue(const std::string& text) {
    // A quote or line break would end the value early, so it is percent-encoded: a"b becomes
    // "a%22b" with the outer quotes included.
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += "%22";
        else if (c == '\r')
            quoted += "%0D";
        else if (c == '\n')
            quoted += "%0A";
        else
            quoted += c;
    }
    return quoted + "\"";
}

// The state the libcurl callbacks share with one exchange.
struct Exchange {
    CURL* handle = nullptr;
    const CurlRequest* request = nullptr;
    std::string body;
    // Starts at construction, so the time spent connecting and waiting for the first byte counts
    // towards the stall limit too.
    Steady::time_point lastData = Steady::now();
    std::size_t answerLimit = 0;
    // These flags record why a callback ended the transfer; libcurl's own result code does not
    // tell the reasons apart.
    bool stalled = false;
    bool sinkStopped = false;
    bool tooLarge = false;
    bool stopping = false;
};

// libcurl treats a return value other than the offered length as a write error and ends the
// transfer, so returning 0 is how this callback refuses data.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    const std::size_t length = size * count;
    exchange.lastData = Steady::now();
    if (!exchange.request->bodySink) {
        // The body never exceeds the limit, so the subtraction cannot wrap, whereas adding the
        // lengths could overflow. With a limit of 100 and 90 bytes held, 10 more are accepted and
        // 11 are refused.
        if (length > exchange.answerLimit - exchange.body.size()) {
            exchange.tooLarge = true;
            return 0;
        }
        exchange.body.append(data, length);
        return length;
    }
    // The status is asked for with each chunk so that the sink can tell an error page from the
    // wanted content before it keeps any of it.
    long status = 0;
    curl_easy_getinfo(exchange.handle, CURLINFO_RESPONSE_CODE, &status);
    if (!exchange.request->bodySink(static_cast<int>(status), std::string_view(data, length))) {
        exchange.sinkStopped = true;
        return 0;
    }
    return length;
}

// libcurl calls this regularly, even while no data flows, which is what lets a silent connection
// be noticed. A non-zero return ends the transfer.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& exchange = *static_cast<Exchange*>(user);
    if (platform::IsStopRequested()) {
        exchange.stopping = true;
        return 1;
    }
    // Only received data moves lastData; bytes sent do not, so a long upload without an answer
    // also uses up the stall limit. A limit of zero or less turns the test off.
    if (exchange.request->stallLimit.count() <= 0 || Steady::now() - exchange.lastData <= exchange.request->stallLimit)
        return 0;
    exchange.stalled = true;
    return 1;
}

std::size_t ReadFilePart(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* file = static_cast<std::FILE*>(user);
    const std::size_t read = std::fread(buffer, 1, size * count, file);
    // Zero bytes normally mean the end of the part, so a read error must be reported differently
    // or the upload would look complete.
    if (read == 0 && std::ferror(file)) return CURL_READFUNC_ABORT;
    return read;
}

// Lets libcurl rewind the file when it has to send the body again, for example after a redirect.
int SeekFilePart(void* user, curl_off_t offset, int origin) {
    return fseeko(static_cast<std::FILE*>(user), offset, origin) == 0 ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
}

// Throws when a file is missing or cannot be opened, which PerformRequest turns into a Failed
// outcome before anything is sent. The open files go to the caller's vector because libcurl reads
// them only during the transfer.
std::unique_ptr<curl_mime, MimeDeleter> BuildForm(CURL* handle, const HttpHelper::MultipartContent& content,
                                                  std::vector<OpenFile>& openFiles) {
    std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(handle));
    if (!mime) throw std::bad_alloc();
    for (const auto& part : content.parts) {
        curl_mimepart* field = curl_mime_addpart(mime.get());
        if (field == nullptr) throw std::bad_alloc();
        if (const auto* text = std::get_if<HttpHelper::FormTextPart>(&part)) {
            curl_mime_name(field, text->name.c_str());
            // The explicit size carries text with embedded zero bytes in full, and libcurl keeps
            // its own copy of it.
            curl_mime_data(field, text->text.data(), text->text.size());
            curl_mime_type(field, "multipart/form-data; charset=utf-8");
            continue;
        }
        const auto& filePart = std::get<HttpHelper::FormFilePart>(part);
        const auto size = std::filesystem::file_size(filePart.file);
        OpenFile file(std::fopen(filePart.file.c_str(), "rb"));
        if (!file) throw std::runtime_error("cannot open " + filePart.file.filename().string());
        // The disposition is given whole so that libcurl adds no media type of its own.
        curl_slist* disposition =
            curl_slist_append(nullptr, ("Content-Disposition: form-data; name=" + QuotedFormValue(filePart.name) +
                                        "; filename=" + QuotedFormValue(filePart.fileName))
                                           .c_str());
        if (disposition == nullptr) throw std::bad_alloc();
        // The last argument hands the list over to the form, which frees it.
        curl_mime_headers(field, disposition, 1);
        curl_mime_data_cb(field, static_cast<curl_off_t>(size), ReadFilePart, SeekFilePart, nullptr, file.get());
        // Moving the owner into the vector leaves the FILE pointer given to libcurl unchanged.
        openFiles.push_back(std::move(file));
    }
    return mime;
}

// Redirects never leave https for plain http.
const char* RedirectProtocols(const std::string& url) {
    constexpr std::string_view secure = "https:";
    // Schemes are case-insensitive, so "HTTPS:" has to count as secure too. Otherwise such a
    // request could be redirected to plain http.
    const bool isSecure = url.size() >= secure.size() &&
                          std::equal(secure.begin(), secure.end(), url.begin(), [](char expected, char actual) {
                              return expected == std::tolower(static_cast<unsigned char>(actual));
                          });
    return isSecure ? "https" : "http,https";
}

}  // namespace

// Failures are reported in the outcome: either response is set, or failure and errorText are. An
// HTTP error status such as 404 is still a response, since the whole answer arrived.
CurlOutcome PerformRequest(const CurlRequest& request) {
    InitialiseCurlOnce();
    CurlOutcome outcome;
    EasyHandle handle(curl_easy_init());
    if (!handle) {
        outcome.failure = TransferFailure::Failed;
        outcome.errorText = "cannot create an HTTP session";
        return outcome;
    }
    CURL* curl = handle.get();
    Exchange exchange;
    exchange.handle = curl;
    exchange.request = &request;
    const HttpHelper::TransportLimits limits = HttpHelper::CurrentTransportLimits();
    exchange.answerLimit = request.answerLimit > 0 ? request.answerLimit : limits.answerLimit;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // Declared outside the try block because libcurl keeps pointers to the header list and the
    // form, and the form to the open files, until the transfer ends.
    HeaderSlist headers;
    std::unique_ptr<curl_mime, MimeDeleter> form;
    std::vector<OpenFile> openFiles;
    try {
        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
        // Keeps libcurl from using signals for its timeouts, which would disturb a process with
        // several threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, RedirectProtocols(request.url));
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!limits.trustedCertificates.empty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, limits.trustedCertificates.c_str());
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);
        if (request.timeout.count() > 0)
            curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
        // Progress reporting is off by default, and OnProgress would never be called without this,
        // leaving stop and stall unnoticed.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &exchange);

        const bool callerSetsType = HasHeader(request.headers, "Content-Type");
        if (request.method == "GET") {
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        } else {
            // This replaces only the method word. The body options below still make libcurl send
            // the request the way it sends a POST.
            if (request.method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
            const auto* text = request.content ? std::get_if<HttpHelper::StringContent>(request.content) : nullptr;
            const auto* multipart =
                request.content ? std::get_if<HttpHelper::MultipartContent>(request.content) : nullptr;
            if (multipart != nullptr) {
                form = BuildForm(curl, *multipart, openFiles);
                curl_easy_setopt(curl, CURLOPT_MIMEPOST, form.get());
            } else {
                const std::string empty;
                const std::string& payload = text ? text->text : empty;
                // The size has to be set before the copy, since libcurl copies that many bytes and
                // would otherwise stop at the first zero byte. A copy is needed because empty ends
                // with this block. Without content an empty body of length 0 is sent.
                curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload.size()));
                curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, payload.c_str());
                if (!callerSetsType) {
                    const std::string mediaType = text ? text->mediaType : "text/plain";
                    Append(headers, "Content-Type: " + mediaType + "; charset=utf-8");
                }
            }
        }
        for (const auto& [name, value] : request.headers) Append(headers, HeaderLine(name, value));
        // A name without a value removes the header. libcurl would otherwise add "Expect:
        // 100-continue" to larger bodies and wait for the server's consent before sending them.
        Append(headers, "Expect:");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    } catch (const std::exception& failure) {
        outcome.failure = TransferFailure::Failed;
        outcome.errorText = failure.what();
        return outcome;
    }

    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (result == CURLE_OK) {
        // With a sink the body stays empty here, as the data has already gone to the sink.
        outcome.response = HttpHelper::HttpResponse{static_cast<int>(status), std::move(exchange.body)};
        return outcome;
    }
    if (exchange.tooLarge) {
        outcome.failure = TransferFailure::TooLarge;
        outcome.errorText = "the answer holds more than " + std::to_string(exchange.answerLimit) + " bytes";
        return outcome;
    }
    // The flags are tested before the result code, because a refused chunk or a stopped progress
    // call shows up there only as a general write or abort error.
    if (exchange.stalled)
        outcome.failure = TransferFailure::Stalled;
    else if (exchange.sinkStopped || exchange.stopping)
        outcome.failure = TransferFailure::Aborted;
    else if (result == CURLE_OPERATION_TIMEDOUT)
        outcome.failure = TransferFailure::TimedOut;
    else
        outcome.failure = TransferFailure::Failed;
    outcome.errorText = curl_easy_strerror(result);
    // The buffer holds details of this particular failure, when libcurl has written some, and is
    // added to the general text of the code.
    if (errorBuffer[0] != '\0') outcome.errorText += std::string(": ") + errorBuffer;
    return outcome;
}

}  // namespace lumora::server
