#include "app/routers/routers.hpp"

namespace teskar::api::routers {

// Paths under /api/v1/end-of-shift; documentation tag "end-of-shift". No routes yet.
void mount_end_of_shift_routes(http::RouteTable&) {}

}  // namespace teskar::api::routers
