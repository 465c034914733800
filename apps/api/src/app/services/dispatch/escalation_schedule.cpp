#include "app/services/dispatch/escalation_schedule.hpp"

#include "app/db/column_type.hpp"
#include "app/db/committed_writes.hpp"
#include "app/db/sql_text.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/settings_tables.hpp"
#include "app/services/dispatch/escalation_refresh.hpp"
#include "app/services/dispatch/escalation_settings.hpp"

namespace teskar::api::dispatch {
namespace {

using Settings = DispatchEscalationSettings;

// Both counts only grow, so their sum moves whenever either does.
std::uint64_t escalation_writes() {
    return db::committed_writes(DispatchOrder::table().name()) +
           db::committed_writes(Settings::table().name());
}

// The look's cells: a count and a latest change per active status, then row 1's columns.
constexpr std::size_t kSettingsCell = 2 * kActiveStatuses.size();

std::string quoted_text(std::string_view text) {
    std::string quoted(1, '\'');
    quoted.append(text).push_back('\'');
    return quoted;
}

// Per active status, the number of orders and their latest `last_updated` as text (with
// its microseconds), from the index over (status, last_updated): SQLite answers each
// lone MAX from the status's end of the index and counts its entries; PostgreSQL reads
// the statuses in one pass.
std::string active_orders_sql(db::Dialect dialect) {
    std::string columns;
    std::string statuses;
    for (std::size_t i = 0; i < kActiveStatuses.size(); ++i) {
        const std::string value = quoted_text(kActiveStatuses[i]);
        const std::string separator = i ? ", " : "";
        const std::string names[] = {" AS n" + std::to_string(i), " AS latest" + std::to_string(i)};
        statuses += separator + value;
        if (dialect == db::Dialect::Postgresql)
            columns += separator + "COUNT(*) FILTER (WHERE status = " + value + ")" + names[0] +
                       ", MAX(last_updated) FILTER (WHERE status = " + value + ")" + names[1];
        else
            columns += separator + "(SELECT COUNT(*) FROM dispatch_orders WHERE status = " + value +
                       ")" + names[0] +
                       ", (SELECT MAX(last_updated) FROM dispatch_orders WHERE status = " + value +
                       ")" + names[1];
    }
    if (dialect == db::Dialect::Postgresql)
        return "SELECT " + columns + " FROM dispatch_orders WHERE status IN (" + statuses + ")";
    return "SELECT " + columns;
}

// What another program's change of the active orders or the settings alters: their
// number and latest change in each status (every write stamps `last_updated`), and
// settings row 1 (nulls without it), in one statement of one row.
std::string look_sql(db::Dialect dialect) {
    std::string settings;
    // Read as the table's own reads read them, e.g. the stamp with its microseconds.
    for (const db::ColumnInfo& column : Settings::table().info().columns)
        settings += ", " + db::select_expression("settings." + db::quote_identifier(column.name),
                                                 column.type, dialect);
    return "SELECT active.*" + settings + " FROM (" + active_orders_sql(dialect) +
           ") AS active LEFT JOIN dispatch_escalation_settings AS settings ON settings.id = " +
           std::to_string(kEscalationSettingsId);
}

const db::SqlFragment& look_statement(db::Dialect dialect) {
    static const db::SqlFragment sqlite{look_sql(db::Dialect::Sqlite), {}};
    static const db::SqlFragment postgresql{look_sql(db::Dialect::Postgresql), {}};
    return dialect == db::Dialect::Postgresql ? postgresql : sqlite;
}

std::vector<db::Value> look(db::Session& session) {
    return std::move(session.select(look_statement(session.dialect())).rows.at(0));
}

// The rules of the settings row the look saw, when there is one.
std::optional<EscalationRules> rules_of(const std::vector<db::Value>& look) {
    if (db::is_null_value(look.at(kSettingsCell))) return std::nullopt;
    const std::vector<db::Value> cells(look.begin() + kSettingsCell, look.end());
    return stored_settings_rules(db::Session::row_from_cells<Settings>(cells));
}

}  // namespace

std::shared_ptr<const EscalationSchedule::Pass> EscalationSchedule::last_if_current(
    DateTime now) const {
    std::lock_guard lock(last_mutex_);
    // A clock set back may need lower levels again.
    if (last_ && last_->writes == escalation_writes() && last_->at <= now &&
        (!last_->next_change || now < *last_->next_change))
        return last_;
    return nullptr;
}

std::optional<EscalationRules> EscalationSchedule::refresh(db::Session& session, DateTime now) {
    if (const auto last = last_if_current(now); last && look(session) == last->look)
        return last->rules;
    const db::TransactionMode mode = session.mode();
    // The pass must read only after noting the counts: its snapshot starts afresh.
    session.commit();
    std::lock_guard running(running_);
    if (const auto last = last_if_current(now); last && look(session) == last->look) {
        session.commit();
        return std::nullopt;
    }
    session.commit();
    const std::uint64_t writes = escalation_writes();
    const RefreshPass pass = refresh_escalations(session, now, kSystemTimerActor);
    // In the pass's own transaction: it covers exactly what the pass saw and wrote.
    std::vector<db::Value> seen = look(session);
    session.commit();
    session.switch_mode(mode);
    std::optional<EscalationRules> rules = rules_of(seen);
    auto done = std::make_shared<const Pass>(
        Pass{writes, now, pass.next_change, std::move(seen), std::move(rules)});
    std::lock_guard lock(last_mutex_);
    last_ = std::move(done);
    return std::nullopt;
}

std::optional<EscalationSchedule::CurrentRead> EscalationSchedule::read_if_current(
    db::Session& session, DateTime now, const db::SqlFragment& read) const {
    const auto last = last_if_current(now);
    if (!last) return std::nullopt;
    std::vector<db::ResultSet> both =
        session.select_together({look_statement(session.dialect()), read});
    if (both.at(0).rows.at(0) != last->look) return std::nullopt;
    return CurrentRead{last->rules, std::move(both.at(1))};
}

}  // namespace teskar::api::dispatch
