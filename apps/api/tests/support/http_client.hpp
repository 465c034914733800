#pragma once

#include <string>
#include <utility>
#include <vector>

namespace teskar::test {

struct HttpResponse {
    long status = 0;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased

    // The first header of that (lower-case) name, or "" when absent.
    std::string header(const std::string& name) const;
};

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;
};

// One blocking request over libcurl; status 0 when nothing answered.
HttpResponse send_request(const HttpRequest& request);

HttpResponse http_get(const std::string& url, std::vector<std::string> headers = {});

}  // namespace teskar::test
