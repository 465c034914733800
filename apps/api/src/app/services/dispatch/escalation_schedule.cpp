#include "app/services/dispatch/escalation_schedule.hpp"

#include "app/db/committed_writes.hpp"
#include "app/db/statement.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/settings_tables.hpp"
#include "app/services/dispatch/dispatch_rules.hpp"
#include "app/services/dispatch/escalation_refresh.hpp"

namespace teskar::api::dispatch {
namespace {

// Both counts only grow, so their sum moves whenever either does.
std::uint64_t escalation_writes() {
    return db::committed_writes(DispatchOrder::table().name()) +
           db::committed_writes(DispatchEscalationSettings::table().name());
}

// What another program's change of the active orders or the settings alters: their
// number and latest change (every write stamps `last_updated`), and the settings rows,
// in one statement (one row per settings row, one of nulls without any).
std::vector<db::Value> look(db::Session& session) {
    static const std::string sql = [] {
        std::string active;
        for (std::size_t i = 0; i < kActiveStatuses.size(); ++i)
            active += (i ? ", '" : "'") + std::string(kActiveStatuses[i]) + "'";
        return "SELECT active.n, active.latest, settings.* FROM (SELECT COUNT(*) AS n, "
               "MAX(last_updated) AS latest FROM dispatch_orders WHERE status IN (" +
               active + ")) AS active LEFT JOIN dispatch_escalation_settings AS settings ON 1 = 1";
    }();
    std::vector<db::Value> cells;
    for (auto& row : session.select(sql).rows) cells.insert(cells.end(), row.begin(), row.end());
    return cells;
}

}  // namespace

std::optional<EscalationSchedule::Pass> EscalationSchedule::last_if_current(DateTime now) const {
    std::lock_guard lock(last_mutex_);
    // A clock set back may need lower levels again.
    if (last_ && last_->writes == escalation_writes() && last_->at <= now &&
        (!last_->next_change || now < *last_->next_change))
        return last_;
    return std::nullopt;
}

void EscalationSchedule::refresh(db::Session& session, DateTime now) {
    if (const auto last = last_if_current(now); last && look(session) == last->look) return;
    const db::TransactionMode mode = session.mode();
    // The pass must read only after noting the counts: its snapshot starts afresh.
    session.commit();
    std::lock_guard running(running_);
    if (const auto last = last_if_current(now); last && look(session) == last->look) {
        session.commit();
        return;
    }
    session.commit();
    const std::uint64_t writes = escalation_writes();
    const RefreshPass pass = refresh_escalations(session, now, kSystemTimerActor);
    // In the pass's own transaction: it covers exactly what the pass saw and wrote.
    std::vector<db::Value> seen = look(session);
    session.commit();
    session.switch_mode(mode);
    std::lock_guard lock(last_mutex_);
    last_ = Pass{writes, now, pass.next_change, std::move(seen)};
}

}  // namespace teskar::api::dispatch
