/*
 * Locates the data directory, creates its folders with access for the owner alone, and keeps the
 * signing key inside it. The steps build on each other: the resolved root goes to
 * prepare_data_root, whose result names the key file, and ensure_signing_key needs that file's
 * folder to exist.
 */
#include "app/config/data_root.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/config/paths.hpp"
#include "app/platform/atomic_file.hpp"
#include "app/platform/secure_random.hpp"
#include "app/text.hpp"

namespace teskar::api {
namespace {

constexpr std::size_t kKeyBytes = 64;
// Length of kKeyBytes in unpadded Base64: 64 bytes are 512 bits, at 6 bits a character 85.3, so
// 86. Change both together, or each start would reject the key the last one wrote and replace it.
constexpr std::size_t kKeyLength = 86;

std::string environment_value(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::filesystem::path application_data_folder() {
    // A variable that is set but empty counts as unset, so the next choice is tried.
    if (auto local = environment_value("LOCALAPPDATA"); !local.empty()) return local;
    if (auto xdg = environment_value("XDG_DATA_HOME"); !xdg.empty()) return xdg;
    return home_directory() / ".local" / "share";
}

bool is_usable_key(const std::string& text) {
    if (text.size() != kKeyLength) return false;
    for (char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::optional<std::string> read_text(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

}  // namespace

std::filesystem::path resolve_data_root() {
    if (auto given = trim(environment_value("TESKAR_DESKTOP_DATA_DIR")); !given.empty())
        return resolve_user_path(given);
    // The environment may give a relative folder, so the path is made absolute first. The weak
    // form of canonical accepts a folder that does not exist yet.
    return std::filesystem::weakly_canonical(
        std::filesystem::absolute(application_data_folder() / "Brantel" / "TESKAR Operations"));
}

DataRoot prepare_data_root(const std::filesystem::path& root) {
    DataRoot data{root};
    for (const auto& folder : {data.root, data.storage(), data.backups(), data.logs()}) {
        std::filesystem::create_directories(folder);
        // Also folders made by an older version or by hand: nobody but the owner gets
        // in; the owner's own bits stay as set. A failure (another owner) leaves them.
        std::error_code ignored;
        std::filesystem::permissions(
            folder, std::filesystem::perms::group_all | std::filesystem::perms::others_all,
            std::filesystem::perm_options::remove, ignored);
    }
    return data;
}

SigningKey ensure_signing_key(const std::filesystem::path& key_file) {
    SigningKey key;
    const bool exists = std::filesystem::exists(key_file);
    if (exists) {
        if (auto stored = read_text(key_file)) {
            // Surrounding whitespace, such as a newline left by an editor, does not make a stored
            // key unusable.
            const std::string trimmed = trim(*stored);
            if (is_usable_key(trimmed)) {
                key.value = trimmed;
                return key;
            }
        }
        // Set only when a file was there, so the first start creates its key without a warning.
        key.warning = "Signing key file " + key_file.string() +
                      " was empty or malformed and has been replaced with a new key";
    }
    key.value = base64url_encode(secure_random_bytes(kKeyBytes));
    // Replacing the key makes tokens signed with the old one fail verification, so this is reached
    // only when no usable key was read.
    write_file_atomically(key_file, key.value, 0600);
    return key;
}

}  // namespace teskar::api
