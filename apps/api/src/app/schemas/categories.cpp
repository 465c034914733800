/*
 * Declares a category as it is answered, created and changed; the create and update bodies share
 * the same length and range limits.
 */
#include "app/schemas/categories.hpp"

namespace teskar::api::schemas {

const RecordSpec CategoryOut{
    "CategoryOut",
    {
        integer("id"),
        text("category"),
        text("subcategory"),
        text("sop"),
        number("default_risk"),
        boolean("active"),
        datetime("created_at"),
        text("created_by"),
        datetime("updated_at"),
        text("updated_by"),
    },
};

// Only category must be sent: {"category": "Fire"} gets empty texts, risk 1 and active true.
const RecordSpec CategoryCreate{
    "CategoryCreate",
    {
        text("category").length(2, 160),
        text("subcategory").max_chars(160).defaults_to(""),
        text("sop").defaults_to(""),
        number("default_risk").range(1, 5).defaults_to(1.0),
        boolean("active").defaults_to(true),
    },
};

// never_null() has to follow optional(), which sets nullable: {} is accepted, while {"sop": null}
// is refused.
const RecordSpec CategoryUpdate{
    "CategoryUpdate",
    {
        text("category").length(2, 160).optional().never_null(),
        text("subcategory").max_chars(160).optional().never_null(),
        text("sop").optional().never_null(),
        number("default_risk").range(1, 5).optional().never_null(),
        boolean("active").optional().never_null(),
    },
};

}  // namespace teskar::api::schemas
