/*
 * Keeps secrets in a map under the pair of service and account, with mutex_ held for each public
 * call. A message set by fail_with makes read, write and remove throw before they touch the map;
 * available() ignores it.
 */
#include "support/memory_credential_vault.hpp"

namespace teskar::api {

void MemoryCredentialVault::fail_with(std::string message) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(message);
}

// Call with mutex_ held: it takes no lock itself, since std::mutex cannot be locked twice by one
// thread.
void MemoryCredentialVault::throw_injected_failure() const {
    if (!failure_.empty()) throw VaultError(failure_);
}

bool MemoryCredentialVault::available() {
    std::lock_guard lock(mutex_);
    return available_;
}

std::optional<std::string> MemoryCredentialVault::read(const std::string& service,
                                                       const std::string& account) {
    std::lock_guard lock(mutex_);
    throw_injected_failure();
    auto found = entries_.find({service, account});
    if (found == entries_.end()) return std::nullopt;
    return found->second;
}

void MemoryCredentialVault::write(const std::string& service, const std::string& account,
                                  const std::string& secret) {
    std::lock_guard lock(mutex_);
    throw_injected_failure();
    entries_[{service, account}] = secret;
}

void MemoryCredentialVault::remove(const std::string& service, const std::string& account) {
    std::lock_guard lock(mutex_);
    throw_injected_failure();
    // Removing an unknown entry throws, whereas reading one gives nullopt.
    if (entries_.erase({service, account}) == 0)
        throw VaultError("no password stored for " + account + " at " + service);
}

}  // namespace teskar::api
