#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/http/content_disposition.hpp"
#include "app/http/http_error.hpp"
#include "app/json.hpp"

namespace teskar::api::http {

// What a handler answers; the server turns it into the HTTP response.
struct Reply {
    int status = 200;
    std::string content_type = "application/json";
    std::string body;
    HeaderList headers;
    // Sent from disk in place of `body` when set.
    std::optional<std::filesystem::path> file = std::nullopt;

    // Text that is not UTF-8 (echoed from a request) is written with U+FFFD in place
    // of the bad bytes rather than failing the answer.
    static Reply json(const Json& value, int status = 200) {
        return Reply{status,
                     "application/json",
                     value.dump(-1, ' ', false, Json::error_handler_t::replace),
                     {}};
    }
    // An answer whose JSON text is already written.
    static Reply json_text(std::string text, int status = 200) {
        return Reply{status, "application/json", std::move(text), {}};
    }
    // `body` offered as a download under `filename`, written in `form`; a `type` of
    // "inline" lets a browser show it in place.
    static Reply attachment(std::string body, std::string content_type, std::string_view filename,
                            FilenameForm form, std::string_view type = "attachment") {
        Reply reply{200, std::move(content_type), std::move(body), {}};
        reply.headers.emplace_back("Content-Disposition",
                                   content_disposition(type, filename, form));
        return reply;
    }
    // The same for a file sent from disk.
    static Reply attachment(std::filesystem::path path, std::string content_type,
                            std::string_view filename, FilenameForm form,
                            std::string_view type = "attachment") {
        Reply reply = attachment(std::string(), std::move(content_type), filename, form, type);
        reply.file = std::move(path);
        return reply;
    }
    static Reply no_content() { return Reply{204, "", "", {}}; }
    static Reply error(const HttpError& error) {
        Reply reply = json(Json{{"detail", error.detail()}}, error.status());
        reply.headers = error.headers();
        return reply;
    }
};

}  // namespace teskar::api::http
