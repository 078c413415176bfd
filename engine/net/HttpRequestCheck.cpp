/*
 * Decides whether an HTTP request may go out, returning the first reason against it or an empty
 * string.
 */
#include "engine/net/HttpRequestCheck.h"

namespace eng {

namespace {

bool hasAllowedScheme(const std::string& url) {
    auto startsWith = [&](const char* prefix) {
        std::size_t n = std::char_traits<char>::length(prefix);
        if (url.size() <= n) return false;
        for (std::size_t i = 0; i < n; ++i) {
            char c = url[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

bool hasLineBreakOrNul(const std::string& text) {
    // The explicit length 3 keeps the NUL in the set; built from the literal alone, the string
    // would end before it.
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

}  // namespace

std::string httpRequestRefusal(const HttpRequest& request) {
    if (!hasAllowedScheme(request.url) || hasLineBreakOrNul(request.url))
        return "only http:// and https:// addresses are allowed";
    for (const auto& h : request.headers) {
        if (hasLineBreakOrNul(h) || h.find(':') == std::string::npos) return "malformed header";
    }
    return {};
}

}  // namespace eng
