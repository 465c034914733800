/*
 * Sends one HTTP request through libcurl and gathers the answer. send_request sets up a handle for
 * each call, and libcurl passes body and header data to the two collect functions, which fill the
 * response through the pointer given to them. Both handle and header list are freed on return, so
 * no connection or cookie carries over to the next call.
 */
#include "support/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace teskar::test {
namespace {

// May run several times for one answer, so it appends. Returning any other count than was received
// would make libcurl abort the transfer.
size_t collect_body(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

size_t collect_header(char* data, size_t size, size_t count, void* target) {
    std::string line(data, size * count);
    // The status line and the empty line that ends the head normally hold no colon and are
    // skipped. Only the first colon splits, so a value such as "localhost:80" stays whole.
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(), ::tolower);
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        // For a value of nothing but blanks the search gives npos, and adding 1 wraps it to 0, so
        // the whole value is erased.
        value.erase(value.find_last_not_of("\r\n \t") + 1);
        static_cast<HttpResponse*>(target)->headers.emplace_back(name, value);
    }
    return size * count;
}

}  // namespace

std::string HttpResponse::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (key == name) return value;
    return "";
}

HttpResponse send_request(const HttpRequest& request) {
    HttpResponse response;
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    curl_slist* header_list = nullptr;
    for (const auto& header : request.headers)
        header_list = curl_slist_append(header_list, header.c_str());
    // libcurl does not copy the list, so it must live until the request has been performed.
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(header_list, curl_slist_free_all);

    curl_easy_setopt(curl.get(), CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, request.method.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    // Keeps proxy settings in the environment from diverting the request.
    curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect_body);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, collect_header);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &response);
    // These methods set a body even when it is empty, so that a length of 0 is announced.
    if (!request.body.empty() || request.method == "POST" || request.method == "PUT" ||
        request.method == "PATCH") {
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, request.body.data());
        // With the size given, libcurl does not look for a terminating zero, and the body may
        // contain zero bytes.
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
    }
    // When the transfer fails, a timeout included, status keeps its 0, though part of a body may
    // already have been collected.
    if (curl_easy_perform(curl.get()) == CURLE_OK)
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

HttpResponse http_get(const std::string& url, std::vector<std::string> headers) {
    return send_request({"GET", url, std::move(headers), ""});
}

}  // namespace teskar::test
