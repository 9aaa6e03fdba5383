#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Enumerations.h"

namespace lumora {

// LogHelper is used by the JSON mapping itself, so the records it handles are only declared here.
struct LogData;
class LogSink;

// The player's logging facade. Every call but SaveLogToTextFile returns at once and does its work on
// the shared thread pool; logging never fails its caller and never logs its own failures (they go to
// standard error). Log lines go to standard error and, once a sink is installed, into its log table;
// known secrets (tokens, passwords, keys) are masked in everything written. A logged text is one line:
// its CR and LF are escaped like its other control characters.
class LogHelper {
public:
    static void LogMessage(std::string message);
    // One log entry of several lines joined by CR LF, each line escaped as LogMessage escapes it.
    static void LogLines(std::vector<std::string> lines);
    // A caught failure: one trace line, and a device error.
    static void ExceptionLogging(const std::exception& ex, std::string_view moreDetails = {},
                                 std::string_view errorCustomDescription = {}, std::string_view apiUrl = {},
                                 int contentID = 0, int panelID = 0);
    // The same for a captured failure; a null pointer records nothing.
    static void ExceptionLogging(std::exception_ptr ex, std::string_view moreDetails = {},
                                 std::string_view errorCustomDescription = {}, std::string_view apiUrl = {},
                                 int contentID = 0, int panelID = 0);
    // Records a device error for a caught failure.
    static void DeviceErrorLogging(const std::exception& ex, std::string_view description, std::string_view apiUrl,
                                   int contentId, int panelId);
    // The device-error code of a failure; description is one of the device-error texts or empty.
    static DeviceErrorCodeType ExceptionType(const std::exception& ex, std::string_view description);
    // The most of one server response that a dump keeps.
    static constexpr std::size_t kLongestDumpedResponse = std::size_t{1} << 20;
    // Replaces "LumLogData/<fileNameWithoutExtn>.txt" with the framed server response, cut after
    // kLongestDumpedResponse bytes with a note of what was left out.
    static void ServerResponseDump(std::string serverResponse, std::string fileNameWithoutExtn,
                                   std::string UriString = {}, std::string method = {});
    // Writes every stored log line as JSON to "DeviceLog/LumLogFile.txt" (blocking). The rows written,
    // or none when there were none or the file could not be written.
    static std::optional<std::vector<LogData>> SaveLogToTextFile();

    // The text of a caught failure as the log table stores it.
    static std::string ExceptionText(const std::exception& ex, std::string_view moreDetails);
    // A logged value as one line: CR and LF written as \r and \n, the other control characters but
    // tabs as \u00XX, so that neither a forged line nor a raw NUL or escape sequence from outside
    // reaches a log line, a terminal or the log table.
    static std::string AsOneLine(std::string_view text);

    // Where rows are stored from now on; none sends them to standard error only.
    static void InstallSink(std::shared_ptr<LogSink> sink);
    // Blocks until every logging job started before or during the wait has finished.
    static void WaitUntilIdle();
    // The same for at most patience; false when jobs were still pending then.
    static bool WaitUntilIdle(std::chrono::milliseconds patience);
};

}  // namespace lumora
