#pragma once

#include <filesystem>
#include <optional>

namespace teskar::api {

// Outgoing TLS connections (SMTP, push) always verify the server's certificate and host
// name. They trust the system's roots, unless a test has named the one CA it trusts.

// The CA file that replaces the system's roots, or nothing.
std::optional<std::filesystem::path> trusted_ca_file();

// Trust only the CA in `ca_file` from now on (tests with their own certificate).
void trust_only_ca_file(const std::filesystem::path& ca_file);

// Back to the system's roots.
void trust_system_roots();

}  // namespace teskar::api
