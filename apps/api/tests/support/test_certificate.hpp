#pragma once

#include <filesystem>

namespace teskar::test {

// A throwaway CA and a server certificate it signed for 127.0.0.1 and localhost, made
// with the openssl tool once per test process.
struct TestCertificate {
    std::filesystem::path ca_file;
    std::filesystem::path certificate_file;
    std::filesystem::path key_file;
};

const TestCertificate& test_certificate();

// A second, unrelated CA: its server certificate must be refused.
const TestCertificate& untrusted_certificate();

}  // namespace teskar::test
