/*
 * Holds the dispatch sentences, as constants where the text is fixed and as functions where ids,
 * names or statuses go in. Those arguments are written as given, without a check that they exist.
 * Issue sentences are gathered in a list first, and `joined` then puts them into a refusal or an
 * override note.
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The sentences dispatch rules refuse with and write into officer notes and issue lists.
namespace teskar::api::dispatch::message {

inline constexpr std::string_view kOrderNotFound = "Dispatch order not found";
inline constexpr std::string_view kOutsideScope = "Dispatch order outside officer scope";
// Fixed text that does not follow the priority table, so a changed priority has to be changed here
// too.
inline constexpr std::string_view kUnknownPriority =
    "Priority must be one of: Routine, Priority, Urgent, Emergency";
inline constexpr std::string_view kOfficerFieldsOnly =
    "Officers may update only dispatch status and response notes";
inline constexpr std::string_view kNotAcknowledgeable =
    "Only overdue or critical escalation alerts can be acknowledged";

inline std::string unknown_assignee(std::string_view username) {
    return "Assigned officer does not exist or is inactive: " + std::string(username);
}
inline std::string not_assignable(std::string_view username) {
    return std::string(username) + " does not have a field-assignment role";
}
inline std::string unknown_linked_report(std::string_view report_id) {
    return "Linked report not found: " + std::string(report_id);
}

// "a; b; c"
inline std::string joined(const std::vector<std::string>& items, std::string_view separator) {
    std::string text;
    for (const std::string& item : items) {
        // The separator depends on the text so far, not on the position: {"", "a", "b"} gives "a;
        // b", but {"a", "", "b"} gives "a; ; b".
        if (!text.empty()) text += separator;
        text += item;
    }
    return text;
}

// Expects at least one issue; an empty list would leave nothing between the colon and the full
// stop.
inline std::string override_required(const std::vector<std::string>& issues) {
    return "Assignment override required: " + joined(issues, "; ") +
           ". Enter an override reason to continue.";
}
inline std::string cannot_move(std::string_view from, std::string_view to,
                               const std::vector<std::string>& allowed) {
    // A status without further moves ends the sentence with "Allowed: none".
    return "Status cannot move from " + std::string(from) + " to " + std::string(to) +
           ". Allowed: " + (allowed.empty() ? std::string("none") : joined(allowed, ", "));
}
// The note of an approved override: "{reason} | {issue}; {issue}".
inline std::string override_note(std::string_view reason, const std::vector<std::string>& issues) {
    return std::string(reason) + " | " + joined(issues, "; ");
}

// Assignment issues.
inline std::string officer_status_is(std::string_view status) {
    return "Officer status is " + std::string(status);
}
// Rests on the id in the officer's status row alone, while `has_active_dispatch` also needs that
// order to be found and active.
inline std::string already_assigned(std::string_view dispatch_id) {
    return "Officer is already assigned to " + std::string(dispatch_id);
}
inline std::string has_active_dispatch(std::string_view dispatch_id) {
    return "Officer has active dispatch " + std::string(dispatch_id);
}
// "Scheduled" is fixed wording, not the status: a confirmed shift reads "Scheduled shift S-4 is
// Confirmed, not Checked In".
inline std::string shift_not_checked_in(std::string_view shift_id, std::string_view status) {
    return "Scheduled shift " + std::string(shift_id) + " is " + std::string(status) +
           ", not Checked In";
}

// Officer status notes.
inline std::string synchronized_from(std::string_view dispatch_id) {
    // The notes from here on are whole sentences with their own full stop. The issues above have
    // none, because they are joined with "; ".
    return "Automatically synchronized from dispatch order " + std::string(dispatch_id) + ".";
}
inline std::string returned_to_post(std::string_view dispatch_id, std::string_view post) {
    return "Dispatch order " + std::string(dispatch_id) + " ended; returned to roster post " +
           std::string(post) + ".";
}
inline std::string nothing_remains(std::string_view dispatch_id) {
    return "Dispatch order " + std::string(dispatch_id) +
           " ended; no other active assignments remain.";
}
inline std::string released_from(std::string_view dispatch_id) {
    return "Released from reassigned dispatch order " + std::string(dispatch_id) + ".";
}
inline std::string returned_to_order(std::string_view dispatch_id) {
    return "Returned to active dispatch order " + std::string(dispatch_id) + ".";
}

}  // namespace teskar::api::dispatch::message
