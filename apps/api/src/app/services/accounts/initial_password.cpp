/*
 * Finds the password for the sample accounts by trying one source after another: the environment,
 * the `.env` file, the file kept under the data root, and last a new random one. An empty value
 * counts as not set, so the search goes on.
 */
#include "app/services/accounts/initial_password.hpp"

#include <fstream>
#include <sstream>

#include "app/config/dotenv.hpp"
#include "app/config/settings.hpp"
#include "app/logging.hpp"
#include "app/platform/atomic_file.hpp"
#include "app/platform/secure_random.hpp"
#include "app/text.hpp"

namespace teskar::api {
namespace {

constexpr const char* kVariable = "teskar_seed_password";
constexpr std::size_t kRandomBytes = 18;  // 24 URL-safe characters

}  // namespace

std::optional<std::string> configured_seed_password() {
    const SettingSource environment = environment_source();
    if (auto found = environment.find(kVariable);
        found != environment.end() && !found->second.empty())
        return found->second;
    // Names are lower-cased for the comparison because kVariable is in lower case.
    for (const auto& [name, value] : read_dotenv_file(".env"))
        if (to_lower(name) == kVariable && !value.empty()) return value;
    return std::nullopt;
}

std::string desktop_initial_password(const std::filesystem::path& data_root) {
    if (auto configured = configured_seed_password()) return *configured;
    const auto file = data_root / "initial-password.txt";
    if (std::ifstream kept(file); kept) {
        std::ostringstream content;
        content << kept.rdbuf();
        // A file of blanks alone is treated like a missing one and is overwritten below.
        if (auto password = trim(content.str()); !password.empty()) return password;
    }
    const std::string password = base64url_encode(secure_random_bytes(kRandomBytes));
    // Written before it is returned, so the next start finds the same password.
    write_file_atomically(file, password, 0600);
    get_logger("teskar.desktop")
        ->info("Initial password of the sample accounts written to {}", file.string());
    return password;
}

}  // namespace teskar::api
