/*
 * Turns log messages, caught exceptions and server responses into jobs on the shared thread pool,
 * which mask known secrets and pass the result to standard error, the installed sink or a text
 * file. The logging calls copy what they need on the caller's thread, because an exception or a
 * viewed text may be gone when the job runs. LoggingJobs then counts the job, hands it the
 * caller's context and swallows what it throws. The sink and the count of pending jobs are shared
 * state under one mutex. SaveLogToTextFile reads the rows and writes its file on the caller's
 * thread instead.
 */
#include "foundation/LogHelper.h"

#include <cxxabi.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <new>
#include <stdexcept>
#include <typeinfo>

#include "foundation/LogData.h"
#include "foundation/LogSink.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityTime.h"
#include "foundation/TextCase.h"
#include "platform/AppContext.h"
#include "platform/DiagnosticLog.h"
#include "platform/ThreadPool.h"

namespace lumora {

namespace {

// What a logging job needs of a caught exception, copied on the caller's thread.
struct CaughtFailure {
    // A type_info object lives until the program ends, so this pointer stays valid after the
    // exception is gone.
    const std::type_info* type;
    std::string message;
    // Decided while the exception still exists, since a type_info alone cannot tell whether a type
    // derives from std::bad_alloc.
    bool outOfMemory;
};

// typeid on a reference to a polymorphic object yields the thrown type: a std::runtime_error
// passed as std::exception is recorded as std::runtime_error.
CaughtFailure Capture(const std::exception& ex) {
    return {&typeid(ex), ex.what(), dynamic_cast<const std::bad_alloc*>(&ex) != nullptr};
}

// Gives "std::runtime_error" for the mangled "St13runtime_error", and the mangled name itself when
// demangling fails. The demangler allocates its result with malloc, hence std::free, which accepts
// null.
std::string TypeName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
    std::free(demangled);
    return name;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The entry's own line breaks stay; its values are one line each.
std::string FailureText(const CaughtFailure& failure, std::string_view moreDetails) {
    const std::string message = LogHelper::AsOneLine(failure.message);
    std::string text = "\r\n Message: " + message;
    text += "\r\n Exception Detail: " + TypeName(*failure.type) + ": " + message;
    // Blank details leave out the label as well, so an entry has either two or three parts.
    if (!LumUtility::IsBlankText(moreDetails)) {
        text += "\r\n More Detail: ";
        text += LogHelper::AsOneLine(moreDetails);
    }
    return text;
}

// The first match wins, so the order of the tests is the priority. A std::bad_alloc described as
// ERROR_DOWNLOAD_FAILED yields OUT_OF_MEMORY, while ERROR_USB_FILE_ENCRYPTION outranks whatever
// the message says.
DeviceErrorCodeType FailureCode(const CaughtFailure& failure, std::string_view description) {
    using Code = DeviceErrorCodeType;
    if (description == LumConstants::ERROR_USB_FILE_ENCRYPTION) return Code::USB_FILE_ENCRYPTION;
    // Only this message test ignores case, so "Internal Server Error" matches; the later ones need
    // the constant's exact spelling.
    if (Contains(AsciiLowerCase(failure.message), "internal server")) return Code::API_500_ERROR_CODE;
    if (failure.outOfMemory) return Code::OUT_OF_MEMORY;
    if (Contains(failure.message, LumConstants::ERROR_INTERNET_NOT_AVAILABLE)) return Code::INTERNET_NOT_AVAILABLE;
    if (description == LumConstants::ERROR_PANEL_CONNECTIVITY) return Code::PANEL_CONNECTIVITY;
    if (description == LumConstants::ERROR_DOWNLOAD_FAILED) return Code::DOWNLOAD_FAILED;
    if (description == LumConstants::ERROR_LOCAL_SERVER_CONNECTIVITY) return Code::LOCAL_SERVER_CONNECTIVITY;
    if (Contains(failure.message, LumConstants::STORAGE_FULL)) return Code::STORAGE_FULL;
    return Code::UNKNOWN_ERROR;
}

// The context a logging call was made in, kept alive until its job has finished.
using Context = std::shared_ptr<platform::AppContext>;

// The secret values of the context: configured keys and passwords (configuration values named after
// their constants), and the tokens and keys in its settings.
std::vector<std::string> KnownSecrets(const Context& context) {
    // Without a context there is nowhere to read secrets from, and the text passes through
    // unmasked.
    if (!context) return {};
    std::vector<std::string> secrets;
    for (const char* name : {"DUMMY_AUTH_TOKEN", "ENCRYPTION_PWD", "ENCRYPTION_SALT", "RJ45_PANEL_PASSWORD",
                             "RABBIT_SERVER_PASSWORD", "WEATHER_API_KEY"})
        secrets.push_back(context->Config().Value(name));
    for (const char* key :
         {LumConstants::SERVER_DEVICE_AUTH_TOKEN, LumConstants::FACEBOOK_ACCESS_TOKEN_KEY,
          LumConstants::SETTING_TWITTER_SDK_CLIENT_KEY, LumConstants::SETTING_TWITTER_SDK_CONSUMER_KEY})
        secrets.push_back(platform::ToText(context->Settings().Get(key)));
    return secrets;
}

// Shorter values are not searched for. This also keeps out empty ones, such as a configuration
// value that is unset.
constexpr std::size_t kShortestMaskedSecret = 4;
constexpr std::string_view kSecretMask = "********";

std::string WithoutSecrets(const Context& context, std::string text) {
    for (const std::string& secret : KnownSecrets(context)) {
        // An empty secret would match at each position, and since each insertion lengthens the
        // text, the loop below would not end.
        if (secret.size() < kShortestMaskedSecret) continue;
        // The search resumes behind the mask, so a secret made of asterisks is not found again
        // inside it. In "key=abcd;" the match at 4 becomes eight asterisks and the search goes on
        // at 12.
        for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + kSecretMask.size()))
            text.replace(at, secret.size(), kSecretMask);
    }
    return text;
}

