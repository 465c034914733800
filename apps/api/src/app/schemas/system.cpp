/*
 * Declares the answers about the system's state and its backup archives, as ordered lists of typed
 * fields.
 */
#include "app/schemas/system.hpp"

namespace teskar::api::schemas {

// `warnings` alone has a default, an empty list; the other fields must come from the caller.
const RecordSpec SystemHealthOut{
    "SystemHealthOut",
    {
        text("status"),
        text("version"),
        datetime("generated_at"),
        object("database"),
        object("storage"),
        object("backups"),
        object("email"),
        object("counts"),
        text_list("warnings").defaults_to(Json::array()),
    },
};

const RecordSpec BackupOut{
    "BackupOut",
    {
        text("filename"),
        datetime("created_at"),
        integer("size_bytes"),
        boolean("includes_database"),
        boolean("includes_storage"),
    },
};

}  // namespace teskar::api::schemas
