#include "app/importer/source_paths.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "app/importer/import_error.hpp"

namespace teskar::api::importer {
namespace {

class OpenFile {
  public:
    explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
    ~OpenFile() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int get() const { return descriptor_; }

  private:
    int descriptor_;
};

}  // namespace

bool lies_within(const std::filesystem::path& candidate, const std::filesystem::path& folder) {
    return std::mismatch(folder.begin(), folder.end(), candidate.begin(), candidate.end()).first ==
           folder.end();
}

std::string read_regular_file(const std::filesystem::path& path, const std::string& name) {
    const OpenFile file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0) throw ImportError("Cannot read " + name);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) throw ImportError("Cannot read " + name);
    if (!S_ISREG(status.st_mode)) throw ImportError(name + " is not a regular file");
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n == 0) return bytes;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw ImportError("Cannot read " + name);
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace teskar::api::importer
