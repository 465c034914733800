#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/services/dispatch/dispatch_rules.hpp"

namespace teskar::api::dispatch {

// Spares the reads that show stored escalation levels a refresh that would change
// nothing: after a pass, the stored levels stay those of the moment until an order or
// the settings change, or an active order reaches its next level bound, whose moment
// the pass knows. Changes are seen by the commit counts of this process's sessions, and
// those written by another program (a maintenance tool, a test) by a look at the active
// orders' count and latest change in each status and at the settings row.
class EscalationSchedule {
  public:
    // refresh_dispatch_escalations as "System timer" and a commit, unless the last pass
    // is still current at `now`. One pass runs at a time: reads arriving meanwhile wait
    // for it and then find it current. Leaves the session in the mode it had, with no
    // transaction open when a pass ran. Answers the escalation rules of the settings
    // row when the look found the last pass current in the session's open transaction
    // (kept from that pass, not read again); none otherwise, when the caller reads the
    // settings itself.
    std::optional<EscalationRules> refresh(db::Session& session, DateTime now);

    // For a read that refresh() would come before, when the last pass may still be
    // current at `now`: runs `read` beside the look (in one round trip on PostgreSQL)
    // and, when the look finds the pass current, answers its rows with the rules
    // refresh() would answer. None otherwise: the caller refreshes, then reads.
    struct CurrentRead {
        std::optional<EscalationRules> rules;
        db::ResultSet rows;
    };
    std::optional<CurrentRead> read_if_current(db::Session& session, DateTime now,
                                               const db::SqlFragment& read) const;

  private:
    struct Pass {
        std::uint64_t writes = 0;  // order and settings commits noted before it read
        DateTime at;
        std::optional<DateTime> next_change;
        std::vector<db::Value> look;           // the active orders and settings as it left them
        std::optional<EscalationRules> rules;  // of the settings row in `look`
    };

    // The last pass, when its counts and time still hold at `now`.
    std::shared_ptr<const Pass> last_if_current(DateTime now) const;

    std::mutex running_;
    mutable std::mutex last_mutex_;
    std::shared_ptr<const Pass> last_;
};

}  // namespace teskar::api::dispatch
