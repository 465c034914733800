/*
 * Declares the records of posts, shifts, coverage and roster settings. Create bodies carry
 * defaults, and partial updates use optional fields that refuse null, so a left-out field and a
 * changed one stay distinct. Shift answers mix stored values with state worked out for the moment
 * of the answer. Limits on the same value are repeated between bodies, so a change to one usually
 * has to be carried to its siblings.
 */
#include "app/schemas/roster.hpp"

#include "app/schemas/audit.hpp"
#include "app/schemas/roster_words.hpp"

namespace teskar::api::schemas {

// Only the site and the post name are required. The default hours are plain text of up to 10
// characters, not a time type, so this spec does not check their form.
const RecordSpec PostCreate{
    "PostCreate",
    {
        text("site").max_chars(160),
        text("post_name").max_chars(160),
        text("description").defaults_to(""),
        integer("minimum_staff").range(0, 100).defaults_to(1),
        boolean("critical_post").defaults_to(false),
        text("default_start").max_chars(10).defaults_to("08:00"),
        text("default_end").max_chars(10).defaults_to("16:00"),
    },
};

// Repeats the limits of PostCreate but drops its defaults: with them, a body that only renames a
// post would also reset its staffing to 1 and its hours to 08:00 and 16:00. The active flag can be
// set here but not at creation.
const RecordSpec PostUpdate{
    "PostUpdate",
    {
        text("site").max_chars(160).optional().never_null(),
        text("post_name").max_chars(160).optional().never_null(),
        text("description").optional().never_null(),
        integer("minimum_staff").range(0, 100).optional().never_null(),
        boolean("critical_post").optional().never_null(),
        text("default_start").max_chars(10).optional().never_null(),
        text("default_end").max_chars(10).optional().never_null(),
        boolean("active").optional().never_null(),
    },
};

const RecordSpec PostOut{
    "PostOut",
    {
        text("post_id"),
        text("site"),
        text("post_name"),
        text("description"),
        integer("minimum_staff"),
        boolean("critical_post"),
        text("default_start"),
        text("default_end"),
        boolean("active"),
        datetime("created_at"),
        text("created_by"),
        datetime("updated_at"),
        text("updated_by"),
    },
};

// Shift times may come without a zone (local wall clock from the roster form).
const RecordSpec ShiftCreate{
    "ShiftCreate",
    {
        datetime("start_at"),
        datetime("end_at"),
        text("username").max_chars(80),
        text("site").max_chars(160),
        text("post_id").max_chars(80).defaults_to(""),
        text("post_name").max_chars(160).defaults_to(""),
        text("shift_role").max_chars(120).defaults_to("Security Officer"),
        text("note").defaults_to(""),
        text("replacement_for").max_chars(80).defaults_to(""),
    },
};

// Matches ShiftCreate except that a list of at least one username replaces the single one; the
// limit of 80 is the same. Keep the other limits and defaults in step with ShiftCreate, or the
// same shift would be accepted by one and refused by the other.
const RecordSpec ShiftBulkCreate{
    "ShiftBulkCreate",
    {
        datetime("start_at"),
        datetime("end_at"),
        text_list("usernames").max_chars(80).at_least_items(1),
        text("site").max_chars(160),
        text("post_id").max_chars(80).defaults_to(""),
        text("post_name").max_chars(160).defaults_to(""),
        text("shift_role").max_chars(120).defaults_to("Security Officer"),
        text("note").defaults_to(""),
        text("replacement_for").max_chars(80).defaults_to(""),
    },
};

// The shift fields may be left out but not set to null, and the status must be one of the shift
// status words. The override flag is different: it has a default of false, so overriding an active
// dispatch takes an explicit true.
const RecordSpec ShiftCommandUpdate{
    "ShiftCommandUpdate",
    {
        text("username").max_chars(80).optional().never_null(),
        text("site").max_chars(160).optional().never_null(),
        text("post_id").max_chars(80).optional().never_null(),
        text("post_name").max_chars(160).optional().never_null(),
        text("shift_role").max_chars(120).optional().never_null(),
        datetime("start_at").optional().never_null(),
        datetime("end_at").optional().never_null(),
        text("status").max_chars(40).one_of(roster::kShiftStatusWords).optional().never_null(),
        text("note").optional().never_null(),
        text("replacement_for").max_chars(80).optional().never_null(),
        boolean("override_active_dispatch").defaults_to(false),
    },
};

// Both fields have defaults, so an empty object is a valid body and does not override an active
// dispatch.
const RecordSpec RosterAction{
    "RosterAction",
    {
        text("note").defaults_to(""),
        boolean("override_active_dispatch").defaults_to(false),
    },
};

// Validated as RosterAction: the call-off's own rule refuses a blank reason.
const RecordSpec RosterCallOff{
    "RosterCallOff",
    {
        text("note").defaults_to("").needed_by_rule(),
        boolean("override_active_dispatch").defaults_to(false),
    },
};

// Source and target are calendar dates without a time of day, and both are required.
const RecordSpec RosterCopyDay{
    "RosterCopyDay",
    {
        date("source_date"),
        date("target_date"),
        text("site").max_chars(160).defaults_to(""),
    },
};

// The confirmation, check-in and check-out times are null until there is something to record. The
// fields from roster_state to the end describe the shift's current state; they have neither a
// default nor leave to be null, so a RowPlan over a table without such columns must have them
// supplied or its constructor throws.
const RecordSpec ShiftOut{
    "ShiftOut",
    {
        text("shift_id"),
        datetime("start_at"),
        datetime("end_at"),
        text("username"),
        text("site"),
        text("post_id"),
        text("post_name"),
        text("shift_role"),
        text("status").known_words(roster::kShiftStatusWords),
        datetime("confirmation_at").or_null(),
        datetime("check_in_at").or_null(),
        datetime("check_out_at").or_null(),
        text("note"),
        text("replacement_for"),
        text("call_off_reason"),
        datetime("created_at"),
        text("created_by"),
        datetime("last_updated"),
        text("updated_by"),
        text("roster_state"),
        boolean("is_late"),
        boolean("is_active_now"),
        integer("minutes_to_start"),
        boolean("can_confirm"),
        boolean("can_check_in"),
        boolean("can_check_out"),
        boolean("can_call_off"),
    },
};

// One record describes a post in one window, given both as text and as start and end times. The
// counts have no default and must be filled in, while the two officer lists fall back to empty
// arrays for a window nobody covers.
const RecordSpec RosterCoverageOut{
    "RosterCoverageOut",
    {
        text("post_id"),
        text("site"),
        text("post_name"),
        boolean("critical_post"),
        text("window"),
        datetime("window_start"),
        datetime("window_end"),
        boolean("active_now"),
        integer("minimum_staff"),
        integer("scheduled_now"),
        integer("checked_in_now"),
        integer("late_now"),
        integer("vacant_positions"),
        text_list("officers").defaults_to(Json::array()),
        text_list("scheduled_officers").defaults_to(Json::array()),
    },
};

// The total is a field like the others: the spec does not add it up, so the code that fills the
// counters must set it too.
const RecordSpec RosterAlertSummary{
    "RosterAlertSummary",
    {
        integer("vacancies").defaults_to(0),
        integer("late").defaults_to(0),
        integer("call_offs").defaults_to(0),
        integer("no_shows").defaults_to(0),
        integer("unconfirmed").defaults_to(0),
        integer("total").defaults_to(0),
    },
};

// Has one counter for each of the seven shift status words, plus assignments and late, which are
// not status words. A new word in roster_words.hpp would need a counter here to show up in the
// summary.
const RecordSpec RosterSummary{
    "RosterSummary",
    {
        integer("assignments").defaults_to(0),
        integer("scheduled").defaults_to(0),
        integer("confirmed").defaults_to(0),
        integer("checked_in").defaults_to(0),
        integer("completed").defaults_to(0),
        integer("call_offs").defaults_to(0),
        integer("no_shows").defaults_to(0),
        integer("cancelled").defaults_to(0),
        integer("late").defaults_to(0),
    },
};

// Takes ShiftOut while globals are being initialised, so it must stay below it. A shift without
// audit events answers with an empty list.
const RecordSpec ShiftDetailOut{
    "ShiftDetailOut",
    {
        record("shift", ShiftOut),
        record_list("audit", AuditEventOut).defaults_to(Json::array()),
    },
};

// The fields have no defaults, so an update sends all three. The upper limits are 720 minutes or
// 12 hours, 120 minutes or 2 hours, and 168 hours or 7 days.
const RecordSpec RosterSettingsUpdate{
    "RosterSettingsUpdate",
    {
        integer("early_check_in_minutes").range(0, 720),
        integer("late_grace_minutes").range(0, 120),
        integer("upcoming_confirmation_hours").range(1, 168),
    },
};

// Repeats the three settings without their ranges and adds when and by whom they were last
// changed.
const RecordSpec RosterSettingsOut{
    "RosterSettingsOut",
    {
        integer("id"),
        integer("early_check_in_minutes"),
        integer("late_grace_minutes"),
        integer("upcoming_confirmation_hours"),
        datetime("updated_at"),
        text("updated_by"),
    },
};

}  // namespace teskar::api::schemas
