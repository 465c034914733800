#pragma once

#include <string>

#include "app/http/http_error.hpp"
#include "app/json.hpp"

namespace teskar::api::http {

// What a handler answers; the server turns it into the HTTP response.
struct Reply {
    int status = 200;
    std::string content_type = "application/json";
    std::string body;
    HeaderList headers;

    static Reply json(const Json& value, int status = 200) {
        return Reply{status, "application/json", value.dump(), {}};
    }
    static Reply no_content() { return Reply{204, "", "", {}}; }
    static Reply error(const HttpError& error) {
        Reply reply = json(Json{{"detail", error.detail()}}, error.status());
        reply.headers = error.headers();
        return reply;
    }
};

}  // namespace teskar::api::http
