// teskar-seed: fills the gaps of the sample installation in the database the service's
// settings name. New sample accounts take TESKAR_SEED_PASSWORD (environment or .env).

#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include "app/config/settings.hpp"
#include "app/db/engine.hpp"
#include "app/services/accounts/initial_password.hpp"
#include "app/services/accounts/sample_data.hpp"

int main() {
    using namespace teskar::api;
    try {
        std::cout << seed_sample_data(*db::engine_for(get_settings()), [] {
            if (auto password = configured_seed_password()) return *password;
            throw std::runtime_error(
                "TESKAR_SEED_PASSWORD must be set to create the sample accounts.");
        }) << std::endl;
        return EXIT_SUCCESS;
    } catch (const std::exception& error) {
        std::cerr << "teskar-seed: " << error.what() << std::endl;
        return EXIT_FAILURE;
    }
}
