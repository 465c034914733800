/*
 * Owns libcurl's C handles and string lists: a CurlEasy gets its basic options on construction,
 * can then be told to verify its TLS peer, and perform() fills the buffer that error_text() reads.
 */
#include "app/services/net/curl_easy.hpp"

#include <mutex>
#include <stdexcept>

#include "app/services/net/tls_trust.hpp"

namespace teskar::api {
namespace {

CURL* new_handle() {
    static std::once_flag initialised;
    // When the lambda throws, call_once leaves the flag unset, so the next handle tries the set-up
    // again.
    std::call_once(initialised, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("libcurl could not be initialised");
    });
    CURL* handle = curl_easy_init();
    if (!handle) throw std::runtime_error("libcurl could not create a transfer");
    return handle;
}

}  // namespace

CurlEasy::CurlEasy() : handle_(new_handle(), curl_easy_cleanup) {
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_ERRORBUFFER, error_buffer_);
}

void CurlEasy::verify_tls_peer() {
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (auto ca_file = trusted_ca_file()) {
        ca_file_ = ca_file->string();
        set(CURLOPT_CAINFO, ca_file_.c_str());
        set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
}

CURLcode CurlEasy::perform() {
    // Emptied first, so that a failure without detail is not reported with the text of an earlier
    // transfer.
    error_buffer_[0] = '\0';
    return curl_easy_perform(handle_.get());
}

std::string CurlEasy::error_text(CURLcode code) const {
    return error_buffer_[0] ? std::string(error_buffer_) : std::string(curl_easy_strerror(code));
}

CurlList::CurlList(const std::vector<std::string>& items) {
    for (const std::string& item : items) {
        curl_slist* grown = curl_slist_append(list_.get(), item.c_str());
        if (!grown) throw std::runtime_error("out of memory building a libcurl list");
        // Append returns the head of the same chain, so ownership is let go first; reset alone
        // would free the nodes just extended.
        list_.release();
        list_.reset(grown);
    }
}

}  // namespace teskar::api
