#pragma once

#include <string>
#include <string_view>

namespace teskar::api {

// An Argon2id hash of `password` in libargon2's encoded form ($argon2id$v=19$m=…),
// with a fresh random salt, so two calls never give the same text. Costs t=3,
// 64 MiB, p=4 (RFC 9106's second recommended setting). Throws std::runtime_error
// when the library fails (out of memory).
std::string hash_password(std::string_view password);

// True when `password` matches the encoded Argon2id hash, with the costs and salt the
// hash carries. False on a mismatch and on any text that is not such a hash.
bool verify_password(std::string_view password, std::string_view encoded_hash) noexcept;

}  // namespace teskar::api
