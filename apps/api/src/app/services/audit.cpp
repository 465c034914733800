/*
 * Adds audit rows to the caller's session, reads the trail of one record back, and builds the
 * action texts that carry a status. Writing goes through audit(), which neither commits nor checks
 * the entry. Both readers share trail_query, so they select and order alike and differ only in the
 * form of their result.
 */
#include "app/services/audit.hpp"

#include "app/db/condition.hpp"
#include "app/db/query.hpp"

namespace teskar::api {

namespace audit_action {
std::string dispatch_moved_to(std::string_view status) {
    return "Dispatch moved to " + std::string(status);
}
std::string shift_moved_to(std::string_view status) {
    return "Shift moved to " + std::string(status);
}
std::string end_of_shift_marked(std::string_view review_status) {
    return "End-of-shift marked " + std::string(review_status);
}
}  // namespace audit_action

void audit(db::Session& session, const AuditEntry& entry) {
    AuditEvent row;
    row.occurred_at = session.now();
    row.entity_type = entry.entity_type;
    row.entity_id = entry.entity_id;
    row.actor = entry.actor;
    row.action = entry.action;
    row.field = entry.field;
    row.old_value = entry.old_value;
    row.new_value = entry.new_value;
    row.note = entry.note;
    session.add(row);
}

namespace {

// Filters by kind as well as id, since records of different kinds may share an id text. Both sort
// keys take the same direction: events 7 and 8 with equal times come as 8, 7 for NewestFirst and
// 7, 8 for OldestFirst, so one order is the exact reverse of the other.
db::Query<AuditEvent> trail_query(db::Session& session, std::string_view entity_type,
                                  std::string_view entity_id, AuditOrder order) {
    const db::Order direction = order == AuditOrder::NewestFirst ? db::Order::Desc : db::Order::Asc;
    db::Query<AuditEvent> query = session.query<AuditEvent>();
    query.where(db::eq(&AuditEvent::entity_type, std::string(entity_type)))
        .where(db::eq(&AuditEvent::entity_id, std::string(entity_id)))
        .order_by(&AuditEvent::occurred_at, direction)
        .order_by(&AuditEvent::id, direction);
    return query;
}

}  // namespace

std::vector<AuditEvent> audit_trail(db::Session& session, std::string_view entity_type,
                                    std::string_view entity_id, AuditOrder order) {
    return trail_query(session, entity_type, entity_id, order).all();
}

db::TableRows<AuditEvent> audit_trail_rows(db::Session& session, std::string_view entity_type,
                                           std::string_view entity_id, AuditOrder order) {
    return trail_query(session, entity_type, entity_id, order).rows();
}

}  // namespace teskar::api
