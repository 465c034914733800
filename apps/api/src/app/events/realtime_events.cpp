/*
 * Builds the JSON objects of the realtime events, one function per event. Most go through about(),
 * which sets `type` and `entity_id` and can append one more text field; events without a single
 * entity list their keys directly. The functions keep no state and send nothing: they return the
 * event for the caller to publish.
 */
#include "app/events/realtime_events.hpp"

namespace teskar::api::events {
namespace {

Json about(std::string_view type, std::string_view entity_id) {
    return Json{{"type", type}, {"entity_id", entity_id}};
}

// Extends the two-key form, so the extra key comes last: dispatch_updated("d1", "open") gives type
// "dispatch.updated", entity_id "d1", status "open".
Json about(std::string_view type, std::string_view entity_id, const char* key,
           std::string_view value) {
    Json event = about(type, entity_id);
    event[key] = value;
    return event;
}

// Tests whether a value is present, not whether it is zero: a latitude of 0.0 is sent as 0.0, and
// only a missing one becomes null.
Json number_or_null(const std::optional<double>& value) {
    return value ? Json(*value) : Json(nullptr);
}

}  // namespace

// The greeting names the user under `username` and has no `entity_id`.
Json connected(std::string_view username) {
    return Json{{"type", kConnected}, {"username", username}};
}

Json dispatch_created(std::string_view dispatch_id, std::string_view assigned_to) {
    return about(kDispatchCreated, dispatch_id, "assigned_to", assigned_to);
}
Json dispatch_updated(std::string_view dispatch_id, std::string_view status) {
    return about(kDispatchUpdated, dispatch_id, "status", status);
}
Json dispatch_escalation_acknowledged(std::string_view dispatch_id) {
    return about(kDispatchEscalationAcknowledged, dispatch_id);
}
// Officers have no separate id here: the username is sent as `entity_id`, as it is in gps_updated.
Json officer_status(std::string_view username, std::string_view status) {
    return about(kOfficerStatus, username, "status", status);
}
Json gps_updated(std::string_view username, std::string_view state) {
    return about(kGpsUpdated, username, "state", state);
}

// The order of the assignments is the order of the keys sent, so a new field's place matters to
// the wire format. Every key is present in each event: missing numbers are sent as null and empty
// texts as "".
Json sos_activated(const SosActivation& sos) {
    Json event = about(kSosActivated, sos.sos_id);
    event["username"] = sos.username;
    event["status"] = sos.status;
    event["created_at"] = sos.created_at;
    event["site"] = sos.site;
    event["post_assignment"] = sos.post_assignment;
    event["current_dispatch_id"] = sos.current_dispatch_id;
    event["latitude"] = number_or_null(sos.latitude);
    event["longitude"] = number_or_null(sos.longitude);
    event["accuracy_meters"] = number_or_null(sos.accuracy_meters);
    event["note"] = sos.note;
    return event;
}
// The later steps of an SOS carry its id alone; the details went out with the activation.
Json sos_acknowledged(std::string_view sos_id) { return about(kSosAcknowledged, sos_id); }
Json sos_resolved(std::string_view sos_id) { return about(kSosResolved, sos_id); }
Json sos_cancelled(std::string_view sos_id) { return about(kSosCancelled, sos_id); }

Json roster_post(std::string_view post_id, std::string_view action) {
    return about(kRosterPost, post_id, "action", action);
}
Json roster_updated(std::string_view shift_id, std::string_view status) {
    return about(kRosterUpdated, shift_id, "status", status);
}
// One event stands for the whole batch, so it carries a count in place of an `entity_id`;
// roster_copy does the same.
Json roster_bulk(long long count, std::string_view status) {
    return Json{{"type", kRosterBulk}, {"count", count}, {"status", status}};
}
Json roster_copy(long long count, std::string_view target_date) {
    return Json{{"type", kRosterCopy}, {"count", count}, {"target_date", target_date}};
}

Json end_of_shift_created(std::string_view report_id) {
    return about(kEndOfShiftCreated, report_id);
}
Json end_of_shift_reviewed(std::string_view report_id) {
    return about(kEndOfShiftReviewed, report_id);
}
Json end_of_shift_email(std::string_view report_id) { return about(kEndOfShiftEmail, report_id); }

// The report events differ only in `type`; none carries the report's content.
Json report_created(std::string_view report_id) { return about(kReportCreated, report_id); }
Json report_updated(std::string_view report_id) { return about(kReportUpdated, report_id); }
Json report_followup(std::string_view report_id) { return about(kReportFollowup, report_id); }
Json report_evidence(std::string_view report_id) { return about(kReportEvidence, report_id); }

}  // namespace teskar::api::events
