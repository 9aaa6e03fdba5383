/*
 * Checks, splits and escapes request addresses with libcurl's URL functions. AbsoluteAddress and
 * AddressPath both go through Parse, so an address that libcurl refuses throws from either of
 * them.
 */
#include "server/RequestAddress.h"

#include <curl/curl.h>

#include <memory>
#include <new>
#include <stdexcept>

namespace lumora::server {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::unique_ptr<CURLU, UrlDeleter> Parse(const std::string& address) {
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url) throw std::bad_alloc();
    const CURLUcode result = curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0);
    if (result != CURLUE_OK) throw std::invalid_argument(std::string("invalid address: ") + curl_url_strerror(result));
    return url;
}

}  // namespace

std::string AbsoluteAddress(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        // Only blanks are replaced, so existing escapes are not escaped twice: "a b%20c" becomes
        // "a%20b%20c".
        if (c == ' ')
            escaped += "%20";
        else
            escaped += c;
    }
    // Called only for its exception; the parsed handle is released at once and the escaped text
    // itself is returned.
    Parse(escaped);
    return escaped;
}

std::string AddressPath(const std::string& address) {
    const auto url = Parse(address);
    char* part = nullptr;
    std::string path;
    if (curl_url_get(url.get(), CURLUPART_PATH, &part, 0) == CURLUE_OK && part != nullptr) path = part;
    // libcurl allocated the part, so curl_free must release it after the copy; null is accepted.
    curl_free(part);
    return path;
}

std::string QueryEscaped(const std::string& text) {
    const std::unique_ptr<char, decltype(&curl_free)> escaped(
        curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size())), &curl_free);
    if (!escaped) throw std::bad_alloc();
    return escaped.get();
}

}  // namespace lumora::server
