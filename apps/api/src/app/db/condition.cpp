/*
 * Both helpers write a backslash before characters that are special in a LIKE pattern; escape_like
 * also covers the wildcards, so 50%_a becomes 50\%\_a, while escape_backslashes leaves them
 * active.
 */
#include "app/db/condition.hpp"

namespace teskar::api::db::detail {

std::string escape_like(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        if (c == '%' || c == '_' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string escape_backslashes(const std::string& pattern) {
    std::string escaped;
    for (const char c : pattern) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace teskar::api::db::detail
