#pragma once

#include "app/clock.hpp"

namespace teskar::api {

struct Settings;
class AccessTokens;
class CredentialVault;
class BoundedPool;
class PushService;
class SpaceReserve;
namespace db {
class BatchWriter;
class Engine;
}  // namespace db
namespace dispatch {
class EscalationSchedule;
}
namespace events {
class EventSink;
}
namespace realtime {
class ConnectionManager;
}

// What the service's routes and rules share, handed in rather than fetched from
// globals: built once per process (AppResources) or by a test with its own parts.
// Everything it names must outlive the routes that use it.
struct AppContext {
    const Settings& settings;
    db::Engine& engine;
    // The hub of open sockets, and the same hub as where events are published.
    realtime::ConnectionManager& realtime;
    events::EventSink& events;
    CredentialVault& vault;
    const Clock& clock;
    // Password hashes (sign-ins, account changes).
    BoundedPool& hashing;
    // PDF and Word documents.
    BoundedPool& documents;
    const AccessTokens& tokens;
    const PushService& push;
    // Frequent small writes (GPS fixes) that share one commit on SQLite.
    db::BatchWriter& batch_writer;
    // When the stored escalation levels were last refreshed and stay current until.
    dispatch::EscalationSchedule& escalations;
    // Room kept on the data disk for the writes that must not wait for free space.
    SpaceReserve& space_reserve;
};

}  // namespace teskar::api
