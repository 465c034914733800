/*
 * Builds a signed token by hand: header and claims are encoded and joined by a dot, and the
 * HMAC-SHA256 of exactly that text is encoded as the third part.
 */
#include "support/hs256_token.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "app/platform/secure_random.hpp"

namespace teskar::test {

std::string hs256_token(const nlohmann::ordered_json& claims, const std::string& key) {
    const std::string signing_input = api::base64url_encode(R"({"alg":"HS256","typ":"JWT"})") +
                                      "." + api::base64url_encode(claims.dump());
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(signing_input.data()), signing_input.size(), mac,
         &length);
    // The MAC is raw bytes that may include zeros, so the string is built with its length, 32 for
    // SHA-256.
    return signing_input + "." +
           api::base64url_encode(std::string(reinterpret_cast<char*>(mac), length));
}

}  // namespace teskar::test
