#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/http/request.hpp"

// Files sent as a multipart/form-data body.
namespace teskar::api::http {

// One part of the form that carries a file. Texts are UTF-8 (bytes that are not are read
// as Latin-1).
struct FormFile {
    std::string filename;      // as the client named it, "" when it named none
    std::string content_type;  // the part's Content-Type, "" when it has none
    std::string_view bytes;    // inside the request's body
};

// The parts named `field` of the request's multipart/form-data body, in the order sent;
// `request` must outlive the result. A request of another type, a body that does not
// parse and a form without such a part are refused with the 422 of request validation
// (HttpError: "missing" at ["body", field]).
std::vector<FormFile> form_files(const Request& request, std::string_view field);

}  // namespace teskar::api::http
