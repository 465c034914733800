#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace teskar::api {

// The per-installation data directory and the entries inside it.
struct DataRoot {
    std::filesystem::path root;

    std::filesystem::path database_file() const { return root / "teskar_platform.db"; }
    std::filesystem::path storage() const { return root / "storage"; }
    std::filesystem::path backups() const { return root / "backups"; }
    std::filesystem::path logs() const { return root / "logs"; }
    std::filesystem::path signing_key_file() const { return root / ".desktop-jwt-secret"; }
    std::filesystem::path dotenv_file() const { return root / ".env"; }
    // Room kept back for emergencies on a full disk (SpaceReserve).
    std::filesystem::path space_reserve_file() const { return root / ".teskar-space-reserve"; }
};

// TESKAR_DESKTOP_DATA_DIR when set and not blank ("~" expanded); otherwise
// "Brantel/TESKAR Operations" in the per-user application-data folder (LOCALAPPDATA,
// else XDG_DATA_HOME, else ~/.local/share). Absolute, links resolved.
std::filesystem::path resolve_data_root();

// Creates the root and its storage, backups and logs folders where missing, and takes
// every permission of group and others off all four.
DataRoot prepare_data_root(const std::filesystem::path& root);

struct SigningKey {
    std::string value;
    // Set when an unusable key file was replaced; never contains the key.
    std::optional<std::string> warning;
};

// Reads the key file, creating it (owner-only) when it is missing, and replacing it
// when it does not hold 86 URL-safe Base64 characters.
SigningKey ensure_signing_key(const std::filesystem::path& key_file);

}  // namespace teskar::api
