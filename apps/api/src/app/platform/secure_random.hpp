#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace teskar::api {

// Bytes from the operating system's secure random source; throws when it fails.
std::string secure_random_bytes(std::size_t count);

// URL-safe Base64 without padding.
std::string base64url_encode(std::string_view bytes);

// Lower-case hexadecimal digits.
std::string hex_encode(std::string_view bytes);

}  // namespace teskar::api
