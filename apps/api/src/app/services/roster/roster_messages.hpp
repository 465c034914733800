/*
 * Builds the sentences that roster checks refuse with and that status changes leave in officer
 * notes. Fixed sentences are constants; those naming an officer, shift, post or number are
 * functions that return a new string, so the views passed in need to last only for the call.
 * Everything is inline, which lets several source files include the header without duplicate
 * definitions.
 */
#pragma once

#include <string>
#include <string_view>

// The sentences roster rules refuse with and write into officer notes.
namespace teskar::api::roster::message {

// `field` is the label shown to the reader: "Default start" gives "Default start must use 24-hour
// HH:MM format".
inline std::string clock_format(std::string_view field) {
    return std::string(field) + " must use 24-hour HH:MM format";
}
inline std::string unknown_officer(std::string_view username) {
    return "Officer does not exist or is inactive: " + std::string(username);
}
inline std::string not_assignable(std::string_view username) {
    return std::string(username) + " does not have a field-assignment role";
}
// lock_site uses this one text both for a site that does not exist and for one that is inactive,
// so the reply does not tell them apart.
inline std::string unknown_site(std::string_view site) {
    return "Active site not found: " + std::string(site);
}
inline std::string unknown_post(std::string_view post_id) {
    return "Active post not found: " + std::string(post_id);
}
inline constexpr std::string_view kPostOfOtherSite =
    "The selected post belongs to a different site";
inline std::string overlap(std::string_view username, std::string_view shift_id,
                           std::string_view post_name) {
    // An empty post name is replaced, so the sentence reads "(Unassigned post)" and not "()".
    return std::string(username) + " already has overlapping assignment " + std::string(shift_id) +
           " (" + std::string(post_name.empty() ? "Unassigned post" : post_name) + ").";
}
inline constexpr std::string_view kEndBeforeStart = "Shift end must be after shift start";
inline std::string unsupported_status(std::string_view status) {
    return "Unsupported roster status: " + std::string(status);
}
// Both arguments have the same type, so swapping them compiles; the current status goes first, as
// in "Cannot move shift from Completed to Confirmed".
inline std::string cannot_move(std::string_view from, std::string_view to) {
    return "Cannot move shift from " + std::string(from) + " to " + std::string(to);
}
inline std::string check_in_opens(int minutes) {
    return "Check-in opens " + std::to_string(minutes) + " minutes before the shift begins";
}
inline constexpr std::string_view kShiftEnded = "This shift has already ended";
// Names the blocking order, so the reader knows which one to finish or hand over.
inline std::string active_dispatch_blocks_checkout(std::string_view dispatch_id) {
    return "Officer still has active dispatch " + std::string(dispatch_id) +
           "; complete or reassign it before checkout";
}
// Concerns the missing reason; the refusal for lacking the role to override is
// kOverrideNeedsCommand.
inline constexpr std::string_view kOverrideReasonMissing =
    "Enter an override reason before checking out an officer with an active dispatch";
inline constexpr std::string_view kCallOffReasonMissing = "A call-off reason is required";
inline constexpr std::string_view kCheckedInReassigned =
    "A checked-in shift cannot be reassigned; check the officer out first";
inline constexpr std::string_view kNothingToCopy =
    "No roster assignments were found for the source date";
inline std::string copies_overlap(std::string_view username) {
    return "Copied source assignments overlap for " + std::string(username);
}
inline constexpr std::string_view kSameCopyDates = "Source and target dates must be different";
inline constexpr std::string_view kNoOfficerSelected = "Select at least one officer";
inline constexpr std::string_view kShiftNotFound = "Shift not found";
inline constexpr std::string_view kShiftOutsideScope = "Shift outside officer scope";
inline constexpr std::string_view kInsufficientRole = "Insufficient role";
inline constexpr std::string_view kOverrideNeedsCommand =
    "Only command users may override active-dispatch checkout protection";

// Posts.
inline constexpr std::string_view kPostNotFound = "Post not found";
inline constexpr std::string_view kPostNameRequired = "Post name is required";
// Thrown by refuse_twin, which looks at active posts alone, so the name of a deactivated post can
// be used again.
inline constexpr std::string_view kDuplicatePost =
    "An active post with this name already exists at the selected site";

// Officer status notes.
inline std::string checked_in(std::string_view shift_id) {
    // Unlike most refusals above, the notes end with a full stop.
    return "Checked in for roster shift " + std::string(shift_id) + ".";
}
inline std::string checked_out(std::string_view shift_id) {
    return "Checked out from roster shift " + std::string(shift_id) + ".";
}
// The status is inserted as passed: "Call-Off" gives "changed to Call-Off."
inline std::string shift_changed(std::string_view shift_id, std::string_view status) {
    return "Roster shift " + std::string(shift_id) + " changed to " + std::string(status) + ".";
}

}  // namespace teskar::api::roster::message
