#include "foundation/LogHelper.h"

#include <cxxabi.h>

#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <typeinfo>

#include "platform/DiagnosticLog.h"

namespace lumora {

namespace {

std::string TypeName(const std::exception& ex) {
    int status = 0;
    const char* mangled = typeid(ex).name();
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : mangled;
    std::free(demangled);
    return name;
}

bool IsBlank(std::string_view text) {
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

void LogHelper::LogMessage(std::string message) { platform::WriteDiagnostic(message); }

std::string LogHelper::ExceptionText(const std::exception& ex, std::string_view moreDetails) {
    std::string text = "\r\n Message: ";
    text += ex.what();
    text += "\r\n Exception Detail: ";
    text += TypeName(ex) + ": " + ex.what();
    if (!IsBlank(moreDetails)) {
        text += "\r\n More Detail: ";
        text += moreDetails;
    }
    return text;
}

void LogHelper::ExceptionLogging(const std::exception& ex, std::string_view moreDetails, std::string_view,
                                 std::string_view, int, int) {
    LogMessage(ExceptionText(ex, moreDetails));
}

void LogHelper::ExceptionLogging(std::exception_ptr ex, std::string_view moreDetails,
                                 std::string_view errorCustomDescription, std::string_view apiUrl, int contentID,
                                 int panelID) {
    if (!ex) return;
    try {
        std::rethrow_exception(ex);
    } catch (const std::exception& failure) {
        ExceptionLogging(failure, moreDetails, errorCustomDescription, apiUrl, contentID, panelID);
    } catch (...) {
        ExceptionLogging(std::runtime_error("unknown failure"), moreDetails, errorCustomDescription, apiUrl,
                         contentID, panelID);
    }
}

}  // namespace lumora
