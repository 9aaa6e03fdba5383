#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace lumora {

// The player's logging facade. Every call returns at once and does its work on the pool;
// logging never fails its caller.
class LogHelper {
public:
    static void LogMessage(std::string message);
    // A caught failure: one trace line, and a device error.
    static void ExceptionLogging(const std::exception& ex, std::string_view moreDetails = {},
                                 std::string_view errorCustomDescription = {}, std::string_view apiUrl = {},
                                 int contentID = 0, int panelID = 0);
    static void ExceptionLogging(std::exception_ptr ex, std::string_view moreDetails = {},
                                 std::string_view errorCustomDescription = {}, std::string_view apiUrl = {},
                                 int contentID = 0, int panelID = 0);

    // The text of a caught failure as the log table stores it.
    static std::string ExceptionText(const std::exception& ex, std::string_view moreDetails);
};

}  // namespace lumora
