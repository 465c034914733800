/*
 * Builds new shifts, moves shifts between statuses and applies command edits; each path runs its
 * checks, stores the row through the session and then writes one audit row. A new shift passes
 * from checked_new_shift to schedule_shift, two steps that a batch can run apart, with
 * redraw_repeated_ids between them. change_status also keeps the officer's duty status in step
 * with the shift, and command_update_shift hands its edited copy over to it when the edit changes
 * the status. Refusals are thrown, and nothing here commits, so the caller's transaction decides
 * what is kept.
 */
#include "app/services/roster/shift_changes.hpp"

#include <unordered_set>
#include <vector>

#include "app/errors.hpp"
#include "app/services/audit.hpp"
#include "app/services/identifiers.hpp"
#include "app/services/roster/officer_sync.hpp"
#include "app/services/roster/roster_messages.hpp"
#include "app/services/roster/shift_audit.hpp"
#include "app/services/roster/shift_checks.hpp"
#include "app/text.hpp"

namespace teskar::api::roster {
namespace {

constexpr double kSecondsPerHour = 3600.0;

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// "2026-03-02 08:00:00": a date-time in change texts, to the second.
std::string change_time_text(const DateTime& value) { return to_storage_text(value).substr(0, 19); }

// Refuses a range whose end is not after its start.
void require_end_after_start(DateTime start, DateTime end) {
    // Equal times are refused too: 08:00 to 08:00 would be an empty range.
    if (end <= start) throw invalid(std::string(message::kEndBeforeStart));
}

// The checks of Checked In, Completed and Call-Off that must pass before anything is
// written.
void check_move(db::Session& session, const Shift& shift, std::string_view new_status,
                std::string_view note, bool override_checkout, DateTime now) {
    if (new_status == kCheckedIn) {
        // The opening edge is inclusive: with 30 early minutes and a start at 08:00, a check-in at
        // 07:30:00 passes and one at 07:29:59 is refused.
        const int early = get_settings(session, now).early_check_in_minutes;
        if (now < shift.start_at.plus_seconds(-early * 60.0))
            throw conflict(message::check_in_opens(early));
        if (now > shift.end_at.plus_seconds(kCheckInClosesAfterEndHours * kSecondsPerHour))
            throw conflict(std::string(message::kShiftEnded));
    } else if (new_status == kCompleted) {
        // The dispatch is looked up by the shift's officer, not by the actor. Without an active
        // dispatch the override flag has no effect and no note is needed; with one, a missing
        // override is refused before a missing reason.
        if (const auto order = active_dispatch(session, shift.username)) {
            if (!override_checkout)
                throw conflict(message::active_dispatch_blocks_checkout(order->dispatch_id));
            if (trim(note).empty()) throw invalid(std::string(message::kOverrideReasonMissing));
        }
    } else if (new_status == kCallOff && trim(note).empty()) {
        throw invalid(std::string(message::kCallOffReasonMissing));
    }
}

// Both edges count as inside. Outside this window, calling off or cancelling a shift leaves the
// officer's duty status alone, as the shift says little about what the officer is doing now.
bool inside_off_duty_window(const Shift& shift, DateTime now) {
    return shift.start_at.plus_seconds(-kOffDutySyncBeforeStartHours * kSecondsPerHour) <= now &&
           now <= shift.end_at.plus_seconds(kOffDutySyncAfterEndHours * kSecondsPerHour);
}

// Records "{field}: {old} → {new}" and takes the value when one is given and differs.
template <class T, class Text>
void apply_edit(const char* field, T& stored, const std::optional<T>& given, Text text,
                std::vector<std::string>& changes) {
    // An absent value means "keep", while an empty string is a real value and clears the field.
    // The text is built before the assignment because it needs the old value: "North" edited to
    // "South" on site gives "site: North → South".
    if (!given || *given == stored) return;
    changes.push_back(std::string(field) + ": " + text(stored) + " \u2192 " + text(*given));
    stored = *given;
}

std::string as_is(const std::string& text) { return text; }

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) text += separator;
        text += parts[i];
    }
    return text;
}

}  // namespace

Shift checked_new_shift(db::Session& session, const NewShift& spec, std::string_view actor,
                        DateTime now) {
    // The time check comes first because it needs no query, and the overlap check last because it
    // locks the officer's row, so a bad site or post is refused before this call takes that lock.
    require_end_after_start(spec.start_at, spec.end_at);
    validate_assignee(session, spec.username);
    validate_site(session, spec.site);
    const auto post = validate_post(session, spec.post_id, spec.site);
    ensure_no_overlap(session, spec.username, spec.start_at, spec.end_at);

    Shift shift;
    shift.shift_id = public_id(kShiftIdPrefix, now);
    shift.start_at = spec.start_at;
    shift.end_at = spec.end_at;
    shift.username = spec.username;
    shift.site = spec.site;
    shift.post_id = spec.post_id;
    // The post's stored name wins over the one given; the given text counts only for a shift
    // without a post.
    shift.post_name = post ? post->post_name : trim(spec.post_name);
    shift.shift_role = trim(spec.shift_role);
    if (shift.shift_role.empty()) shift.shift_role = kDefaultShiftRole;
    shift.status = kScheduled;
    shift.note = trim(spec.note);
    shift.replacement_for = trim(spec.replacement_for);
    shift.created_at = now;
    shift.created_by = std::string(actor);
    shift.last_updated = now;
    shift.updated_by = std::string(actor);
    return shift;
}

void schedule_shift(db::Session& session, Shift& shift, std::string_view note_as_given,
                    std::string_view actor) {
    // The note comes as its own argument because shift.note is already trimmed, while the audit
    // row keeps the text as it was given.
    session.add(shift);
    audit_shift(session, shift, actor, audit_action::kShiftScheduled, "", kScheduled,
                note_as_given);
}

