/*
 * Writes dispatch orders as CSV text in the order they are given. Column names and row values are
 * two separate lists matched by position alone, so a column that is added, removed or moved has to
 * change in both.
 */
#include "app/services/dispatch/dispatch_csv.hpp"

#include <array>

#include "app/documents/csv_writer.hpp"
#include "app/json_text.hpp"

namespace teskar::api::dispatch {
namespace {

// The compiler checks only the upper limit: a 27th name does not compile, while a missing one
// leaves an empty heading at the end. Two swapped names compile as well and put values under the
// wrong heading.
constexpr std::array<std::string_view, 26> kColumns = {"dispatch_id",
                                                       "created_at",
                                                       "priority",
                                                       "site",
                                                       "location_area",
                                                       "title",
                                                       "instructions",
                                                       "assigned_to",
                                                       "created_by",
                                                       "updated_by",
                                                       "status",
                                                       "acknowledged_at",
                                                       "en_route_at",
                                                       "on_scene_at",
                                                       "completed_at",
                                                       "cancelled_at",
                                                       "linked_report_id",
                                                       "email_recipients",
                                                       "response_note",
                                                       "assignment_override_reason",
                                                       "escalation_level",
                                                       "escalation_reason",
                                                       "escalated_at",
                                                       "escalation_acknowledged_at",
                                                       "escalation_acknowledged_by",
                                                       "last_updated"};

// An unset time still fills its cell with an empty text, so the columns after it keep their
// places. `created_at` and `last_updated` are not optional and skip this step.
std::string time_or_empty(const std::optional<DateTime>& moment) {
    return moment ? to_plain_text(*moment) : "";
}

}  // namespace

std::string build_dispatch_csv(const std::vector<DispatchOrder>& orders) {
    csv::CsvWriter writer(true);
    writer.row(kColumns);
    // With no orders the result is the header row alone.
    for (const DispatchOrder& o : orders) {
        // The array owns its texts for the length of the call, since several of them are built
        // here and not stored in the order. Its size has to change together with that of
        // `kColumns`.
        writer.row(std::array<std::string, 26>{
            o.dispatch_id,
            to_plain_text(o.created_at),
            o.priority,
            o.site,
            o.location_area,
            o.title,
            o.instructions,
            o.assigned_to,
            o.created_by,
            o.updated_by,
            o.status,
            time_or_empty(o.acknowledged_at),
            time_or_empty(o.en_route_at),
            time_or_empty(o.on_scene_at),
            time_or_empty(o.completed_at),
            time_or_empty(o.cancelled_at),
            o.linked_report_id,
            joined_list(o.email_recipients),
            o.response_note,
            o.assignment_override_reason,
            o.escalation_level,
            o.escalation_reason,
            time_or_empty(o.escalated_at),
            time_or_empty(o.escalation_acknowledged_at),
            o.escalation_acknowledged_by,
            to_plain_text(o.last_updated),
        });
    }
    // The whole file is held in memory before it is returned, so memory use grows with the number
    // of orders.
    return writer.text();
}

}  // namespace teskar::api::dispatch
