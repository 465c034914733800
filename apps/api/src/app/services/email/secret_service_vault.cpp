/*
 * Keeps passwords in the desktop's Secret Service through libsecret's blocking calls. available()
 * asks the session bus once whether such a service runs or could be started, and keeps the answer;
 * read, write and remove don't consult it and go straight to libsecret. All three find an entry by
 * the same pair of attributes, `service` and `username`, so what one stores the others can find.
 * Failures leave as VaultError, except that a missing entry on read is an empty optional.
 */
#include "app/services/email/secret_service_vault.hpp"

#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace teskar::api {
namespace {

constexpr const char* kSecretsBusName = "org.freedesktop.secrets";
// Bounds each bus call by itself: the probe makes up to two, so a silent bus can hold it for about
// 6 seconds.
constexpr int kBusCallMilliseconds = 3000;

// The attributes other tools use for generic passwords, so an entry stays findable.
const SecretSchema kGenericPassword = {"org.freedesktop.Secret.Generic",
                                       SECRET_SCHEMA_DONT_MATCH_NAME,
                                       {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                       0,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr};

struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorDeleter>;

struct ObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};

struct VariantDeleter {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantDeleter>;

// Takes ownership of `raw`, which is freed as the exception leaves. Null is accepted and gives the
// general text, so a caller may pass on a failure that came without a GError.
[[noreturn]] void throw_vault_error(GError* raw) {
    ErrorPtr error(raw);
    throw VaultError(error ? error->message : "the Secret Service reported an unknown failure");
}

// Without these GIO would try to launch a bus of its own.
bool session_bus_configured() {
    // An address that is set but empty counts as unset, and the socket path is tried next.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    // The overload with an error code doesn't throw: a path that can't be examined counts as no
    // bus.
    return runtime && *runtime &&
           std::filesystem::exists(std::filesystem::path(runtime) / "bus", ignored);
}

// Calls a method of the bus daemon itself. No GError is asked for, so a failure or timeout shows
// only as a null result, which callers must test. The call consumes the floating `arguments`.
VariantPtr call_bus(GDBusConnection* bus, const char* method, GVariant* arguments) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
        arguments, nullptr, G_DBUS_CALL_FLAGS_NONE, kBusCallMilliseconds, nullptr, nullptr);
    return VariantPtr(reply);
}

bool bus_offers_secret_service(GDBusConnection* bus) {
    // A running service settles it. If the call fails or the name has no owner, the list of
    // startable services decides.
    if (auto owned = call_bus(bus, "NameHasOwner", g_variant_new("(s)", kSecretsBusName))) {
        gboolean has_owner = FALSE;
        g_variant_get(owned.get(), "(b)", &has_owner);
        if (has_owner) return true;
    }
    auto activatable = call_bus(bus, "ListActivatableNames", nullptr);
    if (!activatable) return false;
    GVariantIter* names = nullptr;
    g_variant_get(activatable.get(), "(as)", &names);
    bool found = false;
    const gchar* name = nullptr;
    // "&s" lends the string from the reply, so `name` isn't freed and `activatable` must outlive
    // the loop. The iterator is allocated and needs its own free.
    while (g_variant_iter_next(names, "&s", &name))
        if (g_strcmp0(name, kSecretsBusName) == 0) found = true;
    g_variant_iter_free(names);
    return found;
}

}  // namespace

bool SecretServiceVault::available() {
    // Concurrent first callers wait for the one probe. Its answer holds for the life of the
    // object, so a service that appears later isn't noticed.
    std::call_once(probed_, [this] {
        if (!session_bus_configured()) return;
        std::unique_ptr<GDBusConnection, ObjectDeleter> bus(
            g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
        available_ = bus && bus_offers_secret_service(bus.get());
    });
    return available_;
}

std::optional<std::string> SecretServiceVault::read(const std::string& service,
                                                    const std::string& account) {
    GError* error = nullptr;
    gchar* secret =
        secret_password_lookup_sync(&kGenericPassword, nullptr, &error, "service", service.c_str(),
                                    "username", account.c_str(), nullptr);
    // A null secret means either failure or no entry; only the error tells them apart, so it is
    // tested first.
    if (error) throw_vault_error(error);
    if (!secret) return std::nullopt;
    // Copied before libsecret wipes and frees its own buffer.
    std::string value(secret);
    secret_password_free(secret);
    return value;
}

void SecretServiceVault::write(const std::string& service, const std::string& account,
                               const std::string& secret) {
    GError* error = nullptr;
    // The label is for people browsing the keyring: account "mailer" at service "smtp" shows as
    // "mailer (smtp)". Lookups go by the attributes, and storing under the same pair replaces the
    // old secret.
    const std::string label = account + " (" + service + ")";
    const gboolean stored = secret_password_store_sync(
        &kGenericPassword, SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr,
        &error, "service", service.c_str(), "username", account.c_str(), nullptr);
    if (!stored) throw_vault_error(error);
}

void SecretServiceVault::remove(const std::string& service, const std::string& account) {
    GError* error = nullptr;
    const gboolean removed =
        secret_password_clear_sync(&kGenericPassword, nullptr, &error, "service", service.c_str(),
                                   "username", account.c_str(), nullptr);
    // The clear call also returns false without an error when nothing matched. The error goes
    // first to keep its own text; the plain false then becomes "no password stored".
    if (error) throw_vault_error(error);
    if (!removed) throw VaultError("no password stored for " + account + " at " + service);
}

}  // namespace teskar::api
