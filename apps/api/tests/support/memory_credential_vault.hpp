#pragma once

#include <map>
#include <mutex>
#include <utility>

#include "app/services/email/credential_vault.hpp"

namespace teskar::api {

// A vault in memory: it can play an absent facility and fail on demand.
class MemoryCredentialVault : public CredentialVault {
  public:
    explicit MemoryCredentialVault(bool available = true) : available_(available) {}

    // Every later operation throws VaultError(`message`) until cleared with "".
    void fail_with(std::string message);

    bool available() override;
    std::optional<std::string> read(const std::string& service,
                                    const std::string& account) override;
    void write(const std::string& service, const std::string& account,
               const std::string& secret) override;
    void remove(const std::string& service, const std::string& account) override;

  private:
    void throw_injected_failure() const;

    std::mutex mutex_;
    bool available_;
    std::string failure_;
    std::map<std::pair<std::string, std::string>, std::string> entries_;
};

}  // namespace teskar::api
