/*
 * Copies the shifts that start on one day to another day as new Scheduled shifts. copy_day reads
 * the sources, turns them into proposals shifted in time, locks the officers, and checks the
 * proposals against stored shifts and against each other. Only then does it build the rows, redraw
 * repeated ids and store them, so the order of these steps is what makes a copy all or nothing.
 */
#include "app/services/roster/shift_copy.hpp"

#include <algorithm>
#include <cstdio>
#include <set>

#include "app/db/condition.hpp"
#include "app/errors.hpp"
#include "app/services/roster/roster_messages.hpp"
#include "app/services/roster/roster_vocabulary.hpp"
#include "app/services/roster/shift_changes.hpp"
#include "app/services/roster/shift_checks.hpp"

namespace teskar::api::roster {
namespace {

constexpr std::int64_t kMicrosPerDay = 86'400'000'000LL;

std::string without_trailing_blanks(std::string text) {
    // A source without a note would otherwise leave "Copied from 2026-03-02. " with a blank at its
    // end. Text made up only of blanks becomes empty.
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    text.erase(last == std::string::npos ? 0 : last + 1);
    return text;
}

// The start alone decides the day, so a night shift belongs to the day it begins. Cancelled is the
// only status left out; completed or called-off shifts are copied too. The fixed order carries
// through to the result.
std::vector<Shift> source_shifts(db::Session& session, DayBounds day, const std::string& site) {
    auto query = session.query<Shift>()
                     .where(db::ge(&Shift::start_at, day.start))
                     .where(db::lt(&Shift::start_at, day.end))
                     .where(db::ne(&Shift::status, std::string(kCancelled)));
    if (!site.empty()) query.where(db::eq(&Shift::site, site));
    return query.order_by(&Shift::start_at)
        .order_by(&Shift::username)
        .order_by(&Shift::shift_id)
        .all();
}

}  // namespace

std::string date_text(std::chrono::year_month_day date) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()));
    return buffer;
}

DayBounds day_bounds(std::chrono::year_month_day date) {
    // Days are counted from 1970-01-01 and each has the same length: 1970-01-02 gives day 1 and a
    // start of 86,400,000,000 microseconds. The end is the next day's start and is itself outside
    // the day.
    const auto days = std::chrono::sys_days{date}.time_since_epoch().count();
    const DateTime start{static_cast<std::int64_t>(days) * kMicrosPerDay};
    return {start, DateTime{start.micros + kMicrosPerDay}};
}

std::vector<Shift> copy_day(db::Session& session, std::chrono::year_month_day source,
                            std::chrono::year_month_day target, const std::string& site,
                            std::string_view actor, DateTime now) {
    if (source == target) throw invalid(std::string(message::kSameCopyDates));
    const DayBounds from = day_bounds(source);
    const DayBounds to = day_bounds(target);
    const std::vector<Shift> sources = source_shifts(session, from, site);
    if (sources.empty()) throw not_found(std::string(message::kNothingToCopy));

    std::vector<NewShift> proposals;
    for (const Shift& shift : sources) {
        NewShift proposal;
        // The offset into the day and the length are kept. A shift from 22:00 on 2 March to 06:00
        // on 3 March, copied to 9 March, starts 22 hours into that day and ends at 06:00 on 10
        // March.
        proposal.start_at = DateTime{to.start.micros + (shift.start_at.micros - from.start.micros)};
        proposal.end_at =
            DateTime{proposal.start_at.micros + (shift.end_at.micros - shift.start_at.micros)};
        proposal.username = shift.username;
        proposal.site = shift.site;
        proposal.post_id = shift.post_id;
        proposal.post_name = shift.post_name;
        proposal.shift_role = shift.shift_role;
        proposal.note =
            without_trailing_blanks("Copied from " + date_text(source) + ". " + shift.note);
        proposal.replacement_for = shift.replacement_for;
        proposals.push_back(std::move(proposal));
    }

    // Officers in name order, so that two copies naming the same officers never wait
    // for each other's locks crosswise.
    std::set<std::string> officers;
    for (const NewShift& proposal : proposals) officers.insert(proposal.username);
    for (const std::string& username : officers) lock_officer(session, username);

    for (std::size_t i = 0; i < proposals.size(); ++i) {
        const NewShift& proposal = proposals[i];
        ensure_no_overlap(session, proposal.username, proposal.start_at, proposal.end_at);
        // The copies are not stored yet, so find_overlap cannot see them and each is compared with
        // the earlier ones here. Sources can overlap when one of them is no longer active, such as
        // a called-off shift and another the officer took in the same hours; both copies would be
        // Scheduled.
        for (std::size_t j = 0; j < i; ++j) {
            const NewShift& earlier = proposals[j];
            if (earlier.username == proposal.username && earlier.start_at < proposal.end_at &&
                earlier.end_at > proposal.start_at)
                throw conflict(message::copies_overlap(proposal.username));
        }
    }

    // Every copy is checked before the first is added, so a refused copy adds nothing.
    std::vector<Shift> created;
    for (const NewShift& proposal : proposals)
        created.push_back(checked_new_shift(session, proposal, actor, now));
    redraw_repeated_ids(created, now);
    // created and proposals share their order, so index i pairs each row with the note it was
    // built from.
    for (std::size_t i = 0; i < created.size(); ++i)
        schedule_shift(session, created[i], proposals[i].note, actor);
    return created;
}

}  // namespace teskar::api::roster
