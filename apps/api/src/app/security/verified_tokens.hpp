#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/security/tokens.hpp"

namespace teskar::api {

// Tokens kept after a full check.
inline constexpr std::size_t kVerifiedTokenCapacity = 4096;

// What a full check of one token text found: its claims and its `exp` exactly as
// written (a fraction included), for the expiry comparison made on every use.
struct VerifiedToken {
    TokenClaims claims;
    double expires = 0;
};

// Tokens whose signature and claims passed the full check, by their exact text, so
// that a token sent again costs a look-up instead of a signature check and two JSON
// parses. Only what the text and the signing key decide is kept; the caller still
// compares the expiry each time, and the user row is read on every request, so an
// expired token or a deactivated or removed user is refused at once. At most
// `capacity` texts: the oldest goes first. Safe to use from any thread.
class VerifiedTokens {
  public:
    explicit VerifiedTokens(std::size_t capacity = kVerifiedTokenCapacity);

    std::optional<VerifiedToken> find(std::string_view token) const;
    void keep(std::string_view token, const VerifiedToken& verified);
    std::size_t size() const;

  private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, VerifiedToken, TextHash, std::equal_to<>> by_text_;
    std::deque<std::string> oldest_first_;
};

}  // namespace teskar::api
