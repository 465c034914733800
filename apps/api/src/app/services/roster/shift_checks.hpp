#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/models/roster.hpp"
#include "app/models/settings_tables.hpp"
#include "app/models/user.hpp"

namespace teskar::api::roster {

// The key of the one `roster_settings` row.
inline constexpr std::int64_t kSettingsId = 1;
// That row as first added: the defaults, by "System" at `now`.
RosterSettings default_settings(DateTime now);

// Row 1 of `roster_settings`, added with the defaults when missing (kept only by the
// caller's commit; a row another session adds meanwhile is read instead). A read-only
// session adds nothing and gets the defaults.
RosterSettings get_settings(db::Session& session, DateTime now);

// The trimmed text when it reads as H:MM or HH:MM on a 24-hour clock (kept unpadded);
// else 422 "{field} must use 24-hour HH:MM format".
std::string validate_clock(std::string_view text, std::string_view field);

// The active user of exactly that name with a field-assignment role; else 422.
User validate_assignee(db::Session& session, const std::string& username);

// Passes for an active site of exactly that name; else 422.
void validate_site(db::Session& session, const std::string& site);

// Nothing for an empty post id; else the active post of that id on `site`, or 422.
std::optional<Post> validate_post(db::Session& session, const std::string& post_id,
                                  const std::string& site);

// Locks the officer's users row until the transaction ends (PostgreSQL; SQLite's write
// transaction serialises already), so that two roster changes of one officer cannot
// both pass the overlap check before either commits.
void lock_officer(db::Session& session, const std::string& username);

// The officer's earliest-starting active shift (Scheduled, Confirmed, Checked In)
// other than `excluded_shift_id` that meets [start, end) half-open; touching ranges
// do not meet.
std::optional<Shift> find_overlap(db::Session& session, const std::string& username, DateTime start,
                                  DateTime end, const std::string& excluded_shift_id = "");

// lock_officer, then 409 "{username} already has overlapping assignment {shift_id}
// ({post_name})." when find_overlap finds one.
void ensure_no_overlap(db::Session& session, const std::string& username, DateTime start,
                       DateTime end, const std::string& excluded_shift_id = "");

}  // namespace teskar::api::roster
