#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>
#include <vector>

namespace teskar::api {

// One libcurl transfer handle; the library's global set-up happens once per process.
// Signals are never used, so the handle is safe on any thread.
class CurlEasy {
  public:
    CurlEasy();

    CURL* get() const { return handle_.get(); }

    template <typename Value>
    void set(CURLoption option, Value value) {
        curl_easy_setopt(handle_.get(), option, value);
    }

    // Certificate and host name verified against the trusted roots (see tls_trust.hpp).
    void verify_tls_peer();

    // Runs the transfer; the result code, with libcurl's detailed text in error_text().
    CURLcode perform();
    std::string error_text(CURLcode code) const;

  private:
    std::unique_ptr<CURL, void (*)(CURL*)> handle_;
    std::string ca_file_;
    char error_buffer_[CURL_ERROR_SIZE] = {};
};

// A libcurl string list (headers, recipients) that frees itself.
class CurlList {
  public:
    CurlList() = default;
    explicit CurlList(const std::vector<std::string>& items);

    curl_slist* get() const { return list_.get(); }

  private:
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> list_{nullptr, curl_slist_free_all};
};

}  // namespace teskar::api
