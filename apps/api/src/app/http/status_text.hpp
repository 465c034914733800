#pragma once

namespace teskar::api::http {

// The standard reason phrase of an HTTP status code.
const char* status_text(int status);

}  // namespace teskar::api::http
