#pragma once

#include "app/json.hpp"

namespace teskar::test {

// The answer of support/http_clients.py (Python's own HTTP clients) to `job`, run against
// the service on 127.0.0.1:`port`. Throws std::runtime_error when the script fails.
api::Json python_clients(int port, const api::Json& job);

}  // namespace teskar::test
