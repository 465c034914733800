/*
 * Finds the shift an officer is working around a given moment with one query.
 */
#include "app/services/roster/on_duty.hpp"

#include "app/db/query.hpp"
#include "app/services/roster/roster_vocabulary.hpp"

namespace teskar::api::roster {

std::optional<Shift> current_checked_in_shift(db::Session& session, const std::string& username,
                                              DateTime moment) {
    // At 12:00 this takes starts up to 14:00 and ends from 11:00 on, both included, so early
    // check-ins and shifts just over still match.
    return session.query<Shift>()
        .where(db::eq(&Shift::username, username) &&
               db::eq(&Shift::status, std::string(kCheckedIn)) &&
               db::le(&Shift::start_at, moment.plus_seconds(2 * 3600)) &&
               db::ge(&Shift::end_at, moment.plus_seconds(-3600)))
        .order_by(&Shift::start_at, db::Order::Desc)
        .first();
}

}  // namespace teskar::api::roster
