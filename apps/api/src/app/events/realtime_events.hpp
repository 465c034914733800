#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/json.hpp"

// Every realtime event the service sends. Each builder fixes the event's keys and
// their order, `type` first; values are flat (text, numbers or null).
namespace teskar::api::events {

inline constexpr std::string_view kConnected = "connected";
inline constexpr std::string_view kDispatchCreated = "dispatch.created";
inline constexpr std::string_view kDispatchUpdated = "dispatch.updated";
inline constexpr std::string_view kDispatchEscalationAcknowledged =
    "dispatch.escalation_acknowledged";
inline constexpr std::string_view kOfficerStatus = "officer.status";
inline constexpr std::string_view kGpsUpdated = "gps.updated";
inline constexpr std::string_view kSosActivated = "sos.activated";
inline constexpr std::string_view kSosAcknowledged = "sos.acknowledged";
inline constexpr std::string_view kSosResolved = "sos.resolved";
inline constexpr std::string_view kSosCancelled = "sos.cancelled";
inline constexpr std::string_view kRosterPost = "roster.post";
inline constexpr std::string_view kRosterUpdated = "roster.updated";
inline constexpr std::string_view kRosterBulk = "roster.bulk";
inline constexpr std::string_view kRosterCopy = "roster.copy";
inline constexpr std::string_view kEndOfShiftCreated = "end-of-shift.created";
inline constexpr std::string_view kEndOfShiftReviewed = "end-of-shift.reviewed";
inline constexpr std::string_view kEndOfShiftEmail = "end-of-shift.email";
inline constexpr std::string_view kReportCreated = "report.created";
inline constexpr std::string_view kReportUpdated = "report.updated";
inline constexpr std::string_view kReportFollowup = "report.followup";
inline constexpr std::string_view kReportEvidence = "report.evidence";

// The `action` values of "roster.post".
inline constexpr std::string_view kPostCreated = "created";
inline constexpr std::string_view kPostUpdated = "updated";
inline constexpr std::string_view kPostDeactivated = "deactivated";

// The greeting, to the new socket alone.
Json connected(std::string_view username);

Json dispatch_created(std::string_view dispatch_id, std::string_view assigned_to);
Json dispatch_updated(std::string_view dispatch_id, std::string_view status);
Json dispatch_escalation_acknowledged(std::string_view dispatch_id);
Json officer_status(std::string_view username, std::string_view status);
Json gps_updated(std::string_view username, std::string_view state);

// The fields of "sos.activated" after `entity_id`, in the order they are sent.
// `created_at` is ISO-8601 with "+00:00"; site, post and dispatch are "" without a
// status row.
struct SosActivation {
    std::string sos_id;
    std::string username;
    std::string status;
    std::string created_at;
    std::string site;
    std::string post_assignment;
    std::string current_dispatch_id;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> accuracy_meters;
    std::string note;
};
Json sos_activated(const SosActivation& sos);
Json sos_acknowledged(std::string_view sos_id);
Json sos_resolved(std::string_view sos_id);
Json sos_cancelled(std::string_view sos_id);

// `action`: one of kPostCreated, kPostUpdated, kPostDeactivated.
Json roster_post(std::string_view post_id, std::string_view action);
Json roster_updated(std::string_view shift_id, std::string_view status);
Json roster_bulk(long long count, std::string_view status);
// `target_date`: YYYY-MM-DD.
Json roster_copy(long long count, std::string_view target_date);

Json end_of_shift_created(std::string_view report_id);
Json end_of_shift_reviewed(std::string_view report_id);
Json end_of_shift_email(std::string_view report_id);

Json report_created(std::string_view report_id);
Json report_updated(std::string_view report_id);
Json report_followup(std::string_view report_id);
Json report_evidence(std::string_view report_id);

}  // namespace teskar::api::events
