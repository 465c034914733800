#include "app/schemas/probes.hpp"

namespace teskar::api::schemas {

const RecordSpec HealthOut{
    "HealthOut",
    {
        text("status"),
        text("service"),
        text("version"),
    },
};

// Each "ok" or "failed".
const RecordSpec ReadinessChecks{
    "ReadinessChecks",
    {
        text("database"),
        text("evidence_storage"),
    },
};

// `status` "ready", or "not-ready" inside the 503's `detail`.
const RecordSpec ReadinessOut{
    "ReadinessOut",
    {
        text("status"),
        record("checks", ReadinessChecks),
    },
};

}  // namespace teskar::api::schemas
