/*
 * Runs SecretServiceVault and the SMTP password functions built on it, first with no session bus
 * to reach and then against a real keyring on a private bus. Both tests take TESKAR_SMTP_PASSWORD
 * out of the environment, because a password found there would hide what the vault returns. The
 * second test is one sequence of save, replace and clear, in which each step relies on the entry
 * the step before it left.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "app/config/settings.hpp"
#include "app/services/email/email_admin_service.hpp"
#include "app/services/email/secret_service_vault.hpp"
#include "support/private_session_bus.hpp"
#include "support/temp_dir.hpp"

namespace teskar::api {
namespace {

using test::PrivateSessionBus;
using test::ScopedVariable;

TEST(SecretServiceVault, WithoutASessionBusTheVaultIsUnavailable) {
    const test::TempDir empty_runtime;
    const ScopedVariable bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    // An empty folder here matters because D-Bus clients may look for a socket named bus in the
    // runtime folder when no address is set.
    const ScopedVariable runtime("XDG_RUNTIME_DIR", empty_runtime.path().string());
    const ScopedVariable password("TESKAR_SMTP_PASSWORD", std::nullopt);
    const Settings settings;
    SecretServiceVault vault;
    const EmailSources sources{settings, vault};
    EXPECT_FALSE(vault.available());
    EXPECT_EQ(password_source(sources), "Not configured");
    EXPECT_EQ(get_smtp_password(sources), "");
    EXPECT_EQ(save_smtp_password("s3cret", vault).message,
              "The operating-system credential provider is unavailable. Set TESKAR_SMTP_PASSWORD "
              "in apps/api/.env instead.");
    // Unlike saving, clearing gives no advice to set the variable.
    EXPECT_EQ(clear_smtp_password(sources.vault).message,
              "The operating-system credential provider is unavailable.");
}

TEST(SecretServiceVault, StoresReadsAndRemovesThroughARealSecretService) {
    if (!test::secret_service_tools_installed())
        GTEST_SKIP() << "needs dbus-daemon and gnome-keyring-daemon";
    const ScopedVariable password("TESKAR_SMTP_PASSWORD", std::nullopt);
    const PrivateSessionBus bus;

    // A bus without a Secret Service offers no vault.
    EXPECT_FALSE(SecretServiceVault().available());

    ASSERT_TRUE(bus.start_keyring());
    const auto vault = std::make_shared<SecretServiceVault>();
    // Nothing waits or retries here, so start_keyring() has to return only once the service
    // answers.
    ASSERT_TRUE(vault->available());
    const Settings settings;
    const EmailSources sources{settings, *vault};

    EXPECT_EQ(password_source(sources), "Not configured");
    const CredentialChange saved = save_smtp_password("s3cret with spaces · ü", sources.vault);
    EXPECT_TRUE(saved.success) << saved.message;
    EXPECT_EQ(vault->read(kSmtpVaultService, kSmtpVaultAccount), "s3cret with spaces · ü");
    // This label stands for a password found in the vault, also when the vault is a Secret
    // Service.
    EXPECT_EQ(password_source(sources), "Windows Credential Manager");
    EXPECT_EQ(get_smtp_password(sources), "s3cret with spaces · ü");

    EXPECT_TRUE(save_smtp_password("replaced", sources.vault).success);
    EXPECT_EQ(get_smtp_password(sources), "replaced");
    // The entry is the one other tools find by service and user name.
    EXPECT_EQ(vault->read("TESKAR_PLATFORM_SMTP", "shared-email-account"), "replaced");
    // The service name alone does not find an entry; the account has to match as well.
    EXPECT_EQ(vault->read("TESKAR_PLATFORM_SMTP", "another-account"), std::nullopt);

    EXPECT_EQ(clear_smtp_password(sources.vault).message, "Stored SMTP password removed.");
    EXPECT_EQ(get_smtp_password(sources), "");
    // Clearing a second time is reported as a failure that names the account and the service.
    const CredentialChange again = clear_smtp_password(sources.vault);
    EXPECT_FALSE(again.success);
    EXPECT_EQ(again.message,
              "No stored password was removed: no password stored for shared-email-account at "
              "TESKAR_PLATFORM_SMTP");
}

}  // namespace
}  // namespace teskar::api
