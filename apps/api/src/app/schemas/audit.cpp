/*
 * Declares the fields of one audit event in written order, all of them required; the detail
 * records keep a pointer to it, not a copy.
 */
#include "app/schemas/audit.hpp"

namespace teskar::api::schemas {

const RecordSpec AuditEventOut{
    "AuditEventOut",
    {
        integer("id"),
        datetime("occurred_at"),
        text("entity_type"),
        text("entity_id"),
        text("actor"),
        text("action"),
        text("field"),
        text("old_value"),
        text("new_value"),
        text("note"),
        object("metadata_json"),
    },
};

}  // namespace teskar::api::schemas
