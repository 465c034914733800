/*
 * Runs a Python script as a separate process, handing it the job as a JSON file and parsing what
 * it prints as the answer.
 */
#include "support/http_clients.hpp"

#include <stdexcept>
#include <string>

#include "support/script_server.hpp"
#include "support/system_fixture.hpp"
#include "support/temp_dir.hpp"

namespace teskar::test {

api::Json python_clients(int port, const api::Json& job) {
    const TempDir folder;
    // Passed as a file, so the job's own text needs no quoting for the shell.
    write_file(folder / "job.json", job.dump());
    const auto [output, status] =
        shell("/usr/bin/python3 " + quoted(support_directory() / "http_clients.py") + " " +
              std::to_string(port) + " " + quoted(folder / "job.json"));
    if (status != 0) throw std::runtime_error("http_clients.py failed: " + output);
    return api::Json::parse(output);
}

}  // namespace teskar::test
