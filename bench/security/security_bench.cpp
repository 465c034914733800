// Costs of the security module on one core: access-token checks per second (decode and
// HMAC verify), against a bare HMAC-SHA256 of the same bytes as the baseline, and the
// Argon2id hash and verify times, against one pass over 64 MiB of memory (the hash's
// memory cost). Figures are printed, never asserted.
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/security/passwords.hpp"
#include "app/security/tokens.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Runs the work back to back on the calling thread and returns the total in seconds, not the time
// per round, so callers that want one round divide by the count.
template <class Work>
double seconds_for(int rounds, Work&& work) {
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Storing a result byte here keeps the compiler from dropping the measured work, since a volatile
// write must happen.
volatile unsigned char sink;

}  // namespace

int main() {
    using namespace teskar::api;
    const std::string key = "bench-signing-key-0123456789abcdef0123456789";
    const AccessTokens tokens(key, 480);
    const std::string token = tokens.create("bench.user", "dispatcher", utc_now());
    // The token up to its last dot, without the signature, so the baseline hashes the bytes that
    // were signed.
    const std::string signed_part = token.substr(0, token.rfind('.'));

    constexpr int kTokenRounds = 200'000;
    const double hmac = seconds_for(kTokenRounds, [&] {
        unsigned char mac[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(signed_part.data()), signed_part.size(), mac,
             &length);
        sink = mac[0];
    });
    // The current time is read afresh in each round, so its cost is part of the check.
    const double check =
        seconds_for(kTokenRounds, [&] { sink = tokens.decode(token, utc_now()).sub[0]; });
    std::printf(
        "token check:      %10.0f per second (bare HMAC-SHA256: %10.0f per second, ratio %.1fx)\n",
        kTokenRounds / check, kTokenRounds / hmac, check / hmac);

    constexpr int kHashRounds = 5;
    // Both buffers are 64 * 2^20 = 67,108,864 bytes and are filled on construction, so their pages
    // are already touched before the copy is timed.
    std::vector<unsigned char> block(64u << 20, 1), copy(64u << 20);
    const double memory = seconds_for(kHashRounds,
                                      [&] {
                                          std::memcpy(copy.data(), block.data(), block.size());
                                          sink = copy[12345];
                                      }) /
                          kHashRounds;
    std::string stored;
    // The last round's hash stays in `stored` and is the input of the verify measurement, so this
    // must run first.
    const double hash =
        seconds_for(kHashRounds, [&] { stored = hash_password("correct horse battery"); }) /
        kHashRounds;
    const double verify =
        seconds_for(kHashRounds, [&] { sink = verify_password("correct horse battery", stored); }) /
        kHashRounds;
    std::printf("argon2id hash:    %10.1f ms (64 MiB copy: %.1f ms, ratio %.0fx)\n", hash * 1e3,
                memory * 1e3, hash / memory);
    std::printf("argon2id verify:  %10.1f ms (ratio to the copy %.0fx)\n", verify * 1e3,
                verify / memory);
    return 0;
}
