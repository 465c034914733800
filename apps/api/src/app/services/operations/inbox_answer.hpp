#pragma once

#include <string>

#include "app/services/operations/inbox.hpp"

namespace teskar::api::operations {

// The OperationsInboxOut text of `inbox`: counts, items, generation time.
std::string inbox_answer_text(const Inbox& inbox);

}  // namespace teskar::api::operations
