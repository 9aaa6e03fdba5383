#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumora {

// The parts of an activation URI that the player reads, each lower-cased: "lum://pause?tpappid=3"
// gives the scheme "lum", the host "pause" and the query "tpappid=3".
struct ActivationUri {
    std::string scheme;
    std::string host;
    std::string query;

    // None for a text without a valid scheme (a plain launch argument).
    static std::optional<ActivationUri> Parse(std::string_view uri);
};

// What a third-party app's query says: its id text, the launch flag and its version text.
struct TPAQueries {
    std::optional<std::string> tpaId;
    bool launch = false;
    std::optional<std::string> appVersion;
};

// Decodes an activation URI's query: pairs "key=value" joined by "&", keys and values trimmed; a
// later key overrides an earlier one.
TPAQueries GetTPAQueries(std::string_view query);

}  // namespace lumora
