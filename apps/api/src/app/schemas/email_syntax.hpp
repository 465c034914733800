#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace teskar::api::schemas {

// Why `address` is not a syntactically valid e-mail address, or nothing when it is.
// One "@", a dot-atom local part of at most 64 bytes, a domain of at least two
// labels (letters, digits, inner hyphens; non-ASCII allowed) with a non-numeric last
// label. The domain is not looked up.
std::optional<std::string> email_syntax_error(std::string_view address);

}  // namespace teskar::api::schemas
