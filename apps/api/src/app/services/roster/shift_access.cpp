#include "app/services/roster/shift_access.hpp"

#include <set>
#include <unordered_set>

#include "app/db/query.hpp"
#include "app/errors.hpp"
#include "app/security/roles.hpp"
#include "app/services/roster/roster_messages.hpp"
#include "app/services/roster/roster_vocabulary.hpp"
#include "app/services/roster/shift_checks.hpp"
#include "app/text.hpp"

namespace teskar::api::roster {
namespace {

std::optional<Shift> find_shift(db::Session& session, const std::string& shift_id, bool lock) {
    auto query = session.query<Shift>().where(db::eq(&Shift::shift_id, shift_id));
    if (lock) query.for_update();
    return query.first();
}

Shift scoped(std::optional<Shift> shift, const User& user) {
    if (!shift) throw not_found(std::string(message::kShiftNotFound));
    if (user.role == roles::kStaff && shift->username != user.username)
        throw forbidden(std::string(message::kShiftOutsideScope));
    return std::move(*shift);
}

}  // namespace

Shift shift_in_scope(db::Session& session, const std::string& shift_id, const User& user) {
    return scoped(find_shift(session, shift_id, false), user);
}

Shift locked_shift(db::Session& session, const std::string& shift_id) {
    auto shift = find_shift(session, shift_id, true);
    if (!shift) throw not_found(std::string(message::kShiftNotFound));
    return std::move(*shift);
}

Shift move_own_shift(db::Session& session, const std::string& shift_id, const User& user,
                     std::string_view new_status, std::string_view note, bool override_checkout,
                     DateTime now) {
    const Shift shift = scoped(find_shift(session, shift_id, true), user);
    if (user.role == roles::kClient && shift.username != user.username)
        throw forbidden(std::string(message::kInsufficientRole));
    if (new_status == kCompleted && override_checkout && !roles::in_group(user.role, kCommandRoles))
        throw forbidden(std::string(message::kOverrideNeedsCommand));
    return change_status(session, shift, new_status, user.username, now, note, override_checkout);
}

std::vector<Shift> create_shifts_for(db::Session& session, const NewShift& shift,
                                     const std::vector<std::string>& usernames,
                                     std::string_view actor, DateTime now) {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const std::string& sent : usernames)
        if (std::string name = trim(sent); !name.empty() && seen.insert(name).second)
            names.push_back(std::move(name));
    if (names.empty()) throw invalid(std::string(message::kNoOfficerSelected));

    // Only stored accounts have a row to lock, and there are far fewer of them than a
    // request may name: locking goes by the accounts, and the checks stop at the first
    // name that fails, so the work grows with the accounts, not with the names sent.
    std::set<std::string> accounts;
    for (const User& user : session.query<User>().all())
        if (seen.contains(user.username)) accounts.insert(user.username);
    // Officers in name order, so that two requests naming the same officers never wait
    // for each other's locks crosswise.
    for (const std::string& name : accounts) lock_officer(session, name);
    std::vector<Shift> created;
    for (const std::string& name : names) {
        NewShift one = shift;
        one.username = name;
        created.push_back(checked_new_shift(session, one, actor, now));
    }
    redraw_repeated_ids(created, now);
    for (Shift& added : created) schedule_shift(session, added, shift.note, actor);
    return created;
}

}  // namespace teskar::api::roster
