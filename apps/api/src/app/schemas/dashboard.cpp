/*
 * Declares a flat set of totals and an inbox made of counts, items and a generation time. The
 * inbox record points to the counts and item records instead of copying them.
 */
#include "app/schemas/dashboard.hpp"

namespace teskar::api::schemas {

const RecordSpec DashboardSummary{
    "DashboardSummary",
    {
        integer("reports_total"),
        integer("reports_active"),
        integer("dispatch_active"),
        integer("dispatch_escalated"),
        integer("officers_on_duty"),
        integer("gps_live"),
        integer("shifts_active"),
        integer("roster_exceptions"),
    },
};

// A source may leave out any count, as a missing one is written as 0.
const RecordSpec InboxCounts{
    "InboxCounts",
    {
        integer("total").defaults_to(0),
        integer("new_dispatch").defaults_to(0),
        integer("active_dispatch").defaults_to(0),
        integer("escalated_dispatch").defaults_to(0),
        integer("active_follow_up").defaults_to(0),
        integer("overdue_reports").defaults_to(0),
        integer("roster_alerts").defaults_to(0),
        integer("gps_alerts").defaults_to(0),
    },
};

// Only kind, severity and title are needed. The null default also makes occurred_at nullable, so
// an item without a time is written with null.
const RecordSpec InboxItem{
    "InboxItem",
    {
        text("kind"),
        text("severity"),
        text("title"),
        text("description").defaults_to(""),
        text("entity_id").defaults_to(""),
        text("route").defaults_to("/"),
        datetime("occurred_at").defaults_to(nullptr),
        text("status").defaults_to(""),
        text("site").defaults_to(""),
    },
};

const RecordSpec OperationsInboxOut{
    "OperationsInboxOut",
    {
        record("counts", InboxCounts),
        record_list("items", InboxItem).defaults_to(Json::array()),
        datetime("generated_at"),
    },
};

}  // namespace teskar::api::schemas
