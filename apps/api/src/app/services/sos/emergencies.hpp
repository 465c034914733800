#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/db/table_rows.hpp"
#include "app/events/realtime_events.hpp"
#include "app/models/emergency_event.hpp"
#include "app/models/user.hpp"
#include "app/schemas/sos_words.hpp"
#include "app/services/push/push.hpp"

// SOS emergencies: raised by any user for themself, answered by the command roles.
// Active and Acknowledged are open; Resolved and Cancelled are final. Nothing here
// commits.
namespace teskar::api::sos {

// The emergency `sos_id` as `caller` may see it. Refusals: 404 "Emergency event not
// found"; 403 "Officers may view only their own emergency events" outside the command
// roles for another user's emergency.
EmergencyEvent visible_emergency(db::Session& session, const User& caller,
                                 const std::string& sos_id);

// The open emergencies, newest first; outside the command roles only the caller's.
std::vector<EmergencyEvent> active_emergencies(db::Session& session, const User& caller);
// The same as read, for the answer written from the cells.
db::TableRows<EmergencyEvent> active_emergency_rows(db::Session& session, const User& caller);

struct RaisedEmergency {
    EmergencyEvent emergency;
    bool created = false;  // false: the caller's open emergency, unchanged
};

// What an EmergencyCreate body describes.
struct EmergencyAlert {
    std::optional<double> latitude{};
    std::optional<double> longitude{};
    std::optional<double> accuracy_meters{};
    std::string note;
};

// The caller's newest open emergency when there is one (nothing written); otherwise a
// new Active one from `alert` with its note trimmed, with the site, post and order of the
// caller's status row, audited "Emergency SOS activated". The caller's user row is
// locked from the check to the commit, so one user never holds two open emergencies.
RaisedEmergency raise_emergency(db::Session& session, const User& caller,
                                const EmergencyAlert& alert, DateTime now);

enum class EmergencyAction { Acknowledge, Resolve, Cancel };

// Moves an open emergency by `action` for `actor` (acknowledge and resolve for the
// command roles, which the route checks; cancel also for the raiser), appending the
// trimmed `note` (an EmergencyAction body's), audited. Refusals: those of
// visible_emergency (cancel; acknowledge and resolve only 404), then 409 "Emergency
// event is no longer active".
EmergencyEvent change_emergency(db::Session& session, EmergencyAction action, const User& actor,
                                const std::string& sos_id, const std::string& note, DateTime now);

// User names of the active users in the command roles.
std::vector<std::string> command_usernames(db::Session& session);

// What the "sos.activated" event tells of a new emergency.
events::SosActivation activation_of(const EmergencyEvent& emergency);

// The push to the command users about a new emergency, and the pushes to the raiser
// after `actor` acknowledged or resolved it.
PushMessage raised_push(const EmergencyEvent& emergency);
PushMessage acknowledged_push(const EmergencyEvent& emergency, const std::string& actor);
PushMessage resolved_push(const EmergencyEvent& emergency, const std::string& actor);

}  // namespace teskar::api::sos
