/*
 * Reads and changes user accounts, and keeps super-admin accounts in the hands of super-admins.
 * Each change checks first and throws its refusal before anything is written; then the row and its
 * audit entry go into the caller's session, which the caller must commit. Creating takes two
 * calls: new_user builds and checks the account, store_new_user inserts it with its dependent
 * rows. update_user takes row locks only for an edit that could remove an active super-admin.
 */
#include "app/services/admin/users.hpp"

#include <algorithm>
#include <tuple>

#include "app/db/query.hpp"
#include "app/errors.hpp"
#include "app/security/roles.hpp"
#include "app/services/accounts/field_records.hpp"
#include "app/services/accounts/preferences.hpp"
#include "app/services/audit.hpp"
#include "app/services/change_audit.hpp"
#include "app/services/unique_conflict.hpp"
#include "app/text.hpp"

namespace teskar::api {
namespace {

// New field users start their officer status here.
constexpr const char* kNewOfficerStatus = "Off Duty";
constexpr const char* kDuplicateUser = "Username already exists";

// The names are copied and sorted so that the message does not depend on the order of kAllRoles:
// roles "b" and "a" would read "Role must be one of: a, b".
void require_valid_role(const std::string& role) {
    if (roles::in_group(role, roles::kAllRoles)) return;
    std::vector<std::string> names(roles::kAllRoles.begin(), roles::kAllRoles.end());
    std::sort(names.begin(), names.end());
    std::string message = "Role must be one of: ";
    for (std::size_t i = 0; i < names.size(); ++i) message += (i ? ", " : "") + names[i];
    throw invalid(message);
}

bool is_super_admin(const std::string& role) { return role == roles::kSuperAdmin; }

// Super-admin accounts and the super-admin role are the super-admins' own business.
void require_super_admin_for(const User& actor, bool touches_super_admin) {
    if (touches_super_admin && !is_super_admin(actor.role)) throw forbidden("Insufficient role");
}

// The result is a copy of the row as read now; update_user calls this again after taking its locks
// because the first copy may be out of date by then.
User existing_user(db::Session& session, const std::string& username) {
    auto user = session.query<User>().where(db::eq(&User::username, username)).first();
    if (!user) throw not_found("User not found");
    return *user;
}

// The number of active super-admins, whose rows stay locked until the transaction
// ends: two changes at once cannot each count the other's account as the one left.
std::size_t locked_active_super_admins(db::Session& session) {
    return session.query<User>()
        .where(db::eq(&User::role, std::string(roles::kSuperAdmin)) && db::eq(&User::active, true))
        .for_update()
        .all()
        .size();
}

}  // namespace

db::TableRows<User> list_users(db::Session& session, bool include_inactive) {
    auto query = session.query<User>();
    // where() narrows the query in place, so its result needs no assignment.
    if (!include_inactive) query.where(db::eq(&User::active, true));
    return query.order_by(&User::username).rows();
}

// The order of the checks decides which refusal wins: a taken username comes before an unknown
// role, and that before a missing right. The username is kept exactly as sent, while the email is
// trimmed.
User new_user(db::Session& session, const NewUser& request, const User& actor) {
    User user;
    user.username = request.username;
    if (session.query<User>().where(db::eq(&User::username, user.username)).first())
        throw conflict(kDuplicateUser);
    user.role = request.role;
    require_valid_role(user.role);
    require_super_admin_for(actor, is_super_admin(user.role));
    user.email = trim(request.email);
    user.active = request.active;
    user.must_reset_password = request.must_reset_password;
    user.receive_eos_email = request.receive_eos_email;
    return user;
}

void store_new_user(db::Session& session, User& user, const User& actor) {
    // Another transaction can take the name after new_user looked it up, so the insert has the
    // last word, and its conflict gets the same text as the lookup's. The rows below are added
    // only once this has passed.
    refuse_duplicates(kDuplicateUser, [&] { session.add(user); });
    ensure_preferences(session, user.username);
    ensure_field_records(session, user.username, user.role, kNewOfficerStatus);
    audit(session, {std::string(audit_entity::kUser), user.username, actor.username,
                    std::string(audit_action::kUserCreated), "", "", user.role});
}

UserUpdateResult update_user(db::Session& session, const std::string& username,
                             const UserEdit& edit, const User& actor) {
    User user = existing_user(session, username);
    if (edit.role) require_valid_role(*edit.role);
    // False both when `active` is absent and when it is sent as true.
    const bool deactivating = edit.active && !*edit.active;
    if (user.username == actor.username && deactivating)
        throw conflict("You cannot deactivate your own active session");
    // Says only that the edit names a lesser role; whether the account has anything to lose is
    // tested together with its current role below.
    const bool demoting = edit.role && !is_super_admin(*edit.role);
    // Covers both directions: editing an account that is a super-admin, and giving that role to
    // one that is not.
    require_super_admin_for(actor,
                            is_super_admin(user.role) || (edit.role && is_super_admin(*edit.role)));
    // An inactive super-admin is not among those counted, so demoting one needs neither lock nor
    // count.
    if (is_super_admin(user.role) && user.active && (demoting || deactivating)) {
        const std::size_t owners = locked_active_super_admins(session);
        user = existing_user(session, username);  // as it is now that it is locked
        // The role and state are tested again because another transaction may have demoted or
        // deactivated this account before the lock was gained. It is then no longer one of the
        // counted owners, and a count of 1 is no reason to refuse.
        if (is_super_admin(user.role) && user.active && owners <= 1)
            throw conflict("The last active super-admin must stay an active super-admin");
    }

    // Taken after the reread and before the edit overwrites `user`; sending active=false for an
    // account that is already inactive therefore reports no deactivation.
    const bool was_active = user.active;
    ChangeAudit<PlainChangeText> changes(
        session, {std::string(audit_entity::kUser), user.username, actor.username,
                  std::string(audit_action::kUserUpdated)});
    if (edit.email) changes.change("email", user.email, trim(*edit.email));
    if (edit.role) changes.change("role", user.role, *edit.role);
    // `sent` tests whether the field was in the body, not its value, so a flag sent as false is
    // applied too.
    for (const auto& [field, member, sent] :
         {std::tuple{"active", &User::active, edit.active},
          std::tuple{"must_reset_password", &User::must_reset_password, edit.must_reset_password},
          std::tuple{"receive_eos_email", &User::receive_eos_email, edit.receive_eos_email}})
        if (sent) changes.change(field, user.*member, *sent);
    // These columns are written whichever fields were sent; the password hash is not among them
    // and stays as stored.
    session.update_columns(user, &User::email, &User::role, &User::active,
                           &User::must_reset_password, &User::receive_eos_email);
    ensure_field_records(session, user.username, user.role, kNewOfficerStatus);
    return {user, was_active && !user.active};
}

void check_password_reset(db::Session& session, const std::string& username, const User& actor) {
    // The account is looked up before the right is tested, so an unknown name gives 404 whoever
    // asks.
    require_super_admin_for(actor, is_super_admin(existing_user(session, username).role));
}

User reset_password(db::Session& session, const std::string& username, const std::string& hash,
                    bool require_change, const User& actor) {
    // Checked here again, so a caller that skipped the check, or an account promoted since, is
    // still refused.
    check_password_reset(session, username, actor);
    User user = existing_user(session, username);
    user.password_hash = hash;
    user.must_reset_password = require_change;
    session.update_columns(user, &User::password_hash, &User::must_reset_password);
    // The entry records that a reset took place and by whom; the hash stays out of the trail.
    audit(session, {std::string(audit_entity::kUser), user.username, actor.username,
                    std::string(audit_action::kPasswordReset), "", "", "",
                    "Temporary password assigned by administrator"});
    return user;
}

}  // namespace teskar::api
