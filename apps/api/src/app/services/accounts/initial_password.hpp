#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace teskar::api {

// TESKAR_SEED_PASSWORD from the environment (any letter case) or from `.env` in the
// working directory, when it is set and not empty.
std::optional<std::string> configured_seed_password();

// The initial password of the sample accounts on a desktop first start: the configured
// one, else the one kept in `initial-password.txt` in the data root, else a new random
// password written there once (owner-only) and never shown anywhere else.
std::string desktop_initial_password(const std::filesystem::path& data_root);

}  // namespace teskar::api
