#include "app/app_resources.hpp"

#include "app/config/settings.hpp"
#include "app/services/email/secret_service_vault.hpp"

namespace teskar::api {
namespace {

// Sign-ins that may wait for a hashing thread before the service answers "busy".
constexpr std::size_t kMaxWaitingHashes = 64;
// Document builds that may wait for a thread: each holds only what it read, but waits
// for the builds ahead of it.
constexpr std::size_t kMaxWaitingDocuments = 16;

}  // namespace

AppResources::AppResources(const Settings& settings, AppOverrides overrides,
                           std::filesystem::path space_reserve_file)
    : clock_(overrides.clock ? *overrides.clock : system_clock()),
      engine_(db::engine_for(settings)),
      vault_(overrides.vault ? std::move(overrides.vault) : std::make_shared<SecretServiceVault>()),
      hashing_(default_pool_threads(), kMaxWaitingHashes),
      documents_(default_pool_threads(), kMaxWaitingDocuments),
      tokens_(settings.jwt_secret, settings.access_token_minutes),
      push_(settings.push_service_url),
      batch_writer_(settings.database_url, clock_),
      space_reserve_(std::move(space_reserve_file)),
      context_{settings,      *engine_,     realtime_,     realtime_, *vault_,
               clock_,        hashing_,     documents_,    tokens_,   push_,
               batch_writer_, escalations_, space_reserve_} {}

}  // namespace teskar::api
