#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "app/db/session.hpp"
#include "app/json.hpp"

namespace teskar::api {

// One list of the report, dispatch and end-of-shift e-mail deliveries as sources of
// GenericEmailLogOut answers (`record_type`, `record_id` and the delivery's columns), newest first,
// at most `limit`. `record_type` "report", "dispatch" or "end-of-shift" keeps one kind; absent
// keeps all; anything else none.
Json email_log(db::Session& session, const std::optional<std::string>& record_type,
               std::size_t limit);

}  // namespace teskar::api
