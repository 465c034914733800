/*
 * Turns the dispatch rows of the source data into DispatchOrder records. Each row is counted, has
 * to yield an id that the key set in RunState admits, is copied column by column and then goes to
 * add_checked with its place.
 */
#include "app/importer/import_steps.hpp"
#include "app/models/dispatch_order.hpp"

namespace teskar::api::importer {

void import_dispatch_orders(RunState& state) {
    for (const SourceRow& row : rows_of(state.data.dispatch_orders)) {
        ++state.counts.dispatch;
        const auto id = read_id(row, "DispatchID", &state.warnings);
        // A row without an id, or with one that is not admitted, is left out before its other
        // columns are read, yet stays in the count.
        if (!id || !state.dispatch_orders.admit(*id, row.file(), row.line_place())) continue;
        DispatchOrder order;
        order.dispatch_id = *id;
        order.created_at = row.datetime_or_now("CreatedAt");
        order.priority = row.absent_or("Priority", "Routine");
        order.site = row.text("Site");
        order.location_area = row.text("LocationArea");
        order.title = row.text("Title");
        order.instructions = row.text("Instructions");
        order.assigned_to = row.text("AssignedTo");
        order.created_by = row.text("CreatedBy");
        // created_by must be filled first, as it is the fallback here: with "ann" there, a row
        // that falls back gets "ann" as its updater too.
        order.updated_by = row.absent_or("UpdatedBy", order.created_by);
        order.status = row.absent_or("Status", "New");
        // The times of the steps are read with datetime, not with datetime_or_now as CreatedAt and
        // LastUpdated are, since an order need not have reached each step.
        order.acknowledged_at = row.datetime("AcknowledgedAt");
        order.en_route_at = row.datetime("EnRouteAt");
        order.on_scene_at = row.datetime("OnSceneAt");
        order.completed_at = row.datetime("CompletedAt");
        order.cancelled_at = row.datetime("CancelledAt");
        order.linked_report_id = row.text("LinkedReportID");
        order.email_recipients = row.list("EmailRecipients");
        order.response_note = row.text("ResponseNote");
        order.assignment_override_reason = row.text("AssignmentOverrideReason");
        // Falls back through empty_or, where Priority and Status use absent_or; keep the two apart
        // when changing defaults.
        order.escalation_level = row.empty_or("EscalationLevel", "None");
        order.escalation_reason = row.text("EscalationReason");
        order.escalated_at = row.datetime("EscalatedAt");
        order.escalation_acknowledged_at = row.datetime("EscalationAcknowledgedAt");
        order.escalation_acknowledged_by = row.text("EscalationAcknowledgedBy");
        order.escalation_acknowledgement_note = row.text("EscalationAcknowledgementNote");
        order.last_updated = row.datetime_or_now("LastUpdated");
        add_checked(state, order, row.place());
    }
}

}  // namespace teskar::api::importer
