#pragma once

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "app/json.hpp"

namespace teskar::api::http {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The one way a handler refuses a request: the status and the `detail` of the JSON
// body ({"detail": ...}), plus any extra response headers.
class HttpError : public std::exception {
  public:
    HttpError(int status, Json detail, HeaderList headers = {})
        : status_(status), detail_(std::move(detail)), headers_(std::move(headers)) {
        what_ = detail_.is_string() ? detail_.get<std::string>() : detail_.dump();
    }

    int status() const { return status_; }
    const Json& detail() const { return detail_; }
    const HeaderList& headers() const { return headers_; }
    const char* what() const noexcept override { return what_.c_str(); }

  private:
    int status_;
    Json detail_;
    HeaderList headers_;
    std::string what_;
};

}  // namespace teskar::api::http
