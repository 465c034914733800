/*
 * Wraps libargon2 to make and check encoded password hashes. The cost constants shape new hashes
 * only: verify_password takes costs and salt from the stored text, so earlier hashes still match
 * after a change of costs.
 */
#include "app/security/passwords.hpp"

#include <argon2.h>

#include <stdexcept>
#include <string>

#include "app/platform/secure_random.hpp"

namespace teskar::api {
namespace {

constexpr std::uint32_t kTimeCost = 3;
constexpr std::uint32_t kMemoryKiB = 64 * 1024;
constexpr std::uint32_t kLanes = 4;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
constexpr std::string_view kPrefix = "$argon2id$";

}  // namespace

std::string hash_password(std::string_view password) {
    const std::string salt = secure_random_bytes(kSaltBytes);
    // Room for the text and its terminating NUL; the resize below cuts at that NUL.
    std::string encoded(
        argon2_encodedlen(kTimeCost, kMemoryKiB, kLanes, kSaltBytes, kHashBytes, Argon2_id), '\0');
    const int result =
        argon2id_hash_encoded(kTimeCost, kMemoryKiB, kLanes, password.data(), password.size(),
                              salt.data(), salt.size(), kHashBytes, encoded.data(), encoded.size());
    if (result != ARGON2_OK)
        throw std::runtime_error(std::string("Password hashing failed: ") +
                                 argon2_error_message(result));
    encoded.resize(encoded.find('\0'));
    return encoded;
}

bool verify_password(std::string_view password, std::string_view encoded_hash) noexcept {
    if (!encoded_hash.starts_with(kPrefix)) return false;
    try {
        const std::string terminated(encoded_hash);  // libargon2 reads a C string
        // An embedded NUL would end the C string early, so only part of the given text would be
        // checked.
        if (terminated.find('\0') != std::string::npos) return false;
        return argon2id_verify(terminated.c_str(), password.data(), password.size()) == ARGON2_OK;
    } catch (...) {
        return false;
    }
}

}  // namespace teskar::api
