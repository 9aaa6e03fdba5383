/*
 * Checks that the two media encryption values are configured with a usable length and words what
 * is wrong. Problems gathers the findings; CurrentProblem joins them for the current context and
 * LogProblems logs them one by one. The messages give a value's name and length, not the value
 * itself.
 */
#include "download/StoredMediaKeys.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "foundation/LogHelper.h"
#include "platform/AppContext.h"

namespace lumora::StoredMediaKeys {

namespace {

constexpr std::array<std::size_t, 3> kKeyLengths{16, 24, 32};
constexpr std::size_t kSaltLength = 16;
constexpr const char* kConsequence = "media are neither downloaded nor played until it is set in the configuration file";

// An empty value is caught before valid is looked at, so it is reported as not configured and not
// as 0 bytes long. An empty result means no problem.
std::string LengthProblem(const platform::Configuration& configuration, const char* name, bool valid,
                          const char* lengths) {
    if (!configuration.Has(name) || configuration.Value(name).empty())
        return std::string(name) + " is not configured: " + kConsequence;
    if (valid) return {};
    return std::string(name) + " must be " + lengths + " bytes long, not " +
           std::to_string(configuration.Value(name).size()) + ": " + kConsequence;
}

}  // namespace

std::vector<std::string> Problems(const platform::Configuration& configuration) {
    const std::size_t keyLength = configuration.Value(kKeyName).size();
    std::vector<std::string> problems;
    // Both values are checked even when the first fails, so one run names everything to correct,
    // the key before the salt.
    for (std::string problem :
         {LengthProblem(configuration, kKeyName, std::ranges::find(kKeyLengths, keyLength) != kKeyLengths.end(),
                        "16, 24 or 32"),
          LengthProblem(configuration, kSaltName, configuration.Value(kSaltName).size() == kSaltLength, "16")})
        if (!problem.empty()) problems.push_back(std::move(problem));
    return problems;
}

std::string CurrentProblem() {
    // Without a context there is nothing to check, and the empty result looks the same as a
    // configuration without problems.
    if (!platform::AppContext::HasCurrent()) return {};
    std::string joined;
    for (const std::string& problem : Problems(platform::AppContext::Current().Config()))
        joined += (joined.empty() ? "" : "; ") + problem;
    return joined;
}

void LogProblems() {
    // Both the configuration and the file path in the message come from the context, so without
    // one nothing is logged.
    if (!platform::AppContext::HasCurrent()) return;
    const platform::AppContext& context = platform::AppContext::Current();
    for (const std::string& problem : Problems(context.Config()))
        LogHelper::LogMessage("Configuration file " + context.Paths().configurationFile.string() + ": " + problem);
}

}  // namespace lumora::StoredMediaKeys
