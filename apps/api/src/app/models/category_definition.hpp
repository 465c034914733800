#pragma once

#include <cstdint>
#include <string>

#include "app/datetime.hpp"
#include "app/db/table.hpp"

namespace teskar::api {

// Table `category_definitions`. A report category offered by the report form.
struct CategoryDefinition {
    std::int64_t id = 0;
    std::string category{};
    std::string subcategory = "";
    std::string sop = "";
    double default_risk = 1.0;
    bool active = true;
    DateTime created_at{};
    std::string created_by = "";
    DateTime updated_at{};
    std::string updated_by = "";

    static const db::Table<CategoryDefinition>& table();
};

}  // namespace teskar::api
