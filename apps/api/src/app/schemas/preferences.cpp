/*
 * Declares the body and the answer of a user's preferences.
 */
#include "app/schemas/preferences.hpp"

namespace teskar::api::schemas {

// The anchors and the group make the whole word match: without the group, "^night|day|system$"
// would also find "day" in "monday". The timezone is limited by length only, 1 to 80 characters.
const RecordSpec UserPreferenceUpdate{
    "UserPreferenceUpdate",
    {
        text("theme").matching("^(night|day|system)$").defaults_to("night"),
        text("language").matching("^(en|es|fr|de|it)$").defaults_to("en"),
        text("timezone").length(1, 80).defaults_to("America/New_York"),
        boolean("compact_mode").defaults_to(false),
        boolean("receive_eos_email").defaults_to(false),
    },
};

const RecordSpec UserPreferenceOut{
    "UserPreferenceOut",
    {
        text("username"),
        text("theme"),
        text("language"),
        text("timezone"),
        boolean("compact_mode"),
        boolean("receive_eos_email"),
        datetime("updated_at"),
    },
};

}  // namespace teskar::api::schemas
