/*
 * Hashes the same password once per name by spreading the slow work over threads. Workers draw
 * indexes from a shared atomic counter and each writes only the slots it drew, so just the failure
 * pointer needs a lock. The map is built after all have joined.
 */
#include "app/importer/password_hashes.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

#include "app/security/passwords.hpp"

namespace teskar::api::importer {

PasswordHashes hash_for_each(const std::vector<std::string>& names, std::string_view password,
                             unsigned threads) {
    std::vector<std::string> hashes(names.size());
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failure_lock;
    auto work = [&] {
        for (std::size_t i = next++; i < names.size(); i = next++) {
            try {
                hashes[i] = hash_password(password);
            } catch (...) {
                const std::lock_guard lock(failure_lock);
                if (!failure) failure = std::current_exception();
                // Pushing the counter to the end makes the other workers stop once their current
                // hash is done.
                next = names.size();
            }
        }
    };
    // With 3 names and 8 threads this gives 3 workers; 0 threads still gives 1.
    const std::size_t count =
        std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(names.size(), 1));
    std::vector<std::jthread> workers;
    for (std::size_t i = 0; i < count; ++i) workers.emplace_back(work);
    workers.clear();  // joins
    if (failure) std::rethrow_exception(failure);
    PasswordHashes by_name;
    for (std::size_t i = 0; i < names.size(); ++i) by_name.emplace(names[i], std::move(hashes[i]));
    return by_name;
}

}  // namespace teskar::api::importer
