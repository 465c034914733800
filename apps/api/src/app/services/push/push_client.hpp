#pragma once

#include <chrono>
#include <stdexcept>
#include <string>

#include "app/json.hpp"

namespace teskar::api {

// Why the push service did not take a request; the text is meant for people.
class PushError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One HTTPS POST of `messages` as JSON to `url` (certificate and host name verified),
// allowing `timeout` for connecting and for each stretch of sending or reading without
// progress. Returns the parsed JSON answer of a 2xx status; throws PushError for no
// connection, a time-out, another status or an answer that is not JSON.
Json post_push_messages(const std::string& url, const Json& messages,
                        std::chrono::seconds timeout = std::chrono::seconds(6));

}  // namespace teskar::api
