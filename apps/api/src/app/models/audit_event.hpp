/*
 * Holds one audit entry in memory, with table() giving its column mapping.
 */
#pragma once

#include <cstdint>
#include <string>

#include "app/datetime.hpp"
#include "app/db/table.hpp"
#include "app/json.hpp"

namespace teskar::api {

// Table `audit_events`. One entry of the append-only audit trail.
struct AuditEvent {
    std::int64_t id = 0;
    DateTime occurred_at{};
    std::string entity_type{};
    std::string entity_id{};
    std::string actor{};
    std::string action{};
    std::string field = "";
    std::string old_value = "";
    std::string new_value = "";
    std::string note = "";
    // Starts as an empty object, since a default Json would be null; code can look up members
    // without first testing for null.
    Json metadata_json = Json::object();

    static const db::Table<AuditEvent>& table();
};

}  // namespace teskar::api
