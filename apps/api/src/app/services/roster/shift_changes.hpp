#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/models/roster.hpp"
#include "app/services/roster/roster_vocabulary.hpp"

namespace teskar::api::roster {

// A shift to schedule, as the roster form or a copy gives it.
struct NewShift {
    DateTime start_at{};
    DateTime end_at{};
    std::string username{};
    std::string site{};
    std::string post_id{};
    std::string post_name{};  // replaced by the post's own name when a post is given
    std::string shift_role = std::string(kDefaultShiftRole);
    std::string note{};
    std::string replacement_for{};
};

// Checks the shift (end after start 422, assignee, site and post 422, overlap 409, in
// this order), adds it as Scheduled with a new SHF id (texts trimmed, an empty role
// "Security Officer") and audits "Shift scheduled" with the note as given. A refused
// shift writes nothing.
Shift create_shift_record(db::Session& session, const NewShift& shift, std::string_view actor,
                          DateTime now);

// The two halves of create_shift_record, for work that checks several shifts before
// adding any: the checks and the new row (not stored), then storing and auditing it.
Shift checked_new_shift(db::Session& session, const NewShift& shift, std::string_view actor,
                        DateTime now);
void schedule_shift(db::Session& session, Shift& shift, std::string_view note_as_given,
                    std::string_view actor);

// 32 random bits per id make a repeat within one batch of thousands likely enough to
// matter (about 1 % at 10,000), and a repeat fails the whole batch at commit: ids that
// repeat an earlier one of the batch are drawn again.
void redraw_repeated_ids(std::vector<Shift>& batch, DateTime now);

// Moves the shift to `new_status` at `now` and answers the stored shift: an unknown
// word 422, the current status unchanged (no stamp, sync or audit), a move outside
// kShiftMoves 409; Confirmed stamps; Checked In only inside the check-in window (409s),
// stamps and puts the officer on duty; Completed refuses while the officer has an
// active dispatch unless `override_checkout` with a note (409/422), stamps and puts the
// officer off duty; Call-Off needs a note (422), kept as the reason; Call-Off, No Show
// and Cancelled put the officer off duty near the shift. A non-blank note replaces the
// shift's; one "Shift moved to {status}" audit row with the note as given. A refused
// move writes nothing.
Shift change_status(db::Session& session, const Shift& shift, std::string_view new_status,
                    std::string_view actor, DateTime now, std::string_view note = "",
                    bool override_checkout = false);

// A command edit; absent values keep the shift's.
struct ShiftEdit {
    std::optional<std::string> username{};
    std::optional<std::string> site{};
    std::optional<std::string> post_id{};
    std::optional<std::string> post_name{};
    std::optional<std::string> shift_role{};
    std::optional<DateTime> start_at{};
    std::optional<DateTime> end_at{};
    std::optional<std::string> status{};
    std::optional<std::string> note{};
    std::optional<std::string> replacement_for{};
    bool override_checkout = false;
};

// Applies the edit after its checks (end after start 422, no reassignment of a checked-in
// shift 409, assignee/site/post 422, overlap 409 when the shift stays active) and
// answers the stored shift. A post given takes its own name. With a status change the
// move of change_status is made (its rules and its one audit row); otherwise one
// "Command updated shift" row lists the changes ("{field}: {old} → {new}") or the note.
// A refused edit writes nothing.
Shift command_update_shift(db::Session& session, const Shift& shift, const ShiftEdit& edit,
                           std::string_view actor, DateTime now);

}  // namespace teskar::api::roster
