// What both back-ends of the HTTP client refuse before a request goes out: an address that is
// not http(s), and a line break or NUL in the address or a header (a header of its own
// smuggled in). Private to engine/net.
#pragma once

#include <string>

#include "engine/net/HttpClient.h"

namespace eng {

// Why `request` must not be sent; empty when it may.
std::string httpRequestRefusal(const HttpRequest& request);

}  // namespace eng
