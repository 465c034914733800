/*
 * Converts a database value to JSON by visiting the alternative it holds; alternatives other than
 * NULL and date-times rely on their implicit conversion to Json.
 */
#include "app/db/row_json.hpp"

namespace teskar::api::db {

Json value_to_json(const Value& value) {
    return std::visit(
        [](const auto& item) -> Json {
            using T = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return nullptr;
            else if constexpr (std::is_same_v<T, DateTime>)
                return to_storage_text(item);
            else
                return item;
        },
        value);
}

}  // namespace teskar::api::db