// The first shift holding an id keeps it, and a later one draws until its id is new to the set.
// This must run before schedule_shift, which stores the id and writes it into the audit row. Only
// ids within the batch are compared, not those already stored.
void redraw_repeated_ids(std::vector<Shift>& batch, DateTime now) {
    std::unordered_set<std::string> drawn;
    for (Shift& shift : batch)
        while (!drawn.insert(shift.shift_id).second)
            shift.shift_id = public_id(kShiftIdPrefix, now);
}

Shift create_shift_record(db::Session& session, const NewShift& spec, std::string_view actor,
                          DateTime now) {
    Shift shift = checked_new_shift(session, spec, actor, now);
    schedule_shift(session, shift, spec.note, actor);
    return shift;
}

Shift change_status(db::Session& session, const Shift& current, std::string_view new_status,
                    std::string_view actor, DateTime now, std::string_view note,
                    bool override_checkout) {
    if (!one_of(kAllShiftStatuses, new_status))
        throw invalid(message::unsupported_status(new_status));
    // This comes before the move table and the checks, so repeating a move is harmless: a second
    // check-in returns the shift as passed in and keeps the first check_in_at.
    if (new_status == current.status) return current;
    if (!shift_move_allowed(current.status, new_status))
        throw conflict(message::cannot_move(current.status, new_status));
    check_move(session, current, new_status, note, override_checkout, now);

    // The work goes on in a copy, so that current.status is still the old status when the audit
    // row is written.
    Shift shift = current;
    const std::string trimmed_note = trim(note);
    if (new_status == kConfirmed) {
        shift.confirmation_at = now;
    } else if (new_status == kCheckedIn) {
        shift.check_in_at = now;
        // The sync calls run before shift.status is set below, so they receive the shift with its
        // new time stamp but still with its old status.
        sync_status_checked_in(session, shift, actor);
    } else if (new_status == kCompleted) {
        shift.check_out_at = now;
        sync_status_off_duty(session, shift, actor, message::checked_out(shift.shift_id));
    } else {
        // check_move has already refused a blank note for Call-Off, so the reason is never empty
        // here. The same text also replaces the shift's note below.
        if (new_status == kCallOff) shift.call_off_reason = trimmed_note;
        if (inside_off_duty_window(shift, now))
            sync_status_off_duty(session, shift, actor,
                                 message::shift_changed(shift.shift_id, new_status));
    }
    shift.status = std::string(new_status);
    // A blank note leaves the stored one in place, so a plain confirmation does not wipe earlier
    // remarks.
    if (!trimmed_note.empty()) shift.note = trimmed_note;
    shift.updated_by = std::string(actor);
    session.update(shift);
    audit_shift(session, shift, actor, audit_action::shift_moved_to(new_status), current.status,
                new_status, note);
    return shift;
}

Shift command_update_shift(db::Session& session, const Shift& current, const ShiftEdit& edit,
                           std::string_view actor, DateTime now) {
    // The checks run on the shift as it would be after the edit, given values mixed with stored
    // ones. For a shift from 08:00 to 16:00, an edit that gives only an end of 07:00 is refused
    // against the stored start.
    const std::string username = edit.username.value_or(current.username);
    const std::string site = edit.site.value_or(current.site);
    const std::string post_id = edit.post_id.value_or(current.post_id);
    const DateTime start = edit.start_at.value_or(current.start_at);
    const DateTime end = edit.end_at.value_or(current.end_at);

    require_end_after_start(start, end);
    if (current.status == kCheckedIn && username != current.username)
        throw conflict(std::string(message::kCheckedInReassigned));
    validate_assignee(session, username);
    validate_site(session, site);
    const auto post = validate_post(session, post_id, site);
    // The status after the edit decides: cancelling a shift needs no free time range, while an
    // edit that leaves it active does. The shift's own id is excluded, or it would collide with
    // its stored self.
    if (one_of(kActiveShiftStatuses, edit.status.value_or(current.status)))
        ensure_no_overlap(session, username, start, end, current.shift_id);

    Shift shift = current;
    std::vector<std::string> changes;
    apply_edit("username", shift.username, edit.username, as_is, changes);
    apply_edit("site", shift.site, edit.site, as_is, changes);
    apply_edit("post_id", shift.post_id, edit.post_id, as_is, changes);
    apply_edit("post_name", shift.post_name, edit.post_name, as_is, changes);
    apply_edit("shift_role", shift.shift_role, edit.shift_role, as_is, changes);
    apply_edit("start_at", shift.start_at, edit.start_at, change_time_text, changes);
    apply_edit("end_at", shift.end_at, edit.end_at, change_time_text, changes);
    apply_edit("replacement_for", shift.replacement_for, edit.replacement_for, as_is, changes);
    // This follows the edits so that the post's own name beats a given post_name. The post is
    // looked up from the resulting post_id, so an edit that leaves the post alone also picks up
    // its present name.
    if (post) shift.post_name = post->post_name;

    // change_status receives the edited copy, so its time windows and duty sync use the new times,
    // and its update stores the other edits as well. An equal status must not go that way:
    // change_status would return early and the edits would not be stored.
    if (edit.status && *edit.status != current.status)
        return change_status(session, shift, *edit.status, actor, now, edit.note.value_or(""),
                             edit.override_checkout);

    // Unlike in change_status, a blank note given here clears the stored one.
    if (edit.note) shift.note = trim(*edit.note);
    shift.updated_by = std::string(actor);
    session.update(shift);
    const std::string note = !changes.empty() ? joined(changes, "; ") : edit.note.value_or("");
    audit_shift(session, shift, actor, audit_action::kCommandUpdatedShift, "", "", note);
    return shift;
}

}  // namespace teskar::api::roster
