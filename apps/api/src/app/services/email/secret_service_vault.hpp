#pragma once

#include <mutex>
#include <optional>

#include "app/services/email/credential_vault.hpp"

namespace teskar::api {

// The freedesktop Secret Service (GNOME Keyring, KWallet and others) through libsecret.
// Available when the session bus has, or can start, a Secret Service; entries carry the
// attributes `service` and `username` of generic passwords.
class SecretServiceVault : public CredentialVault {
  public:
    bool available() override;
    std::optional<std::string> read(const std::string& service,
                                    const std::string& account) override;
    void write(const std::string& service, const std::string& account,
               const std::string& secret) override;
    void remove(const std::string& service, const std::string& account) override;

  private:
    std::once_flag probed_;
    bool available_ = false;
};

}  // namespace teskar::api
