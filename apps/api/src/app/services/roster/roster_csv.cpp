/*
 * Exports the shifts the user's filter finds as CSV text and names the download. The rows come
 * from find_shifts, which also receives the acting user, and the last two columns are derived per
 * shift from one shared moment and grace, so the rows of one export agree with each other.
 */
#include "app/services/roster/roster_csv.hpp"

#include <array>
#include <optional>

#include "app/datetime.hpp"
#include "app/documents/csv_writer.hpp"
#include "app/services/roster/shift_checks.hpp"
#include "app/text.hpp"

namespace teskar::api::roster {
namespace {

// The order must match the row array in roster_csv. Both have 21 places: an extra entry fails to
// compile, but a missing or swapped one does not and would shift values under wrong headings.
constexpr std::array<std::string_view, 21> kColumns = {
    "shift_id",    "start_at",     "end_at",       "username",        "site",
    "post_id",     "post_name",    "shift_role",   "status",          "confirmation_at",
    "check_in_at", "check_out_at", "note",         "replacement_for", "call_off_reason",
    "created_at",  "created_by",   "last_updated", "updated_by",      "roster_state",
    "is_late"};

std::string stamp_or_empty(const std::optional<DateTime>& stamp) {
    return stamp ? to_plain_text(*stamp) : "";
}

}  // namespace

std::string roster_csv(db::Session& session, const User& acting_user, const ShiftFilter& filter,
                       DateTime now) {
    const std::vector<Shift> shifts = find_shifts(session, acting_user, filter);
    const int grace = get_settings(session, now).late_grace_minutes;
    csv::CsvWriter writer(false);
    writer.row(kColumns);
    for (const Shift& s : shifts) {
        const RosterState state = roster_state(s, now, grace);
        writer.row(std::array<std::string, 21>{
            s.shift_id,
            to_plain_text(s.start_at),
            to_plain_text(s.end_at),
            s.username,
            s.site,
            s.post_id,
            s.post_name,
            s.shift_role,
            s.status,
            stamp_or_empty(s.confirmation_at),
            stamp_or_empty(s.check_in_at),
            stamp_or_empty(s.check_out_at),
            s.note,
            s.replacement_for,
            s.call_off_reason,
            to_plain_text(s.created_at),
            s.created_by,
            to_plain_text(s.last_updated),
            s.updated_by,
            state.roster_state,
            flag_text(state.is_late),
        });
    }
    return writer.text();
}

std::string roster_csv_filename(DateTime now) {
    // The first 19 characters end at the seconds. Dropping dashes and colons and turning the space
    // into a dash makes "2024-03-05 07:08:09.123456" into "20240305-070809".
    const std::string stored = to_storage_text(now);  // "YYYY-MM-DD HH:MM:SS.ffffff"
    std::string stamp;
    for (std::size_t i = 0; i < 19; ++i)
        if (stored[i] != '-' && stored[i] != ':') stamp += stored[i] == ' ' ? '-' : stored[i];
    return "teskar-roster-" + stamp + ".csv";
}

}  // namespace teskar::api::roster
