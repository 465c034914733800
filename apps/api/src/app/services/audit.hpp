#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/db/session.hpp"
#include "app/db/table_rows.hpp"
#include "app/models/audit_event.hpp"

namespace teskar::api {

// The kinds of record the trail names (`entity_type`).
namespace audit_entity {
inline constexpr std::string_view kDispatch = "dispatch";
inline constexpr std::string_view kDispatchSettings = "dispatch_settings";
inline constexpr std::string_view kOfficerStatus = "officer_status";
inline constexpr std::string_view kShift = "shift";
inline constexpr std::string_view kPost = "post";
inline constexpr std::string_view kRosterSettings = "roster_settings";
inline constexpr std::string_view kGps = "gps";
inline constexpr std::string_view kGpsSettings = "gps_settings";
inline constexpr std::string_view kSos = "sos";
inline constexpr std::string_view kEndOfShift = "end-of-shift";
inline constexpr std::string_view kReport = "report";
inline constexpr std::string_view kSite = "site";
inline constexpr std::string_view kUser = "user";
inline constexpr std::string_view kCategory = "category";
inline constexpr std::string_view kPreference = "preference";
inline constexpr std::string_view kEmailSettings = "email-settings";
inline constexpr std::string_view kSystem = "system";
}  // namespace audit_entity

// The action texts of the trail, exactly as readers and exports show them.
namespace audit_action {
inline constexpr std::string_view kDispatchEscalationChanged = "Dispatch escalation changed";
inline constexpr std::string_view kDispatchOrderCreated = "Dispatch order created";
inline constexpr std::string_view kAssignmentOverrideApproved = "Assignment override approved";
inline constexpr std::string_view kReassignmentOverrideApproved = "Reassignment override approved";
inline constexpr std::string_view kDispatchEscalationAcknowledged =
    "Dispatch escalation acknowledged";
inline constexpr std::string_view kDispatchOrderUpdated = "Dispatch order updated";
inline constexpr std::string_view kEscalationSettingsUpdated = "Escalation settings updated";
inline constexpr std::string_view kDispatchSynchronization = "Dispatch synchronization";
inline constexpr std::string_view kDispatchReassignmentSynchronization =
    "Dispatch reassignment synchronization";
inline constexpr std::string_view kSynchronizedFromRoster = "Synchronized from roster";
inline constexpr std::string_view kOfficerStatusUpdated = "Updated";
inline constexpr std::string_view kShiftScheduled = "Shift scheduled";
inline constexpr std::string_view kCommandUpdatedShift = "Command updated shift";
inline constexpr std::string_view kPostCreated = "Post created";
inline constexpr std::string_view kPostUpdated = "Post updated";
inline constexpr std::string_view kPostDeactivated = "Post deactivated";
inline constexpr std::string_view kRosterSettingsUpdated = "Roster settings updated";
inline constexpr std::string_view kGpsSharingStarted = "GPS sharing started";
inline constexpr std::string_view kGpsSharingStopped = "GPS sharing stopped";
inline constexpr std::string_view kGpsHistoryCleared = "GPS history cleared";
inline constexpr std::string_view kGpsSettingsUpdated = "GPS settings updated";
inline constexpr std::string_view kSosActivated = "Emergency SOS activated";
inline constexpr std::string_view kSosAcknowledged = "Emergency SOS acknowledged";
inline constexpr std::string_view kSosResolved = "Emergency SOS resolved";
inline constexpr std::string_view kSosCancelled = "Emergency SOS cancelled";
inline constexpr std::string_view kEndOfShiftSubmitted = "End-of-shift report submitted";
inline constexpr std::string_view kEndOfShiftEmailRequested = "End-of-shift email requested";
inline constexpr std::string_view kReportCreated = "Report created";
inline constexpr std::string_view kReportUpdated = "Report updated";
inline constexpr std::string_view kReviewNoteAdded = "Review note added";
inline constexpr std::string_view kFollowUpAdded = "Follow-up added";
inline constexpr std::string_view kEvidenceUploaded = "Evidence uploaded";
inline constexpr std::string_view kEvidenceRemoved = "Evidence removed";
inline constexpr std::string_view kSiteCreated = "Site created";
inline constexpr std::string_view kSiteUpdated = "Site updated";
inline constexpr std::string_view kUserCreated = "User created";
inline constexpr std::string_view kUserUpdated = "User updated";
inline constexpr std::string_view kPasswordReset = "Password reset";
inline constexpr std::string_view kCategoryCreated = "Category created";
inline constexpr std::string_view kCategoryUpdated = "Category updated";
inline constexpr std::string_view kPreferencesUpdated = "Preferences updated";
inline constexpr std::string_view kEmailSettingsUpdated = "Email settings updated";
inline constexpr std::string_view kCompleteBackupCreated = "Complete backup created";

// "Dispatch moved to {status}", "Shift moved to {status}", "End-of-shift marked {status}".
std::string dispatch_moved_to(std::string_view status);
std::string shift_moved_to(std::string_view status);
std::string end_of_shift_marked(std::string_view review_status);
}  // namespace audit_action

// The actor of changes the service makes by itself (escalation levels).
inline constexpr std::string_view kSystemTimerActor = "System timer";

// What one audit row says; the four texts at the end are empty unless given.
struct AuditEntry {
    std::string entity_type;
    std::string entity_id;
    std::string actor;
    std::string action;
    std::string field = "";
    std::string old_value = "";
    std::string new_value = "";
    std::string note = "";
};

// Adds the row to the caller's unit of work, stamped now, with empty metadata. It is
// kept only when the caller commits, and discarded with the caller's other changes.
void audit(db::Session& session, const AuditEntry& entry);

enum class AuditOrder {
    NewestFirst,  // detail views
    OldestFirst,  // exports
};

// The events of one record by `occurred_at`, equal times ordered by `id` the same way.
std::vector<AuditEvent> audit_trail(db::Session& session, std::string_view entity_type,
                                    std::string_view entity_id, AuditOrder order);
// The same events as read, for answers written straight from their cells.
db::TableRows<AuditEvent> audit_trail_rows(db::Session& session, std::string_view entity_type,
                                           std::string_view entity_id, AuditOrder order);

}  // namespace teskar::api
