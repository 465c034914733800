// teskar-bootstrap-admin: creates the first super-admin of a database that has none, from
// TESKAR_BOOTSTRAP_ADMIN_USERNAME, _PASSWORD and _EMAIL, on the database the service's
// settings name. An existing user of that name is left as it is.

#include "app/services/accounts/bootstrap_admin.hpp"

#include <cstdlib>
#include <iostream>

#include "app/config/settings.hpp"
#include "app/db/engine.hpp"

int main() {
    using namespace teskar::api;
    try {
        const BootstrapRequest request = bootstrap_request_from_environment();
        std::cout << bootstrap_administrator(*db::engine_for(get_settings()), request) << std::endl;
        return EXIT_SUCCESS;
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        return EXIT_FAILURE;
    }
}