// The response as a dump keeps it: without secrets, at most kLongestDumpedResponse bytes of it.
std::string DumpedPart(const Context& context, const std::string& serverResponse) {
    // Masking comes before cutting: a secret split by the limit would no longer be recognised, and
    // its first half would stay in the dump.
    std::string text = WithoutSecrets(context, serverResponse);
    if (text.size() <= LogHelper::kLongestDumpedResponse) return text;
    // Counted on the masked text: 1048600 bytes keep the first 1048576 and report 24 more.
    const std::size_t leftOut = text.size() - LogHelper::kLongestDumpedResponse;
    text.resize(LogHelper::kLongestDumpedResponse);
    return text + "\r\n(" + std::to_string(leftOut) + " more bytes not dumped)";
}

std::string ServerNowText() {
    return LumExtensions::ToLumDateTimeString(LumExtensions::ServerNow());
}

// The framed dump: CR LF line breaks, none after the closing frame.
std::string ServerResponseText(std::string_view time, std::string_view serverResponse, std::string_view UriString,
                               std::string_view method) {
    static const std::string frame(109, '-');
    constexpr std::string_view lineBreak = "\r\n";
    std::string text = frame;
    text.append(lineBreak).append(time).append(": ").append(lineBreak);
    // An empty URI drops its whole section, whereas the method line is written even when the
    // method is empty.
    if (!UriString.empty()) text.append("URI: ").append(lineBreak).append(UriString).append(lineBreak);
    text.append("Method: ").append(method).append(lineBreak);
    text.append(lineBreak);
    text.append("SERVER RESPONSE: ").append(lineBreak);
    text.append(serverResponse).append(lineBreak);
    return text + frame;
}

// Runs one step of a logging job; a failure ends on standard error and never stops the next step.
void Swallowing(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& failure) {
        platform::WriteDiagnostic(std::string("logging failed: ") + failure.what());
    } catch (...) {
        platform::WriteDiagnostic("logging failed");
    }
}

// Keeps pending_ equal to the number of jobs started and not yet finished, which needs exactly one
// Finished for each Start.
class LoggingJobs {
public:
    // Never destroyed: pool jobs may still run while the process exits.
    static LoggingJobs& Shared() {
        static auto* jobs = new LoggingJobs;
        return *jobs;
    }

    // Runs work on the pool with the caller's context; whatever it throws ends on standard error.
    void Start(std::function<void(const Context&)> work) {
        {
            // Counted before the job is submitted; otherwise a fast job could finish first and
            // take the count below zero.
            std::lock_guard lock(mutex_);
            ++pending_;
        }
        // The current context is taken here, on the caller's thread, and the shared pointer keeps
        // it alive for the job.
        auto job = [this, context = platform::AppContext::CurrentShared(), work = std::move(work)] {
            Swallowing([&] { work(context); });
            // Reached even when the work throws, because Swallowing lets no exception out; a
            // skipped call would leave waiters blocked.
            Finished();
        };
        // A stopping pool takes no job: the line is written on the caller's thread.
        if (!platform::ThreadPool::Shared().Submit(job)) job();
    }

