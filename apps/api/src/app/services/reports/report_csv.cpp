/*
 * Turns a list of reports into one CSV text: a fixed header row, then one row per report in the
 * order given. Moments go through to_api_text with no display zone, while the due date borrows the
 * documents' shown_due_date with an empty fallback. A missing observed time or due date therefore
 * leaves an empty cell, not "Not recorded".
 */
#include <array>

#include "app/documents/csv_writer.hpp"
#include "app/json_text.hpp"
#include "app/services/reports/report_exports.hpp"
#include "app/text.hpp"

namespace teskar::api::reports {
namespace {

constexpr std::array<std::string_view, 22> kColumns = {
    "report_id",     "occurred_at",        "submitted_at",       "site",
    "location_area", "category",           "subcategory",        "sop",
    "risk",          "comments",           "actions_taken",      "people_involved",
    "notifications", "external_reference", "submitted_by",       "status",
    "assigned_to",   "due_date",           "follow_up_required", "email_recipients",
    "image_names",   "last_updated"};

std::string utc_or_empty(const std::optional<DateTime>& moment) {
    return moment ? to_api_text(*moment) : "";
}

}  // namespace

std::string build_reports_csv(const std::vector<Report>& reports) {
    csv::CsvWriter writer(true);
    writer.row(kColumns);
    for (const Report& r : reports) {
        // Cells match kColumns by position alone. A 23rd value would not compile, but one too few
        // would leave the last cell empty without any error, so change both lists together.
        writer.row(std::array<std::string, 22>{
            r.report_id,
            utc_or_empty(r.occurred_at),
            to_api_text(r.submitted_at),
            r.site,
            r.location_area,
            r.category,
            r.subcategory,
            r.sop,
            float_text(r.risk),
            r.comments,
            r.actions_taken,
            r.people_involved,
            r.notifications,
            r.external_reference,
            r.submitted_by,
            r.status,
            r.assigned_to,
            shown_due_date(r.due_date, ""),
            flag_text(r.follow_up_required),
            joined_list(r.email_recipients),
            joined_list(r.image_names),
            to_api_text(r.last_updated),
        });
    }
    return writer.text();
}

}  // namespace teskar::api::reports
