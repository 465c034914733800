/*
 * Checks password hashing and verification as a pair. The first test hashes one password twice,
 * pins the encoded form and feeds both results back to the verifier. The second keeps a known
 * password and hash pair as its positive control, then damages the password or the stored text in
 * many ways and expects a plain false each time.
 */
#include <gtest/gtest.h>

#include <regex>

#include "app/security/passwords.hpp"

namespace teskar::api {
namespace {

TEST(Passwords, HashIsEncodedArgon2idWithTheChosenCostsAndAFreshSalt) {
    const std::string first = hash_password("correct horse");
    const std::string second = hash_password("correct horse");
    // Unpadded base64 needs 22 characters for a 16-byte salt and 43 for a 32-byte hash.
    // regex_match must cover the whole string, so trailing text would fail too; a match is 97
    // characters long.
    const std::regex encoded(
        R"(\$argon2id\$v=19\$m=65536,t=3,p=4\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43})");
    EXPECT_TRUE(std::regex_match(first, encoded)) << first;
    EXPECT_LE(first.size(), 255u);  // fits users.password_hash
    EXPECT_NE(first, second);
    EXPECT_TRUE(verify_password("correct horse", first));
    EXPECT_TRUE(verify_password("correct horse", second));
}

TEST(Passwords, VerifyIsFalseForMismatchesAndForeignTextWithoutThrowing) {
    const std::string stored = hash_password("s3cret-Pass");
    // A hash made with other costs still verifies: each hash carries its own.
    const std::string cheap =
        "$argon2id$v=19$m=16,t=2,p=1$c29tZXNhbHQ$97FcQ2XrXRGBu161IDNkhQ";  // "password", salt
                                                                           // "somesalt"
    EXPECT_TRUE(verify_password("password", cheap));

    // The last row hides a NUL and an extra byte behind a valid hash: code that stops at the NUL
    // would see only the valid part and accept it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"s3cret-pass", stored},
        {"s3cret-Pass ", stored},
        {"", stored},
        {"s3cret-Pass", stored.substr(0, stored.size() - 4)},
        {"s3cret-Pass", "s3cret-Pass"},
        {"s3cret-Pass", ""},
        {"s3cret-Pass", "$2b$12$R9h/cIPz0gi.URNNX3kh2OPST9/PgBkqquzi.Ss7KIUgO2t0jWMUW"},
        {"s3cret-Pass", "pbkdf2_sha256$260000$salt$hash"},
        // a genuine Argon2i hash of "password": only Argon2id is accepted
        {"password", "$argon2i$v=19$m=16,t=2,p=1$c29tZXNhbHQ$w49EH5mP5bg0KwuVPsfjQg"},
        {"password", "$argon2id$v=19$m=16,t=2,p=1$c29tZXNhbHQ$"},
        {"password", "$argon2id$v=19$m=16,t=2,p=1$c29tZXNhbHQ$97FcQ2XrXRGBu161IDNkhA"},
        {"password", cheap + std::string(1, '\0') + "x"},
    };
    for (const auto& [password, hash] : cases) {
        SCOPED_TRACE(password + " against " + hash);
        EXPECT_FALSE(verify_password(password, hash));
    }
}

}  // namespace
}  // namespace teskar::api
