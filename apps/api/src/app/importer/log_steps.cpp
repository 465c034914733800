/*
 * Imports the two audit logs through one shared loop, and the e-mail log in two passes. Reports
 * are matched in the first pass; dispatch orders and end-of-shift reports wait for the second,
 * which must run after their own import steps have filled state.dispatch_orders and
 * state.end_of_shift. To let an import be repeated, rows are compared with those stored before the
 * run, up to a baseline id for each table.
 */
#include "app/db/query.hpp"
#include "app/importer/import_steps.hpp"
#include "app/models/audit_event.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/end_of_shift.hpp"
#include "app/models/report.hpp"

namespace teskar::api::importer {
namespace {

// What differs between the two audit logs. The counter is a pointer to a member of ImportCounts,
// so the shared loop can raise either total. `file` is a reference, so the table must outlive the
// call.
struct AuditSource {
    const CsvTable& file;
    const char* id_column;
    const char* entity_type;
    const char* default_action;
    int ImportCounts::*counter;
};

void import_audit(RunState& state, const AuditSource& source) {
    for (const SourceRow& row : rows_of(source.file)) {
        const auto id = read_id(row, source.id_column, &state.warnings);
        if (!id) continue;
        const auto time = row.datetime("Timestamp");
        // Settled before the query, so the comparison uses the action that would be stored,
        // default included.
        const std::string action = row.absent_or("Action", source.default_action);
        // A row without a time is not compared, since it would be stored with the moment of its
        // import. The match rests on entity type, id, time and action alone. With a baseline of
        // 500, rows with higher ids are ignored, so equal lines of one file do not cancel each
        // other.
        if (time && state.before.audit_events > 0 &&
            state.session.query<AuditEvent>()
                .where(db::le(&AuditEvent::id, state.before.audit_events) &&
                       db::eq(&AuditEvent::entity_type, std::string(source.entity_type)) &&
                       db::eq(&AuditEvent::entity_id, *id) &&
                       db::eq(&AuditEvent::occurred_at, *time) &&
                       db::eq(&AuditEvent::action, action))
                .first())
            continue;
        AuditEvent event;
        event.occurred_at = time.value_or(utc_now());
        event.entity_type = source.entity_type;
        event.entity_id = *id;
        event.actor = row.text("Username");
        event.action = action;
        event.field = row.text("Field");
        event.old_value = row.text("OldValue");
        event.new_value = row.text("NewValue");
        event.note = row.text("Note");
        add_checked(state, event, row.place());
        // `.` binds tighter than `.*`, so this raises the member of state.counts that
        // source.counter points to.
        ++(state.counts.*source.counter);
    }
}

// Whether a delivery row of `Row` up to `baseline` names `id` (through `key`) with this
// time and subject.
template <class Row>
bool delivery_stored(RunState& state, std::string Row::*key, std::int64_t baseline,
                     const std::string& id, const DateTime& time, const std::string& subject) {
    // A baseline of 0 answers false without a query. `key` points to the column that names the
    // record, which lets one function serve three delivery tables, each with its own baseline.
    return baseline > 0 &&
           state.session.query<Row>()
               .where(db::le(&Row::id, baseline) && db::eq(key, id) &&
                      db::eq(&Row::created_at, time) && db::eq(&Row::subject, subject))
               .first();
}

// The fields every delivery table shares, with the defaults of `trigger_type` and
// `status` the caller chose.
template <class Row>
void fill_delivery(Row& delivery, const SourceRow& row, const DateTime& time,
                   const std::string& trigger_type, const std::string& status) {
    // The caller passes the time in because it has already used it to look for a stored delivery.
    delivery.created_at = time;
    delivery.trigger_type = trigger_type;
    delivery.initiated_by = row.text("InitiatedBy");
    delivery.recipients = row.list("Recipients");
    delivery.subject = row.text("Subject");
    delivery.status = status;
    delivery.error = row.text("Error");
}

}  // namespace

void import_report_audit(RunState& state) {
    // AuditSource is filled by position, so these values must follow the order of its members.
    import_audit(state, {state.data.report_audit, "ReportID", "report", "Imported audit event",
                         &ImportCounts::report_audit});
}

void import_dispatch_audit(RunState& state) {
    import_audit(state, {state.data.dispatch_audit, "DispatchID", "dispatch",
                         "Imported dispatch event", &ImportCounts::dispatch_audit});
}

void import_report_emails(RunState& state) {
    for (const SourceRow& row : rows_of(state.data.email_log)) {
        const auto id = read_id(row, "RecordID", &state.warnings);
        // An id that is not a report's is passed over without a warning here, as it may belong to
        // an order or an end-of-shift report that import_other_emails handles.
        if (!id || !state.reports.contains(*id)) continue;
        const auto time = row.datetime("Timestamp");
        const std::string subject = row.text("Subject");
        // Without a time there is nothing to match on, so the delivery is added.
        if (time && delivery_stored(state, &EmailDelivery::report_id, state.before.email_deliveries,
                                    *id, *time, subject))
            continue;
        EmailDelivery delivery;
        delivery.report_id = *id;
        // Here an empty cell stays empty; only a missing column takes the default.
        fill_delivery(delivery, row, time.value_or(utc_now()),
                      row.absent_or("TriggerType", "Imported delivery"),
                      row.absent_or("Status", "Imported"));
        delivery.attachment_names = row.list("AttachmentNames");
        add_checked(state, delivery, row.place());
        ++state.counts.email_deliveries;
    }
}

void import_other_emails(RunState& state) {
    for (const SourceRow& row : rows_of(state.data.email_log)) {
        const auto id = read_id(row, "RecordID", nullptr);  // reported by import_report_emails
        if (!id) continue;
        // Taken once, so the lookup and the stored delivery share the same time even when the
        // column has none.
        const DateTime time = row.datetime_or_now("Timestamp");
        const std::string subject = row.text("Subject");
        // Here an empty cell takes the default as well, unlike in import_report_emails.
        const std::string trigger_type = row.empty_or("TriggerType", "Imported delivery");
        const std::string status = row.empty_or("Status", "Imported");
        // Dispatch orders are tried first, so an id known to both sets yields a dispatch delivery
        // only.
        if (state.dispatch_orders.contains(*id)) {
            if (delivery_stored(state, &DispatchEmailDelivery::dispatch_id,
                                state.before.dispatch_email_deliveries, *id, time, subject))
                continue;
            // AttachmentNames is not read for a dispatch delivery; the end-of-shift branch does
            // read it.
            DispatchEmailDelivery delivery;
            delivery.dispatch_id = *id;
            fill_delivery(delivery, row, time, trigger_type, status);
            add_checked(state, delivery, row.place());
        } else if (state.end_of_shift.contains(*id)) {
            if (delivery_stored(state, &EndOfShiftEmailDelivery::shift_report_id,
                                state.before.end_of_shift_email_deliveries, *id, time, subject))
                continue;
            EndOfShiftEmailDelivery delivery;
            delivery.shift_report_id = *id;
            fill_delivery(delivery, row, time, trigger_type, status);
            delivery.attachment_names = row.list("AttachmentNames");
            add_checked(state, delivery, row.place());
        } else {
            // Leaves before the shared counter below, which therefore counts just the deliveries
            // added by the two branches above.
            continue;
        }
        ++state.counts.other_email_deliveries;
    }
}

}  // namespace teskar::api::importer
