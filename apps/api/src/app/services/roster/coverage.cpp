/*
 * Counts who staffs each active post at one moment. coverage_snapshot loads the running shifts
 * once, grouped by post id, then walks the active posts, takes each one's duty window from
 * active_window and tallies its shifts into a row. coverage_json turns such a row into the
 * answer's map. The posts drive the result: a post without shifts still gets a row, and shifts at
 * an inactive or unlisted post appear in none.
 */
#include "app/services/roster/coverage.hpp"

#include <algorithm>
#include <map>

#include "app/db/query.hpp"
#include "app/models/roster.hpp"
#include "app/services/roster/duty_window.hpp"
#include "app/services/roster/roster_vocabulary.hpp"
#include "app/services/roster/shift_checks.hpp"
#include "app/services/roster/shift_state.hpp"

namespace teskar::api::roster {
namespace {

std::vector<Post> active_posts(db::Session& session, const std::string& site) {
    auto query = session.query<Post>().where(db::eq(&Post::active, true));
    if (!site.empty()) query.where(db::eq(&Post::site, site));
    // The id comes last to settle the order of posts that share site and name.
    return query.order_by(&Post::site).order_by(&Post::post_name).order_by(&Post::post_id).all();
}

// The shifts running at `moment` by post id, each post's by user name; one query for
// every post.
std::map<std::string, std::vector<Shift>> running_shifts(db::Session& session, DateTime moment) {
    const std::vector<std::string> active(kActiveShiftStatuses.begin(), kActiveShiftStatuses.end());
    std::map<std::string, std::vector<Shift>> by_post;
    // Both ends are inclusive: at 14:00 a shift ending at 14:00 and one starting at 14:00 both
    // count, so a post can show two officers at the handover. The sort by user name carries over
    // into each post's vector, since rows are appended in query order.
    for (Shift& shift : session.query<Shift>()
                            .where(db::ne(&Shift::post_id, std::string()))
                            .where(db::in(&Shift::status, active))
                            .where(db::le(&Shift::start_at, moment))
                            .where(db::ge(&Shift::end_at, moment))
                            .order_by(&Shift::username)
                            .order_by(&Shift::shift_id)
                            .all())
        by_post[shift.post_id].push_back(std::move(shift));
    return by_post;
}

}  // namespace

std::vector<CoverageRow> coverage_snapshot(db::Session& session, DateTime moment,
                                           const std::string& site) {
    // Read once before the loop, so every row judges lateness by the same grace.
    const int grace = get_settings(session, moment).late_grace_minutes;
    const auto running = running_shifts(session, moment);
    // Stands in for posts without running shifts. Being a named const vector, it lets the
    // conditional in the loop below yield a reference; a temporary there would make it copy the
    // other post's shifts.
    const std::vector<Shift> none;
    std::vector<CoverageRow> rows;
    for (const Post& post : active_posts(session, site)) {
        const DutyWindow window = active_window(post, moment);
        // The text shows the stored times as they are, while the start and end come from the
        // parsed ones. With an unreadable default_start the text repeats it and window_start falls
        // back to 08:00.
        CoverageRow row{.post_id = post.post_id,
                        .site = post.site,
                        .post_name = post.post_name,
                        .critical_post = post.critical_post,
                        .window = post.default_start + "\u2013" + post.default_end,
                        .window_start = window.start,
                        .window_end = window.end,
                        .active_now = window.active_now,
                        .minimum_staff = post.minimum_staff};
        const auto shifts = running.find(post.post_id);
        for (const Shift& shift : shifts == running.end() ? none : shifts->second) {
            ++row.scheduled_now;
            row.scheduled_officers.push_back(shift.username);
            if (shift.status == kCheckedIn) {
                ++row.checked_in_now;
                row.officers.push_back(shift.username);
            }
            // Asked for each running shift, whatever its status; a late one stays in the scheduled
            // count.
            if (roster_state(shift, moment, grace).is_late) ++row.late_now;
        }
        // Only officers checked in fill a position: with a minimum of 3, three scheduled and one
        // checked in leave 2 vacant. Four checked in would give -1, which max turns into 0.
        // Outside the window the field keeps its 0.
        if (window.active_now)
            row.vacant_positions = std::max(0, post.minimum_staff - row.checked_in_now);
        rows.push_back(std::move(row));
    }
    return rows;
}

// The keys are the answer's field names, so renaming one changes what clients read. The window's
// two moments go through to_api_text; the rest is passed as it is.
Json coverage_json(const CoverageRow& row) {
    return Json{{"post_id", row.post_id},
                {"site", row.site},
                {"post_name", row.post_name},
                {"critical_post", row.critical_post},
                {"window", row.window},
                {"window_start", to_api_text(row.window_start)},
                {"window_end", to_api_text(row.window_end)},
                {"active_now", row.active_now},
                {"minimum_staff", row.minimum_staff},
                {"scheduled_now", row.scheduled_now},
                {"checked_in_now", row.checked_in_now},
                {"late_now", row.late_now},
                {"vacant_positions", row.vacant_positions},
                {"officers", row.officers},
                {"scheduled_officers", row.scheduled_officers}};
}

}  // namespace teskar::api::roster
