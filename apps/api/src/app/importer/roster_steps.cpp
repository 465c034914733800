/*
 * Imports duty posts and the shifts worked on them. Each step walks its rows, reads the id, lets
 * the run's keys decide whether the record is new, fills a model with defaults for what the row
 * leaves out and queues it through add_checked. Records already stored are not changed. The
 * helpers bring clock times and status spellings into the form the roster uses.
 */
#include "app/importer/import_steps.hpp"
#include "app/models/roster.hpp"

namespace teskar::api::importer {
namespace {

// Stands as creator or editor where a row names nobody.
constexpr const char* kLegacyImport = "Legacy import";

// The limit is inclusive: with 23, "23" passes and "24" does not. Testing both characters as
// digits first also rejects signs and spaces, such as "+7".
bool is_two_digits(std::string_view text, int limit) {
    return text.size() == 2 && text[0] >= '0' && text[0] <= '9' && text[1] >= '0' &&
           text[1] <= '9' && (text[0] - '0') * 10 + (text[1] - '0') <= limit;
}

// A duty time as the roster reads it, HH:MM from 00:00 to 23:59; `fallback` otherwise.
std::string duty_time(const SourceRow& row, std::string_view column, std::string_view fallback) {
    const std::string time = row.text(column);
    // The size test comes first because it makes the index and both substr calls valid. "08:30"
    // passes, while "8:30" has four characters and "24:00" exceeds the hour limit, so both give
    // the fallback.
    const bool valid = time.size() == 5 && time[2] == ':' &&
                       is_two_digits(std::string_view(time).substr(0, 2), 23) &&
                       is_two_digits(std::string_view(time).substr(3, 2), 59);
    return valid ? time : std::string(fallback);
}

std::string shift_status(const SourceRow& row) {
    const std::string status = row.trimmed("Status");
    if (status.empty()) return "Scheduled";
    // The older spellings of the call-off status.
    if (status == "Call Off" || status == "Called Off") return "Call-Off";
    return status;
}

}  // namespace

void import_posts(RunState& state) {
    for (const SourceRow& row : rows_of(state.data.posts)) {
        ++state.counts.posts;
        const auto id = read_id(row, "PostID", &state.warnings);
        if (!id || !state.posts.admit(*id, row.file(), row.line_place())) continue;
        Post post;
        post.post_id = *id;
        post.site = row.text("Site");
        post.post_name = row.text("PostName");
        post.description = row.text("Description");
        // A fraction is cut off, so 2.9 becomes 2; a number too large for an int throws and ends
        // the import.
        post.minimum_staff =
            whole_number(read_number(row.cell("MinimumStaff"), 1.0), row.place(), "minimum_staff");
        post.critical_post = row.flag("CriticalPost");
        post.default_start = duty_time(row, "DefaultStart", "08:00");
        post.default_end = duty_time(row, "DefaultEnd", "16:00");
        // A post counts as active when the row has no value here, since reading the flag alone
        // could not tell a missing value from a stated no.
        post.active = row.cell("Active") ? row.flag("Active") : true;
        post.created_at = row.datetime_or_now("CreatedAt");
        post.created_by = row.empty_or("CreatedBy", kLegacyImport);
        post.updated_at = row.datetime_or_now("LastUpdated");
        post.updated_by = row.empty_or("UpdatedBy", kLegacyImport);
        add_checked(state, post, row.place());
    }
}

void import_shifts(RunState& state) {
    for (const SourceRow& row : rows_of(state.data.shifts)) {
        ++state.counts.shifts;
        const auto id = read_id(row, "ShiftID", &state.warnings);
        const auto start = row.datetime("StartAt");
        const auto end = row.datetime("EndAt");
        // admit stands last because it records the key: a row without a start or end is passed
        // over before it claims its id, so a later complete row with that id can still be added.
        // Only a malformed id leaves a warning; a missing time does not.
        if (!id || !start || !end || !state.shifts.admit(*id, row.file(), row.line_place()))
            continue;
        Shift shift;
        shift.shift_id = *id;
        shift.start_at = *start;
        shift.end_at = *end;
        shift.status = shift_status(row);
        shift.username = row.text("Username");
        shift.site = row.text("Site");
        shift.post_id = row.text("PostID");
        shift.post_name = row.text("PostName");
        shift.shift_role = row.empty_or("ShiftRole", "Security Officer");
        shift.confirmation_at = row.datetime("ConfirmationAt");
        shift.check_in_at = row.datetime("CheckInAt");
        shift.check_out_at = row.datetime("CheckOutAt");
        shift.note = row.text("Note");
        shift.replacement_for = row.text("ReplacementFor");
        shift.call_off_reason = row.text("CallOffReason");
        shift.created_at = row.datetime_or_now("CreatedAt");
        shift.created_by = row.empty_or("CreatedBy", kLegacyImport);
        shift.last_updated = row.datetime_or_now("LastUpdated");
        shift.updated_by = row.empty_or("UpdatedBy", kLegacyImport);
        add_checked(state, shift, row.place());
    }
}

}  // namespace teskar::api::importer
