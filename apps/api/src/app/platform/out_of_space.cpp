/*
 * Searches an error and its chain of nested errors, outermost first, for one that means a full
 * disk.
 */
#include "app/platform/out_of_space.hpp"

#include <cerrno>
#include <system_error>

namespace teskar::api {

bool is_out_of_space(const std::exception& error) {
    if (dynamic_cast<const DiskFullError*>(&error)) return true;
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        const std::error_code& code = system->code();
        // Only in these two categories is the value an errno number; elsewhere the same number
        // means something else.
        const bool errno_value =
            code.category() == std::generic_category() || code.category() == std::system_category();
        if (errno_value && (code.value() == ENOSPC || code.value() == EDQUOT)) return true;
    }
    try {
        std::rethrow_if_nested(error);
    } catch (const std::exception& nested) {
        return is_out_of_space(nested);
    } catch (...) {
    }
    return false;
}

}  // namespace teskar::api