    // Must not be called from inside a logging job: that job counts as pending itself, so the wait
    // would never end.
    void WaitUntilIdle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return pending_ == 0; });
    }

    // Returns the state of the condition when the time is up, so a patience of zero simply asks
    // whether the jobs are idle.
    bool WaitUntilIdle(std::chrono::milliseconds patience) {
        std::unique_lock lock(mutex_);
        return idle_.wait_for(lock, patience, [this] { return pending_ == 0; });
    }

    // Replacing the last reference destroys the old sink while the mutex is held, so a sink's
    // destructor must not start logging jobs.
    void Install(std::shared_ptr<LogSink> sink) {
        std::lock_guard lock(mutex_);
        sink_ = std::move(sink);
    }

    // Hands out a shared copy, so a job can go on using its sink without the lock while Install
    // replaces it.
    std::shared_ptr<LogSink> Sink() {
        std::lock_guard lock(mutex_);
        return sink_;
    }

private:
    void Finished() {
        std::lock_guard lock(mutex_);
        if (--pending_ == 0) idle_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable idle_;
    int pending_ = 0;
    std::shared_ptr<LogSink> sink_;
};

// Stores a line whose values are already one line each.
void StoreLogLine(const Context& context, const std::string& line) {
    // Both outputs get the same masked text. The diagnostic line goes first, so it is already
    // written if the sink throws.
    const std::string text = WithoutSecrets(context, line);
    platform::WriteDiagnostic(text);
    if (const auto sink = LoggingJobs::Shared().Sink()) sink->AddLog(text);
}

void StoreDeviceError(const Context& context, const CaughtFailure& failure, const std::string& description,
                      const std::string& apiUrl, int contentId, int panelId) {
    DeviceError error;
    // The code is chosen from the unmasked message, so masking cannot hide the words FailureCode
    // looks for.
    error.errorCode = static_cast<std::int32_t>(FailureCode(failure, description));
    // Masked before escaping, because a secret that contains a control character would no longer
    // match once escaped.
    error.errorDescription = LogHelper::AsOneLine(WithoutSecrets(context, failure.message));
    error.timestamp = LumUtility::GetCurrentUnixTimeStamp();
    error.url = WithoutSecrets(context, apiUrl);
    error.contentId = contentId;
    error.panelId = panelId;
    if (const auto sink = LoggingJobs::Shared().Sink()) {
        sink->AddDeviceError(error);
    } else {
        platform::WriteDiagnostic("device error " + std::to_string(*error.errorCode) + ": " + error.errorDescription);
    }
}

void StartDeviceError(CaughtFailure failure, std::string_view description, std::string_view apiUrl, int contentId,
                      int panelId) {
    LoggingJobs::Shared().Start([failure = std::move(failure), description = std::string(description),
                                 apiUrl = std::string(apiUrl), contentId, panelId](const Context& context) {
        StoreDeviceError(context, failure, description, apiUrl, contentId, panelId);
    });
}

void StartExceptionLogging(CaughtFailure failure, std::string_view moreDetails, std::string_view description,
                           std::string_view apiUrl, int contentId, int panelId) {
    LoggingJobs::Shared().Start([failure = std::move(failure), moreDetails = std::string(moreDetails),
                                 description = std::string(description), apiUrl = std::string(apiUrl), contentId,
                                 panelId](const Context& context) {
        // Has its own guard so that a sink failing on the log line does not cost the device error
        // that follows.
        Swallowing([&] { StoreLogLine(context, FailureText(failure, moreDetails)); });
        StoreDeviceError(context, failure, description, apiUrl, contentId, panelId);
    });
}

}  // namespace

void LogHelper::LogMessage(std::string message) {
    LoggingJobs::Shared().Start(
        [message = std::move(message)](const Context& context) { StoreLogLine(context, AsOneLine(message)); });
}

void LogHelper::LogLines(std::vector<std::string> lines) {
    LoggingJobs::Shared().Start([lines = std::move(lines)](const Context& context) {
        std::string entry;
        // The break is put before a line only once the entry has text: "a", "", "b" keeps its
        // empty middle line, but empty lines at the start add nothing.
        for (const std::string& line : lines) entry += (entry.empty() ? "" : "\r\n") + AsOneLine(line);
        StoreLogLine(context, entry);
    });
}

