#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace teskar::api {

// A failure of the vault itself; the text comes from the vault.
class VaultError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The operating system's store of secrets: one secret per (service, account).
class CredentialVault {
  public:
    virtual ~CredentialVault() = default;

    // False when no credential facility can be reached at all; the other operations
    // are then never called.
    virtual bool available() = 0;
    // The stored secret, or nothing when there is no entry. Throws VaultError.
    virtual std::optional<std::string> read(const std::string& service,
                                            const std::string& account) = 0;
    // Creates or replaces the entry. Throws VaultError.
    virtual void write(const std::string& service, const std::string& account,
                       const std::string& secret) = 0;
    // Deletes the entry; a missing entry is a VaultError too.
    virtual void remove(const std::string& service, const std::string& account) = 0;
};

}  // namespace teskar::api
