/*
 * Hands out one process-wide credential vault: the replacement if one is set, else a platform
 * vault built on first use and kept.
 */
#include "app/services/credential_vault.hpp"

#include <mutex>

#include "app/services/secret_service_vault.hpp"

namespace teskar::api {
namespace {

std::mutex vault_mutex;
std::shared_ptr<CredentialVault> current_vault;

std::shared_ptr<CredentialVault> platform_vault() {
    static const auto vault = std::make_shared<SecretServiceVault>();
    return vault;
}

}  // namespace

// Shared ownership keeps a caller's vault alive after a later replacement.
std::shared_ptr<CredentialVault> credential_vault() {
    std::lock_guard lock(vault_mutex);
    return current_vault ? current_vault : platform_vault();
}

// Null brings the platform vault back.
void replace_credential_vault(std::shared_ptr<CredentialVault> vault) {
    std::lock_guard lock(vault_mutex);
    current_vault = std::move(vault);
}

}  // namespace teskar::api
