/*
 * Registers push devices by token, lists a user's own and switches one off. Registration checks
 * the token, locks or creates its row and then writes the sent fields over it, so a known token
 * passes to whoever registers it last. Deactivation keeps the row, and a later registration of the
 * token makes it active again. The commit is left to the caller.
 */
#include "app/services/mobile/push_devices.hpp"

#include "app/db/query.hpp"
#include "app/errors.hpp"
#include "app/text.hpp"

namespace teskar::api::mobile {
namespace {

constexpr std::size_t kMinTokenLength = 20;

// The row lock makes two registrations of one known token take turns until the first transaction
// ends.
std::optional<PushDevice> locked_device(db::Session& session, const std::string& token) {
    return session.query<PushDevice>()
        .where(db::eq(&PushDevice::expo_push_token, token))
        .for_update()
        .first();
}

// Blanks around a token do not count towards its length: the refusal a shorter token
// gets from the request check.
std::string checked_token(const std::string& sent) {
    // The length is counted in characters after trimming: 19 characters with a blank on each side
    // are 21 as sent and are still refused. The refusal shows the text as it was sent.
    std::string token = trim(sent);
    if (utf8_length(token) < kMinTokenLength)
        throw DomainError(Refusal::Invalid,
                          Json::array({{{"type", "string_too_short"},
                                        {"loc", {"body", "expo_push_token"}},
                                        {"msg", "String should have at least 20 characters"},
                                        {"input", sent},
                                        {"ctx", {{"min_length", kMinTokenLength}}}}}));
    return token;
}

// Text made only of blanks counts as empty and gets the fallback.
std::string trimmed_or(const std::string& text, const char* fallback) {
    std::string trimmed = trim(text);
    return trimmed.empty() ? fallback : trimmed;
}

}  // namespace

PushDevice register_device(db::Session& session, const std::string& owner,
                           const DeviceRegistration& registration) {
    const std::string token = checked_token(registration.expo_push_token);
    std::optional<PushDevice> found = locked_device(session, token);
    if (!found) {
        PushDevice fresh;
        fresh.username = owner;
        fresh.expo_push_token = token;
        fresh.last_seen_at = session.now();
        // If the row was not added because the token is already there, the existing row is read
        // under a lock, and the update below applies to it.
        found = session.add_if_absent(fresh) ? fresh : locked_device(session, token);
    }
    PushDevice device = *found;
    // Matters for a row that already existed, which may belong to another user.
    device.username = owner;
    device.platform = to_lower(trimmed_or(registration.platform, "ios"));
    device.device_name = trimmed_or(registration.device_name, "iPhone");
    device.app_version = trim(registration.app_version);
    device.active = true;
    session.update(device);  // stamps last_seen_at
    return device;
}

db::TableRows<PushDevice> own_devices(db::Session& session, const std::string& owner) {
    // The most recently seen device comes first; the id settles equal moments, so the order is
    // fixed.
    return session.query<PushDevice>()
        .where(db::eq(&PushDevice::username, owner))
        .order_by(&PushDevice::last_seen_at, db::Desc)
        .order_by(&PushDevice::id, db::Desc)
        .rows();
}

void deactivate_device(db::Session& session, const std::string& owner, const std::string& token) {
    // The owner is part of the condition, so another user's token finds no row and the call ends
    // quietly, just as for an unknown token.
    std::optional<PushDevice> device = session.query<PushDevice>()
                                           .where(db::eq(&PushDevice::username, owner) &&
                                                  db::eq(&PushDevice::expo_push_token, token))
                                           .for_update()
                                           .first();
    if (!device) return;
    device->active = false;
    session.update_columns(*device, &PushDevice::active);  // stamps last_seen_at
}

}  // namespace teskar::api::mobile
