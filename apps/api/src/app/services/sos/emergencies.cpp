/*
 * Raises, lists and moves SOS emergencies, and builds the event and push contents that tell of
 * them. raise_emergency locks the caller's user row and change_emergency the emergency's row, each
 * before looking at what is open, so that concurrent requests take turns until the transaction
 * ends. Each of the two adds its audit entry in the same session as the write, so both are
 * committed or dropped together. Callers outside the command roles are narrowed to their own
 * emergencies. The functions for events and pushes only build values and send nothing.
 */
#include "app/services/sos/emergencies.hpp"

#include "app/db/query.hpp"
#include "app/errors.hpp"
#include "app/events/realtime_events.hpp"
#include "app/models/officer_status.hpp"
#include "app/security/roles.hpp"
#include "app/services/audit.hpp"
#include "app/services/identifiers.hpp"
#include "app/text.hpp"

namespace teskar::api::sos {
namespace {

constexpr const char* kSosUrl = "/sos";
constexpr const char* kLocationPending = "Location pending";

bool is_command(const User& user) { return roles::in_group(user.role, roles::kCommandRoles); }

// The query form of the test below. A status added to one must be added to the other, or the lists
// and change_emergency would disagree on what is open.
db::Condition<EmergencyEvent> is_open() {
    return db::in(&EmergencyEvent::status,
                  {std::string(kSosActive), std::string(kSosAcknowledged)});
}

bool is_open(const EmergencyEvent& emergency) {
    return emergency.status == kSosActive || emergency.status == kSosAcknowledged;
}

// Reads the row under a lock, so two changes to one emergency cannot both pass the open check on
// the same old status. The result is a copy, which the caller has to write back with
// session.update.
EmergencyEvent locked_emergency(db::Session& session, const std::string& sos_id) {
    std::optional<EmergencyEvent> found = session.query<EmergencyEvent>()
                                              .where(db::eq(&EmergencyEvent::sos_id, sos_id))
                                              .for_update()
                                              .first();
    if (!found) throw not_found("Emergency event not found");
    return *found;
}

db::Query<EmergencyEvent> open_emergencies(db::Session& session, const User& caller) {
    auto query = session.query<EmergencyEvent>().where(is_open());
    if (!is_command(caller)) query.where(db::eq(&EmergencyEvent::username, caller.username));
    query.order_by(&EmergencyEvent::created_at, db::Desc);
    return query;
}

// Ownership is by user name; command roles pass for any emergency.
void require_visible(const User& caller, const EmergencyEvent& emergency) {
    if (!is_command(caller) && emergency.username != caller.username)
        throw forbidden("Officers may view only their own emergency events");
}

// The old note, a line break and the new one, all trimmed; unchanged without a new note.
std::string appended(const std::string& old_note, const std::string& note) {
    if (note.empty()) return old_note;
    // The trim also drops the line break when there was no old note: an empty note and "On my way"
    // give "On my way".
    return trim(old_note + "\n" + note);
}

void audit_sos(db::Session& session, const EmergencyEvent& emergency, const User& actor,
               std::string_view action, const std::string& note) {
    audit(session, {std::string(audit_entity::kSos), emergency.sos_id, actor.username,
                    std::string(action), "", "", "", note});
}

PushMessage message(std::string title, std::string body, Json data) {
    PushMessage push;
    push.title = std::move(title);
    push.body = std::move(body);
    push.data = std::move(data);
    return push;
}

}  // namespace

EmergencyEvent visible_emergency(db::Session& session, const User& caller,
                                 const std::string& sos_id) {
    // A plain read without a lock, for showing the emergency; change_emergency uses
    // locked_emergency because it writes the row back.
    std::optional<EmergencyEvent> found = session.get<EmergencyEvent>(sos_id);
    if (!found) throw not_found("Emergency event not found");
    require_visible(caller, *found);
    return *found;
}

std::vector<EmergencyEvent> active_emergencies(db::Session& session, const User& caller) {
    return open_emergencies(session, caller).all();
}

db::TableRows<EmergencyEvent> active_emergency_rows(db::Session& session, const User& caller) {
    return open_emergencies(session, caller).rows();
}

RaisedEmergency raise_emergency(db::Session& session, const User& caller,
                                const EmergencyAlert& alert, DateTime now) {
    // The result is dropped, since only the lock matters. It is on the user row because a first
    // emergency has no row of its own to lock yet; without it, two requests sent together could
    // both find nothing open and both insert.
    session.query<User>().where(db::eq(&User::username, caller.username)).for_update().first();
    // A repeated alert ends here with the stored emergency: its new position and note are not
    // used, and no audit entry is added.
    if (std::optional<EmergencyEvent> open =
            session.query<EmergencyEvent>()
                .where(is_open() && db::eq(&EmergencyEvent::username, caller.username))
                .order_by(&EmergencyEvent::created_at, db::Desc)
                .first())
        return {*open, false};
    const std::optional<OfficerStatus> officer = session.get<OfficerStatus>(caller.username);
    EmergencyEvent emergency;
    emergency.sos_id = public_id(kEmergencyIdPrefix, now);
    emergency.username = caller.username;
    emergency.created_at = now;
    emergency.status = kSosActive;
    emergency.latitude = alert.latitude;
    emergency.longitude = alert.longitude;
    emergency.accuracy_meters = alert.accuracy_meters;
    // An officer without a status row can still raise an emergency; site, post and dispatch then
    // keep their defaults.
    if (officer) {
        emergency.site = officer->site;
        emergency.post_assignment = officer->post_assignment;
        emergency.current_dispatch_id = officer->current_dispatch_id;
    }
    emergency.note = trim(alert.note);
    emergency.last_updated = now;
    session.add(emergency);
    audit_sos(session, emergency, caller, audit_action::kSosActivated, emergency.note);
    return {emergency, true};
}

EmergencyEvent change_emergency(db::Session& session, EmergencyAction action, const User& actor,
                                const std::string& sos_id, const std::string& note, DateTime now) {
    EmergencyEvent emergency = locked_emergency(session, sos_id);
    // Only Cancel checks ownership here, so for the other two actions the role must be checked
    // before the call. It comes before the open check, so another officer gets 403 whether or not
    // the emergency is closed.
    if (action == EmergencyAction::Cancel) require_visible(actor, emergency);
    // Acknowledged counts as open, so a second acknowledgement passes and replaces the name and
    // time of the first.
    if (!is_open(emergency)) throw conflict("Emergency event is no longer active");
    std::string_view audited;
    switch (action) {
        case EmergencyAction::Acknowledge:
            emergency.status = kSosAcknowledged;
            emergency.acknowledged_by = actor.username;
            emergency.acknowledged_at = now;
            audited = audit_action::kSosAcknowledged;
            break;
        case EmergencyAction::Resolve:
        // A cancellation fills resolved_by and resolved_at as well; the status alone tells the two
        // endings apart.
        case EmergencyAction::Cancel: {
            const bool resolve = action == EmergencyAction::Resolve;
            emergency.status = resolve ? kSosResolved : kSosCancelled;
            emergency.resolved_by = actor.username;
            emergency.resolved_at = now;
            audited = resolve ? audit_action::kSosResolved : audit_action::kSosCancelled;
            break;
        }
    }
    const std::string trimmed = trim(note);
    emergency.note = appended(emergency.note, trimmed);
    session.update(emergency);  // stamps last_updated
    // The audit entry carries only the note of this action, while the emergency's own note
    // collects them all.
    audit_sos(session, emergency, actor, audited, trimmed);
    return emergency;
}

std::vector<std::string> command_usernames(db::Session& session) {
    const std::vector<std::string> command_roles(roles::kCommandRoles.begin(),
                                                 roles::kCommandRoles.end());
    std::vector<std::string> names;
    for (const User& user : session.query<User>()
                                .where(db::in(&User::role, command_roles))
                                .where(db::eq(&User::active, true))
                                .order_by(&User::username)
                                .all())
        names.push_back(user.username);
    return names;
}

// The values are matched to the event's fields by position, so their order must follow
// events::SosActivation; two neighbouring texts swapped would still compile.
events::SosActivation activation_of(const EmergencyEvent& emergency) {
    return {emergency.sos_id,
            emergency.username,
            emergency.status,
            to_utc_offset_text(emergency.created_at),
            emergency.site,
            emergency.post_assignment,
            emergency.current_dispatch_id,
            emergency.latitude,
            emergency.longitude,
            emergency.accuracy_meters,
            emergency.note};
}

PushMessage raised_push(const EmergencyEvent& emergency) {
    // Without a site the body reads "Location pending · Open TESKAR command immediately."
    const std::string where = emergency.site.empty() ? kLocationPending : emergency.site;
    return message("EMERGENCY SOS — " + emergency.username,
                   where + " · Open TESKAR command immediately.",
                   {{"url", kSosUrl}, {"sos_id", emergency.sos_id}, {"severity", "critical"}});
}

// Addressed to the raiser, so the text names who acknowledged; unlike raised_push, the data holds
// no severity.
PushMessage acknowledged_push(const EmergencyEvent& emergency, const std::string& actor) {
    return message("SOS acknowledged", actor + " acknowledged your emergency alert.",
                   {{"url", kSosUrl}, {"sos_id", emergency.sos_id}});
}

PushMessage resolved_push(const EmergencyEvent& emergency, const std::string& actor) {
    return message("SOS resolved", actor + " marked your emergency alert resolved.",
                   {{"url", kSosUrl}, {"sos_id", emergency.sos_id}});
}

}  // namespace teskar::api::sos
