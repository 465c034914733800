/*
 * Declares how AuditEvent's members map to the columns of audit_events.
 */
#include "app/models/audit_event.hpp"

namespace teskar::api {

const db::Table<AuditEvent>& AuditEvent::table() {
    using namespace db;
    // Built on the first call and shared by later ones; the language makes this initialisation
    // safe between threads. An entry ties a member pointer to a column name given as text, so
    // renaming the member leaves the column name as it was. Options in braces must follow the
    // order in which their struct declares them.
    static const Table<AuditEvent> declaration(
        "audit_events",
        {
            column(&AuditEvent::id, "id", integer(), {.primary_key = true, .autoincrement = true}),
            column(&AuditEvent::occurred_at, "occurred_at", date_time(),
                   {.index = true, .default_now = true}),
            column(&AuditEvent::entity_type, "entity_type", text(60), {.index = true}),
            column(&AuditEvent::entity_id, "entity_id", text(80), {.index = true}),
            column(&AuditEvent::actor, "actor", text(80)),
            column(&AuditEvent::action, "action", text(120)),
            column(&AuditEvent::field, "field", text(120)),
            column(&AuditEvent::old_value, "old_value", long_text()),
            column(&AuditEvent::new_value, "new_value", long_text()),
            column(&AuditEvent::note, "note", long_text()),
            column(&AuditEvent::metadata_json, "metadata_json", json()),
        });
    return declaration;
}

}  // namespace teskar::api
