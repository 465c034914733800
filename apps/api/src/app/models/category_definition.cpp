/*
 * Declares how CategoryDefinition's members map to the columns of category_definitions.
 */
#include "app/models/category_definition.hpp"

namespace teskar::api {

const db::Table<CategoryDefinition>& CategoryDefinition::table() {
    using namespace db;
    // A function-local static: the first call builds the declaration and later calls return the
    // same object. The key is the numeric id, and neither category nor subcategory is declared
    // unique here, so this declaration alone does not rule out two rows with the same pair of
    // names.
    static const Table<CategoryDefinition> declaration(
        "category_definitions",
        {
            column(&CategoryDefinition::id, "id", integer(),
                   {.primary_key = true, .autoincrement = true}),
            column(&CategoryDefinition::category, "category", text(160), {.index = true}),
            column(&CategoryDefinition::subcategory, "subcategory", text(160), {.index = true}),
            column(&CategoryDefinition::sop, "sop", long_text()),
            column(&CategoryDefinition::default_risk, "default_risk", floating()),
            column(&CategoryDefinition::active, "active", boolean(), {.index = true}),
            column(&CategoryDefinition::created_at, "created_at", date_time(),
                   {.default_now = true}),
            column(&CategoryDefinition::created_by, "created_by", text(80)),
            column(&CategoryDefinition::updated_at, "updated_at", date_time(), {.stamped = true}),
            column(&CategoryDefinition::updated_by, "updated_by", text(80)),
        });
    return declaration;
}

}  // namespace teskar::api
