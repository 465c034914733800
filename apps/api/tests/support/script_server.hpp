#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace teskar::test {

// A helper server written in Python (Debian's python3), started as a child process. It
// announces "READY <port>" on its standard output; the constructor waits for that line
// (10 s at most) and throws when it does not come. Killed when the object goes.
class ScriptServer {
  public:
    ScriptServer(const std::string& script_name, const std::vector<std::string>& arguments);
    ~ScriptServer();
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;

    int port() const { return port_; }

  private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// The folder of the helper scripts (this source folder).
std::filesystem::path support_directory();

}  // namespace teskar::test