std::string LogHelper::AsOneLine(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        // Made unsigned so that UTF-8 bytes from 0x80 up are not negative, which would put them
        // below 0x20 and escape them.
        const auto code = static_cast<unsigned char>(c);
        if (c == '\r') {
            escaped += "\\r";
        } else if (c == '\n') {
            escaped += "\\n";
        } else if ((code < 0x20 && c != '\t') || code == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04X", code);
            escaped += buffer;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string LogHelper::ExceptionText(const std::exception& ex, std::string_view moreDetails) {
    return FailureText(Capture(ex), moreDetails);
}

void LogHelper::ExceptionLogging(const std::exception& ex, std::string_view moreDetails,
                                 std::string_view errorCustomDescription, std::string_view apiUrl, int contentID,
                                 int panelID) {
    StartExceptionLogging(Capture(ex), moreDetails, errorCustomDescription, apiUrl, contentID, panelID);
}

void LogHelper::ExceptionLogging(std::exception_ptr ex, std::string_view moreDetails,
                                 std::string_view errorCustomDescription, std::string_view apiUrl, int contentID,
                                 int panelID) {
    // std::rethrow_exception requires a non-null pointer.
    if (!ex) return;
    try {
        // Rethrowing is how the stored exception becomes a typed reference. A thrown value not
        // derived from std::exception is logged as a runtime_error saying "unknown failure".
        std::rethrow_exception(ex);
    } catch (const std::exception& failure) {
        ExceptionLogging(failure, moreDetails, errorCustomDescription, apiUrl, contentID, panelID);
    } catch (...) {
        ExceptionLogging(std::runtime_error("unknown failure"), moreDetails, errorCustomDescription, apiUrl, contentID,
                         panelID);
    }
}

void LogHelper::DeviceErrorLogging(const std::exception& ex, std::string_view description, std::string_view apiUrl,
                                   int contentId, int panelId) {
    StartDeviceError(Capture(ex), description, apiUrl, contentId, panelId);
}

DeviceErrorCodeType LogHelper::ExceptionType(const std::exception& ex, std::string_view description) {
    return FailureCode(Capture(ex), description);
}

void LogHelper::ServerResponseDump(std::string serverResponse, std::string fileNameWithoutExtn, std::string UriString,
                                   std::string method) {
    LoggingJobs::Shared().Start([serverResponse = std::move(serverResponse),
                                 fileName = std::move(fileNameWithoutExtn) + ".txt", UriString = std::move(UriString),
                                 method = std::move(method)](const Context& context) {
        // The second masking covers the URI and the method; the response was masked before it was
        // cut. The time is that of the running job, not of the call.
        const std::string text = WithoutSecrets(
            context, ServerResponseText(ServerNowText(), DumpedPart(context, serverResponse), UriString, method));
        LumUtility::SaveStringToTextFile(text, fileName, LumConstants::LOG_FOLDER_NAME);
    });
}

std::optional<std::vector<LogData>> LogHelper::SaveLogToTextFile() {
    try {
        const auto sink = LoggingJobs::Shared().Sink();
        std::vector<LogData> rows = sink ? sink->GetLog() : std::vector<LogData>{};
        if (rows.empty()) return std::nullopt;
        const std::string text = json::Json(rows).dump();
        if (!LumUtility::SaveStringToTextFile(text, LumConstants::LOG_FILE_NAME, LumConstants::LOG_UPLOAD_FOLDER_NAME))
            return std::nullopt;
        // The returned rows still carry rowId, which the JSON lacks, so the caller can tell which
        // database rows were written.
        return rows;
    } catch (const std::exception& failure) {
        // Logged as a job of its own; the caller just gets no rows.
        ExceptionLogging(failure, "LogHelper.SaveLogToTextFile");
        return std::nullopt;
    }
}

void LogHelper::InstallSink(std::shared_ptr<LogSink> sink) { LoggingJobs::Shared().Install(std::move(sink)); }

void LogHelper::WaitUntilIdle() { LoggingJobs::Shared().WaitUntilIdle(); }

bool LogHelper::WaitUntilIdle(std::chrono::milliseconds patience) {
    return LoggingJobs::Shared().WaitUntilIdle(patience);
}

}  // namespace lumora
