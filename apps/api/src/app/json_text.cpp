/*
 * Turns a JSON value into one line of plain text: ["a", 2] becomes "a; 2", and a number or object
 * becomes its JSON text.
 */
#include "app/json_text.hpp"

namespace teskar::api {

std::string joined_list(const Json& list) {
    if (list.is_string()) return list.get<std::string>();
    if (!list.is_array()) return list.is_null() ? "" : list.dump();
    std::string joined;
    for (const Json& item : list) {
        if (!joined.empty()) joined += "; ";
        joined += item.is_string() ? item.get<std::string>() : item.dump();
    }
    return joined;
}

}  // namespace teskar::api
