/*
 * Writes and reads the audit rows of shifts under one shared entity type, so the rows audit_shift
 * stores with a shift's id are those audit_events looks up.
 */
#include "app/services/roster/shift_audit.hpp"

#include "app/services/audit.hpp"

namespace teskar::api::roster {

void audit_shift(db::Session& session, const Shift& shift, std::string_view actor,
                 std::string_view action, std::string_view old_status, std::string_view new_status,
                 std::string_view note) {
    // Scheduling passes only a new status and still names the field, with an empty old value; a
    // plain command edit passes neither, so its field stays empty.
    const bool names_status = !old_status.empty() || !new_status.empty();
    audit(session, {.entity_type = std::string(audit_entity::kShift),
                    .entity_id = shift.shift_id,
                    .actor = std::string(actor),
                    .action = std::string(action),
                    .field = names_status ? "status" : "",
                    .old_value = std::string(old_status),
                    .new_value = std::string(new_status),
                    .note = std::string(note)});
}

std::vector<AuditEvent> audit_events(db::Session& session, const std::string& shift_id) {
    return audit_trail(session, audit_entity::kShift, shift_id, AuditOrder::NewestFirst);
}

}  // namespace teskar::api::roster
