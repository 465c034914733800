// teskar-api itself for the HTTP benches' PostgreSQL runs: the desktop program fixes an
// SQLite file in its data directory, so this build of the same entry point puts the
// database that TESKAR_BENCH_DATABASE_URL names in its place once the desktop settings
// are made. Everything else (data directory, signing key, seeding, serving) is
// desktop_runner.cpp's own code. Usage: TESKAR_BENCH_DATABASE_URL=postgresql://... plus
// teskar-api's own variables.
#include <cstdlib>
#include <stdexcept>

#include "app/config/data_root.hpp"
#include "app/config/desktop_environment.hpp"

namespace teskar::api {

void apply_bench_environment(const DataRoot& data, const std::string& signing_key) {
    const char* url = std::getenv("TESKAR_BENCH_DATABASE_URL");
    if (!url || !*url) throw std::invalid_argument("TESKAR_BENCH_DATABASE_URL is not set");
    const std::string wanted = url;
    apply_desktop_environment(data, signing_key);
    ::setenv("DATABASE_URL", wanted.c_str(), 1);
}

}  // namespace teskar::api

// The header above is included once, so only the runner's call is renamed.
#define apply_desktop_environment apply_bench_environment
#include "../../apps/api/src/desktop_runner.cpp"
