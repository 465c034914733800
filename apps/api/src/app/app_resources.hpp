#pragma once

#include <memory>

#include "app/app_context.hpp"
#include "app/bounded_pool.hpp"
#include "app/db/batch_writer.hpp"
#include "app/db/engine.hpp"
#include "app/platform/space_reserve.hpp"
#include "app/realtime/manager.hpp"
#include "app/security/tokens.hpp"
#include "app/services/dispatch/escalation_schedule.hpp"
#include "app/services/email/credential_vault.hpp"
#include "app/services/push/push.hpp"

namespace teskar::api {

// Replacements a test may give for the shared parts; unset parts are the real ones.
struct AppOverrides {
    std::shared_ptr<CredentialVault> vault;
    const Clock* clock = nullptr;
};

// The shared parts of one service process, built from its settings, and the context
// that names them.
class AppResources {
  public:
    // Throws when the settings cannot serve (no signing key, a database URL that names
    // no supported database). `space_reserve_file` names the data directory's space
    // reserve; empty: none is kept.
    explicit AppResources(const Settings& settings, AppOverrides overrides = {},
                          std::filesystem::path space_reserve_file = {});

    const AppContext& context() const { return context_; }

  private:
    const Clock& clock_;
    std::unique_ptr<db::Engine> engine_;
    realtime::ConnectionManager realtime_;
    std::shared_ptr<CredentialVault> vault_;
    BoundedPool hashing_;
    BoundedPool documents_;
    AccessTokens tokens_;
    PushService push_;
    db::BatchWriter batch_writer_;
    dispatch::EscalationSchedule escalations_;
    SpaceReserve space_reserve_;
    AppContext context_;
};

}  // namespace teskar::api
