#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/db/session.hpp"
#include "app/db/table_rows.hpp"
#include "app/models/category_definition.hpp"
#include "app/models/user.hpp"

// Incident categories: (category, subcategory) pairs unique without regard to letter
// case, inactive definitions included; never deleted, deactivated instead.
namespace teskar::api {

// By category, then subcategory; inactive ones only with `include_inactive`.
db::TableRows<CategoryDefinition> list_categories(db::Session& session, bool include_inactive);

// What a CategoryCreate body describes.
struct NewCategory {
    std::string category;
    std::string subcategory;
    std::string sop;
    double default_risk = 1.0;
    bool active = true;
};

// The definition of `request`, with its "Category created" audit row. Refusals: 422
// "Category must not be empty", 409 "This category and subcategory combination already
// exists". Not committed.
CategoryDefinition create_category(db::Session& session, const NewCategory& request,
                                   const User& actor);

// The fields a CategoryUpdate body names; absent ones keep the definition's.
struct CategoryEdit {
    std::optional<std::string> category{};
    std::optional<std::string> subcategory{};
    std::optional<std::string> sop{};
    std::optional<double> default_risk{};
    std::optional<bool> active{};
};

// Applies the edit, each change audited ("Category updated"); `updated_by` is always
// the actor. Refusals: 404 "Category definition not found", then those of
// create_category. Not committed.
CategoryDefinition update_category(db::Session& session, std::int64_t category_id,
                                   const CategoryEdit& edit, const User& actor);

}  // namespace teskar::api
