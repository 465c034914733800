/*
 * Imports incident reports in two passes over the same rows. The first queues a report for each
 * row whose key is new; the second copies the evidence files those rows name and queues a photo
 * record for each copy. The second pass accepts only ids known to the run's report keys, which the
 * first pass fills, so import_reports has to run before import_evidence.
 */
#include <unordered_map>
#include <unordered_set>

#include "app/db/query.hpp"
#include "app/importer/evidence_lookup.hpp"
#include "app/importer/import_steps.hpp"
#include "app/models/report.hpp"

namespace teskar::api::importer {

void import_reports(RunState& state) {
    for (const SourceRow& row : rows_of(state.data.reports)) {
        // Counted before the id is checked, so the total covers skipped and already stored rows
        // too.
        ++state.counts.reports;
        const auto id = read_id(row, "ReportID", &state.warnings);
        // A report whose key is already stored is left as it is; a key given twice for a new
        // report makes admit throw and ends the import.
        if (!id || !state.reports.admit(*id, row.file(), row.line_place())) continue;
        Report report;
        report.report_id = *id;
        report.occurred_at = row.datetime("OccurredAt");
        report.submitted_at = row.datetime_or_now("SubmittedAt");
        report.site = row.text("Site");
        report.location_area = row.text("LocationArea");
        report.category = row.text("Category");
        report.subcategory = row.text("Subcategory");
        report.sop = row.text("SOP");
        report.risk = read_number(row.cell("Risk"), 1.0);
        report.comments = row.text("Comments");
        report.actions_taken = row.text("ActionsTaken");
        report.people_involved = row.text("PeopleInvolved");
        report.notifications = row.text("Notifications");
        report.external_reference = row.text("ExternalReference");
        report.submitted_by = row.text("Username");
        report.status = row.empty_or("Status", "Open");
        report.assigned_to = row.text("AssignedTo");
        report.due_date = row.datetime("DueDate");
        report.follow_up_required = row.flag("FollowUpRequired");
        report.email_recipients = row.list("EmailRecipients");
        report.image_names = Json::array();
        for (const std::string& name : evidence_names(row))
            report.image_names.push_back(last_component(name));
        report.last_updated = row.datetime_or_now("LastUpdated");
        add_checked(state, report, row.place());
    }
}

void import_evidence(RunState& state, const std::filesystem::path& source_folder,
                     EvidenceCopies& copies) {
    // File names per report: its stored evidence, then what this run copied.
    std::unordered_map<std::string, std::unordered_set<std::string>> taken;
    for (const SourceRow& row : rows_of(state.data.reports)) {
        const auto id = read_id(row, "ReportID", nullptr);  // reported by import_reports
        // Reports stored by an earlier run pass as well, so evidence they still lack is added now.
        if (!id || !state.reports.contains(*id)) continue;
        const std::vector<std::string> names = evidence_names(row);
        if (names.empty()) continue;
        auto [names_of_report, first_visit] = taken.try_emplace(*id);
        // A baseline of 0 means no photo was stored before the run, which spares one query per
        // report.
        if (first_visit && state.before.report_photos > 0)
            for (const ReportPhoto& photo : state.session.query<ReportPhoto>()
                                                .where(db::eq(&ReportPhoto::report_id, *id))
                                                .all())
                names_of_report->second.insert(photo.original_name);
        for (const std::string& entry : names) {
            const auto found = find_source_file(source_folder, entry);
            if (!found) continue;
            std::string file_name = last_component(entry);
            // Names already held by this report are skipped, so running the import again does not
            // copy the same evidence twice.
            if (names_of_report->second.contains(file_name)) continue;
            ReportPhoto photo;
            photo.report_id = *id;
            photo.original_name = file_name;
            photo.content_type = evidence_content_type(file_name);
            photo.uploaded_at = utc_now();
            // Checked before the copy so that a name that is too long throws while no file has
            // been written for it. The storage key exists only after the copy, which is why
            // add_checked tests the row again.
            check_fits(photo, row.place());
            photo.storage_key = copies.copy(*id, file_name, *found);
            add_checked(state, photo, row.place());
            names_of_report->second.insert(std::move(file_name));
            ++state.counts.evidence;
        }
    }
}

}  // namespace teskar::api::importer
