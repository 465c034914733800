#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace teskar::api::importer {

// User name to the encoded Argon2id hash of the import password.
using PasswordHashes = std::unordered_map<std::string, std::string>;

// One hash of `password` per name (each with its own salt), computed on up to `threads`
// threads at once (at least one). Throws when the hashing library fails.
PasswordHashes hash_for_each(const std::vector<std::string>& names, std::string_view password,
                             unsigned threads);

}  // namespace teskar::api::importer
