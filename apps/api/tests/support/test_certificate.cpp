/*
 * Builds TLS test material by shelling out to openssl: a self-signed CA, a server key with its
 * request, and a server certificate signed by that CA. Each accessor keeps its own static folder
 * and result, so the two CAs share nothing. The first call does the work and later calls return
 * the same paths.
 */
#include "support/test_certificate.hpp"

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "support/temp_dir.hpp"

namespace teskar::test {
namespace {

void run(const std::string& command) {
    // Output is discarded, so the exception carries only the command; rerun it by hand to see the
    // reason.
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

TestCertificate make_certificate(const TempDir& folder) {
    const TestCertificate made{folder / "ca.pem", folder / "server.pem", folder / "server.key"};
    const std::string ca_key = (folder / "ca.key").string();
    const std::string request = (folder / "server.csr").string();
    const std::string extensions = (folder / "server.ext").string();
    // Signing takes the extensions from this file, not from the request, so the subject names must
    // be written here.
    write_file(extensions,
               "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
               "basicConstraints=CA:FALSE\n"
               "extendedKeyUsage=serverAuth\n");
    run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=teskar-test-ca -keyout " +
        ca_key + " -out " + made.ca_file.string());
    run("openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout " +
        made.key_file.string() + " -out " + request);
    run("openssl x509 -req -days 2 -in " + request + " -CA " + made.ca_file.string() + " -CAkey " +
        ca_key + " -CAcreateserial -extfile " + extensions + " -out " +
        made.certificate_file.string());
    return made;
}

}  // namespace

const TestCertificate& test_certificate() {
    // Static and declared before the certificate, because the returned paths point into this
    // folder until the process ends.
    static const TempDir folder;
    static const TestCertificate made = make_certificate(folder);
    return made;
}

const TestCertificate& untrusted_certificate() {
    static const TempDir folder;
    static const TestCertificate made = make_certificate(folder);
    return made;
}

}  // namespace teskar::test
