/*
 * Holds the checks that roster changes share, along with the settings row they read. The validate
 * functions look up the officer, site or post and throw when it does not fit, so a caller that
 * gets past them can go on to write. ensure_no_overlap joins lock_officer and find_overlap, and
 * its answer stays true only while the caller's transaction holds that lock.
 */
#include "app/services/roster/shift_checks.hpp"

#include "app/db/condition.hpp"
#include "app/errors.hpp"
#include "app/models/site.hpp"
#include "app/security/roles.hpp"
#include "app/services/roster/duty_window.hpp"
#include "app/services/roster/roster_messages.hpp"
#include "app/services/roster/roster_vocabulary.hpp"
#include "app/text.hpp"

namespace teskar::api::roster {

RosterSettings default_settings(DateTime now) {
    return {.id = kSettingsId, .updated_at = now, .updated_by = "System"};
}

RosterSettings get_settings(db::Session& session, DateTime now) {
    // A read-only session cannot add it: the defaults stand in until a writer does.
    if (session.mode() == db::TransactionMode::Read)
        return session.get<RosterSettings>(kSettingsId).value_or(default_settings(now));
    return session.get_or_add<RosterSettings>(kSettingsId, [now] { return default_settings(now); });
}

std::string validate_clock(std::string_view text, std::string_view field) {
    // The parsed time serves only as the test; the text itself is handed back.
    if (!parse_clock(text)) throw invalid(message::clock_format(field));
    return trim(text);
}

User validate_assignee(db::Session& session, const std::string& username) {
    // An inactive account is filtered out by the query, so it gets the same "unknown officer"
    // refusal as a missing one. Only an active user with the wrong role is told apart.
    const auto user = session.query<User>()
                          .where(db::eq(&User::username, username))
                          .where(db::eq(&User::active, true))
                          .first();
    if (!user) throw invalid(message::unknown_officer(username));
    if (!roles::in_group(user->role, kAssignableRoles))
        throw invalid(message::not_assignable(username));
    return *user;
}

void validate_site(db::Session& session, const std::string& site) {
    const auto found = session.query<Site>()
                           .where(db::eq(&Site::name, site))
                           .where(db::eq(&Site::active, true))
                           .first();
    if (!found) throw invalid(message::unknown_site(site));
}

std::optional<Post> validate_post(db::Session& session, const std::string& post_id,
                                  const std::string& site) {
    if (post_id.empty()) return std::nullopt;
    const auto post = session.get<Post>(post_id);
    if (!post || !post->active) throw invalid(message::unknown_post(post_id));
    // The site is compared as given, so callers that change a shift's site must pass the new one;
    // a post kept from the old site is then refused.
    if (post->site != site) throw invalid(std::string(message::kPostOfOtherSite));
    return post;
}

void lock_officer(db::Session& session, const std::string& username) {
    // The row itself is not needed; running the query takes the lock. A name without an account
    // matches no row and locks nothing.
    session.query<User>().where(db::eq(&User::username, username)).for_update().first();
}

std::optional<Shift> find_overlap(db::Session& session, const std::string& username, DateTime start,
                                  DateTime end, const std::string& excluded_shift_id) {
    const std::vector<std::string> active(kActiveShiftStatuses.begin(), kActiveShiftStatuses.end());
    auto query = session.query<Shift>()
                     .where(db::eq(&Shift::username, username))
                     .where(db::in(&Shift::status, active))
                     .where(db::lt(&Shift::start_at, end))
                     .where(db::gt(&Shift::end_at, start));
    if (!excluded_shift_id.empty()) query.where(db::ne(&Shift::shift_id, excluded_shift_id));
    // The shift id breaks ties between equal starts, so the same conflict is reported each time.
    return query.order_by(&Shift::start_at).order_by(&Shift::shift_id).first();
}

void ensure_no_overlap(db::Session& session, const std::string& username, DateTime start,
                       DateTime end, const std::string& excluded_shift_id) {
    // The lock must come before the search: taken afterwards, another transaction could add a
    // shift between the two.
    lock_officer(session, username);
    if (const auto conflict_shift = find_overlap(session, username, start, end, excluded_shift_id))
        throw conflict(
            message::overlap(username, conflict_shift->shift_id, conflict_shift->post_name));
}

}  // namespace teskar::api::roster
