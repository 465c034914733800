#pragma once

#include <string>
#include <utility>

#include "app/db/errors.hpp"
#include "app/errors.hpp"

namespace teskar::api {

// Runs `write`; a unique index refusing it (a twin another request stored meanwhile)
// becomes Refusal::Conflict with `detail`, the same answer the rule's own check gives.
template <class Write>
decltype(auto) refuse_duplicates(const std::string& detail, Write&& write) {
    try {
        return std::forward<Write>(write)();
    } catch (const db::IntegrityError&) {
        throw conflict(detail);
    }
}

}  // namespace teskar::api
