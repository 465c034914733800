/*
 * Trims a sent name before testing it, so blanks alone are refused like an empty text.
 */
#include "app/services/admin/names.hpp"

#include "app/errors.hpp"
#include "app/text.hpp"

namespace teskar::api {

std::string required_name(std::string_view sent, const char* refusal) {
    std::string name = trim(sent);
    if (name.empty()) throw invalid(refusal);
    return name;
}

}  // namespace teskar::api
