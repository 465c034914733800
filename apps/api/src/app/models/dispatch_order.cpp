/*
 * Declares the column mappings for dispatch orders and for the e-mail deliveries that refer to
 * them. Each table() function builds its declaration once and returns a reference to it. The two
 * are joined by dispatch_id, the text key of the order, which the delivery table names as its
 * reference.
 */
#include "app/models/dispatch_order.hpp"

namespace teskar::api {

// The returned reference points to a static object, so callers may keep it and need not copy the
// declaration.
const db::Table<DispatchOrder>& DispatchOrder::table() {
    using namespace db;
    // The key is text and has no autoincrement, unlike the delivery's id, so an order needs its
    // dispatch_id set before it is stored. The times from acknowledged_at to cancelled_at, and the
    // two escalation times, belong to optional members and have no default_now, so a new order
    // starts without them. linked_report_id carries no reference to another table, so nothing in
    // this declaration ties its text to an existing report.
    static const Table<DispatchOrder> declaration(
        "dispatch_orders",
        {
            column(&DispatchOrder::dispatch_id, "dispatch_id", text(80), {.primary_key = true}),
            column(&DispatchOrder::created_at, "created_at", date_time(),
                   {.index = true, .default_now = true}),
            column(&DispatchOrder::priority, "priority", text(30), {.index = true}),
            column(&DispatchOrder::site, "site", text(160), {.index = true}),
            column(&DispatchOrder::location_area, "location_area", text(255)),
            column(&DispatchOrder::title, "title", text(255)),
            column(&DispatchOrder::instructions, "instructions", long_text()),
            column(&DispatchOrder::assigned_to, "assigned_to", text(80), {.index = true}),
            column(&DispatchOrder::created_by, "created_by", text(80)),
            column(&DispatchOrder::updated_by, "updated_by", text(80)),
            column(&DispatchOrder::status, "status", text(40), {.index = true}),
            column(&DispatchOrder::acknowledged_at, "acknowledged_at", date_time()),
            column(&DispatchOrder::en_route_at, "en_route_at", date_time()),
            column(&DispatchOrder::on_scene_at, "on_scene_at", date_time()),
            column(&DispatchOrder::completed_at, "completed_at", date_time()),
            column(&DispatchOrder::cancelled_at, "cancelled_at", date_time()),
            column(&DispatchOrder::linked_report_id, "linked_report_id", text(80)),
            column(&DispatchOrder::email_recipients, "email_recipients", json()),
            column(&DispatchOrder::response_note, "response_note", long_text()),
            column(&DispatchOrder::assignment_override_reason, "assignment_override_reason",
                   long_text()),
            column(&DispatchOrder::escalation_level, "escalation_level", text(30), {.index = true}),
            column(&DispatchOrder::escalation_reason, "escalation_reason", long_text()),
            column(&DispatchOrder::escalated_at, "escalated_at", date_time()),
            column(&DispatchOrder::escalation_acknowledged_at, "escalation_acknowledged_at",
                   date_time()),
            column(&DispatchOrder::escalation_acknowledged_by, "escalation_acknowledged_by",
                   text(80)),
            column(&DispatchOrder::escalation_acknowledgement_note,
                   "escalation_acknowledgement_note", long_text()),
            column(&DispatchOrder::last_updated, "last_updated", date_time(),
                   {.index = true, .stamped = true}),
        });
    return declaration;
}

// Works as the order's table() does, with a separate static object for this type.
const db::Table<DispatchEmailDelivery>& DispatchEmailDelivery::table() {
    using namespace db;
    // The reference is plain text made of table and column name, which the compiler does not
    // check: renaming either in the declaration above means changing it here too. Its length of 80
    // matches the order's key. dispatch_id is indexed but not unique, so one order can have
    // several deliveries.
    static const Table<DispatchEmailDelivery> declaration(
        "dispatch_email_deliveries",
        {
            column(&DispatchEmailDelivery::id, "id", integer(),
                   {.primary_key = true, .autoincrement = true}),
            column(&DispatchEmailDelivery::dispatch_id, "dispatch_id", text(80),
                   {.index = true, .references = "dispatch_orders.dispatch_id"}),
            column(&DispatchEmailDelivery::created_at, "created_at", date_time(),
                   {.index = true, .default_now = true}),
            column(&DispatchEmailDelivery::trigger_type, "trigger_type", text(60)),
            column(&DispatchEmailDelivery::initiated_by, "initiated_by", text(80)),
            column(&DispatchEmailDelivery::recipients, "recipients", json()),
            column(&DispatchEmailDelivery::subject, "subject", text(255)),
            column(&DispatchEmailDelivery::status, "status", text(40)),
            column(&DispatchEmailDelivery::error, "error", long_text()),
        });
    return declaration;
}

}  // namespace teskar::api
