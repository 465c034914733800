#include "app/services/storage.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "app/secure_random.hpp"

namespace teskar::api {
namespace {

constexpr std::size_t kMaxFilenameLength = 180;
constexpr std::string_view kDefaultFilename = "evidence";

bool is_kept(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

std::string_view last_component(std::string_view name) {
    if (const auto slash = name.find_last_of("/\\"); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    const bool drive = name.size() >= 2 && name[1] == ':' &&
                       ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    if (drive) name.remove_prefix(2);
    return name;
}

// Path components, not text: "/srv/storage-old" does not lie below "/srv/storage".
bool is_within(const std::filesystem::path& candidate, const std::filesystem::path& root) {
    return std::mismatch(root.begin(), root.end(), candidate.begin(), candidate.end()).first ==
           root.end();
}

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

// Writes, flushes and closes `path` (replacing it); removes it when any step fails.
void write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) fail("Cannot create", path);
    auto abandon = [&](const char* what) {
        const int error = errno;
        ::close(fd);
        ::unlink(path.c_str());
        errno = error;
        fail(what, path);
    };
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            abandon("Cannot write");
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::fsync(fd) != 0) abandon("Cannot flush");
    if (::close(fd) != 0) {
        ::unlink(path.c_str());
        fail("Cannot close", path);
    }
}

}  // namespace

std::string safe_filename(std::string_view name) {
    const std::string_view last = last_component(name.empty() ? kDefaultFilename : name);
    std::string cleaned;
    cleaned.reserve(last.size());
    bool in_replaced_run = false;
    for (const char c : last) {
        if (is_kept(c)) {
            cleaned += c;
        } else if (!in_replaced_run) {
            cleaned += '_';
        }
        in_replaced_run = !is_kept(c);
    }
    const auto first = cleaned.find_first_not_of("._");
    if (first == std::string::npos) return std::string(kDefaultFilename);
    const auto last_kept = cleaned.find_last_not_of("._");
    cleaned = cleaned.substr(first, last_kept - first + 1);
    if (cleaned.size() > kMaxFilenameLength) cleaned.resize(kMaxFilenameLength);
    return cleaned;
}

std::filesystem::path storage_root(const std::filesystem::path& configured) {
    std::filesystem::create_directories(configured);
    return std::filesystem::canonical(configured);
}

std::string create_storage_key(std::string_view report_id, std::string_view filename) {
    return "reports/" + safe_filename(report_id) + "/" + hex_encode(secure_random_bytes(6)) + "_" +
           safe_filename(filename);
}

std::filesystem::path resolve_storage_key(std::string_view key, const std::filesystem::path& root) {
    std::filesystem::create_directories(root);
    const std::filesystem::path base = std::filesystem::canonical(root);
    const std::filesystem::path candidate = std::filesystem::weakly_canonical(base / key);
    if (!is_within(candidate, base)) throw InvalidStoragePath();
    return candidate;
}

std::filesystem::path write_evidence(std::string_view key, std::string_view bytes,
                                     const std::filesystem::path& root) {
    const std::filesystem::path target = resolve_storage_key(key, root);
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::path temporary = target;
    temporary += ".tmp";
    write_whole_file(temporary, bytes);
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::filesystem::remove(temporary);
        throw std::filesystem::filesystem_error("Cannot rename onto", target, error);
    }
    return target;
}

void delete_evidence(std::string_view key, const std::filesystem::path& root) {
    std::filesystem::remove(resolve_storage_key(key, root));
}

}  // namespace teskar::api
