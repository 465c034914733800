/*
 * Keeps one process-wide choice of CA file behind a mutex; readers get a copy, so a change reaches
 * only the transfers that ask for it afterwards.
 */
#include "app/services/net/tls_trust.hpp"

#include <mutex>

namespace teskar::api {
namespace {

std::mutex trust_mutex;
std::optional<std::filesystem::path> ca_file_override;

}  // namespace

std::optional<std::filesystem::path> trusted_ca_file() {
    std::lock_guard lock(trust_mutex);
    return ca_file_override;
}

void trust_only_ca_file(const std::filesystem::path& ca_file) {
    std::lock_guard lock(trust_mutex);
    ca_file_override = ca_file;
}

void trust_system_roots() {
    std::lock_guard lock(trust_mutex);
    ca_file_override.reset();
}

}  // namespace teskar::api
