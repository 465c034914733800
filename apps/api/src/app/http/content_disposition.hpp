#pragma once

#include <string>
#include <string_view>

namespace teskar::api::http {

// A Content-Disposition value (RFC 6266) of `type` ("inline" or "attachment") naming
// `filename` twice: as an ASCII fallback in quotes, with every character outside printable
// ASCII and every quote and backslash as "_", and exactly as filename*=UTF-8''….
std::string content_disposition(std::string_view type, std::string_view filename);

}  // namespace teskar::api::http
