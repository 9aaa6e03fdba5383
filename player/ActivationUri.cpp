/*
 * Splits an activation URI into scheme, host and query, and decodes such a query into an app id, a
 * launch flag and a version. The two functions do not call each other: GetTPAQueries lower-cases
 * its input again and drops question marks, so it also takes query text that did not come through
 * Parse. No state is kept between calls.
 */
#include "player/ActivationUri.h"

#include <vector>

#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/TextCase.h"
#include "foundation/TextFormat.h"
#include "platform/UriLauncher.h"

namespace lumora {

namespace {

using C = LumConstants;

// Empty pieces are kept, so there is at least one element even for empty text. "a=" gives "a" and
// "", which is why GetTPAQueries can read pieces[1] once it has found a '='.
std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t found = text.find(separator, start);
        parts.emplace_back(text.substr(start, found == std::string_view::npos ? found : found - start));
        if (found == std::string_view::npos) return parts;
        start = found + 1;
    }
}

}  // namespace

std::optional<ActivationUri> ActivationUri::Parse(std::string_view uri) {
    const std::string scheme = platform::UriLauncher::SchemeOf(uri);
    if (scheme.empty()) return std::nullopt;
    ActivationUri parsed;
    parsed.scheme = AsciiLowerCase(scheme);
    std::string_view rest = uri.substr(scheme.size() + 1);
    // The fragment is cut before the query is looked for, so a '?' behind the '#' does not start a
    // query.
    if (const std::size_t fragment = rest.find('#'); fragment != std::string_view::npos) rest = rest.substr(0, fragment);
    if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
        parsed.query = AsciiLowerCase(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    // Without "//" the host stays empty, as for "lumoraclose:".
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        parsed.host = AsciiLowerCase(rest.substr(0, rest.find('/')));
    }
    return parsed;
}

TPAQueries GetTPAQueries(std::string_view query) {
    TPAQueries queries;
    const std::string text = ReplaceAll(AsciiLowerCase(query), "?", "");
    if (text.empty()) return queries;
    for (const std::string& part : Split(text, '&')) {
        if (part.find('=') == std::string::npos) continue;
        const std::vector<std::string> pieces = Split(part, '=');
        const std::string key = TrimWhiteSpace(pieces[0]);
        const std::string value = TrimWhiteSpace(pieces[1]);
        // A pair with a blank side changes nothing: "tpappid=3&tpappid=" keeps 3.
        if (LumUtility::IsBlankText(key) || LumUtility::IsBlankText(value)) continue;
        if (key == C::APP_PROTOCOL_QUERY_TPAPPID) {
            queries.tpaId = value;
        } else if (key == C::APP_PROTOCOL_QUERY_LAUNCH) {
            queries.launch = value == "true";
        } else if (key == C::APP_PROTOCOL_QUERY_VERSION) {
            queries.appVersion = value;
        }
    }
    return queries;
}

}  // namespace lumora
