/*
 * Stores a reported fix over the user's location row and later makes the answer from what was
 * stored. store_report runs in a write transaction that several reports may share: ReportShare
 * holds the settings and the newest report moment, and its finish prunes the history by that
 * moment. answer_report needs no session, because StoredReport carries its own copies.
 */
#include "app/services/gps/location_report.hpp"

#include <algorithm>

#include "app/schemas/gps_words.hpp"
#include "app/services/audit.hpp"
#include "app/services/gps/gps_settings.hpp"
#include "app/services/gps/location_context.hpp"
#include "app/services/gps/location_history.hpp"
#include "app/services/gps/location_view.hpp"

namespace teskar::api::gps {

ReportShare::ReportShare(db::Session& session) : settings_(get_settings(session)) {}

// Keeps the latest moment whatever the order of the calls: 10:00:05 followed by 10:00:02 leaves
// 10:00:05.
void ReportShare::add_report(DateTime now) { newest_ = newest_ ? std::max(*newest_, now) : now; }

void ReportShare::finish(db::Session& session) {
    if (newest_) prune_history(session, settings_, *newest_);
}

namespace {

// Every field of the fix into the row: a report replaces the whole location.
void store_fix(GPSLocation& location, const LocationFix& fix) {
    location.latitude = fix.latitude;
    location.longitude = fix.longitude;
    location.accuracy_meters = fix.accuracy_meters;
    location.altitude_meters = fix.altitude_meters;
    location.speed_mps = fix.speed_mps;
    location.heading_degrees = fix.heading_degrees;
    location.captured_at = fix.captured_at;
    location.sharing_enabled = fix.sharing_enabled;
    location.device_state = fix.device_state;
    location.error_message = fix.error_message;
    location.source = fix.source;
}

}  // namespace

StoredReport store_report(db::Session& session, db::TransactionShares& shares,
                          const std::string& username, const LocationFix& fix, DateTime now) {
    ReportShare& share = shares.get<ReportShare>(session);
    share.add_report(now);
    const GPSSettings& settings = share.settings();
    // The context copy stays valid: the fix carries none of the copied fields.
    TrackedLocation tracked = ensure_location(session, username, now);
    GPSLocation& location = tracked.location;
    // Read before store_fix overwrites the flag; the audit decision below compares the two.
    const bool was_sharing = location.sharing_enabled;
    store_fix(location, fix);
    location.received_at = now;
    // Comes after store_fix so that it overrides what the fix asked for. The coordinates stay in
    // the row, but with sharing now off no history point is added. A fix that already has sharing
    // off keeps its own device state and message.
    if (!settings.enabled && location.sharing_enabled) {
        location.sharing_enabled = false;
        location.device_state = kUnavailable;
        location.error_message = kGpsDisabledMessage;
    }
    session.update(location);
    if (location.sharing_enabled) append_history(session, location);
    // Compares what is stored, not what was asked: with GPS disabled, a sharing request from a
    // user who was not sharing leaves false on both sides and is not audited.
    if (location.sharing_enabled != was_sharing)
        audit(session,
              {.entity_type = std::string(audit_entity::kGps),
               .entity_id = username,
               .actor = username,
               .action = std::string(location.sharing_enabled ? audit_action::kGpsSharingStarted
                                                              : audit_action::kGpsSharingStopped)});
    return {std::move(tracked.location), std::move(tracked.context), settings};
}

LocationReport answer_report(const StoredReport& stored, DateTime now) {
    Json serialised = serialize_location(stored.location, stored.context, stored.settings, now);
    // Copied out before the JSON is moved into the result.
    std::string state = serialised.at("state").get<std::string>();
    return {std::move(serialised), std::move(state)};
}

}  // namespace teskar::api::gps
