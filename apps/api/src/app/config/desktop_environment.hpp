#pragma once

#include <string>
#include <vector>

#include "app/config/data_root.hpp"

namespace teskar::api {

// Origins under which the desktop window loads the embedded web interface.
inline const std::vector<std::string> kDesktopWindowOrigins = {
    "teskar://localhost", "http://teskar.localhost", "https://teskar.localhost"};

// Fixes the settings that the desktop service owns, before anything reads settings:
// ENVIRONMENT and JWT_SECRET only when neither the environment nor the root's `.env`
// gives them; the database, storage, backup and origin settings always.
void apply_desktop_environment(const DataRoot& data, const std::string& signing_key);

// The CORS_ORIGINS value of the desktop service.
std::string desktop_cors_origins();

}  // namespace teskar::api
