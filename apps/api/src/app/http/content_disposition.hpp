#pragma once

#include <string>
#include <string_view>

namespace teskar::api::http {

// How a Content-Disposition value writes its file name.
enum class FilenameForm {
    Bare,    // filename=NAME: names of the service's own making, header-safe already
    Quoted,  // filename="NAME": the same, in quotes
    // filename="fallback"; filename*=UTF-8''…: names users gave (RFC 6266)
    Encoded,
};

// A Content-Disposition value of `type` ("inline" or "attachment") naming `filename` in
// `form`. Encoded: an ASCII fallback in quotes, with every character outside printable
// ASCII and every quote and backslash as "_", and exactly as filename*=UTF-8''….
std::string content_disposition(std::string_view type, std::string_view filename,
                                FilenameForm form = FilenameForm::Encoded);

}  // namespace teskar::api::http
