/*
 * Tests whether one resolved path lies under another, and reads a text file whole while checking
 * it piece by piece. read_text_file opens the file once and asks that descriptor for type and
 * size, so the checks and the reads concern the same file. Each piece passes the NUL and size
 * checks before it joins the text. The UTF-8 check runs on the joined text, where a sequence cut
 * between two reads is whole again.
 */
#include "app/importer/source_paths.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>

#include "app/importer/import_error.hpp"
#include "app/services/system/data_disks.hpp"
#include "app/text.hpp"

namespace teskar::api::importer {
namespace {

// Owns the descriptor, so that a throw in read_text_file still closes it. Copies are deleted
// because two owners would close the same number twice.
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

// Checks `text` from `checked` on and moves `checked` past what was found whole. Until
// the file's `end`, its last few bytes wait: a sequence there may be cut by the read.
bool checked_utf8(std::string_view text, std::size_t& checked, bool end) {
    constexpr std::size_t kLongestSequence = 4;
    // With 65536 bytes held and `checked` at 65534, two bytes wait for the next read; the call
    // with `end` set checks them too.
    while (checked < text.size() && (end || text.size() - checked >= kLongestSequence)) {
        const std::size_t length = utf8_sequence_length(text, checked);
        if (length == 0) return false;
        checked += length;
    }
    return true;
}

}  // namespace

bool lies_within(const std::filesystem::path& candidate, const std::filesystem::path& folder) {
    // Compares whole path steps, not characters: /data/old holds /data/old/a.csv but not
    // /data/older. A folder lies within itself.
    return std::mismatch(folder.begin(), folder.end(), candidate.begin(), candidate.end()).first ==
           folder.end();
}

std::string read_text_file(const std::filesystem::path& path, const std::string& name,
                           std::size_t max_bytes) {
    // O_NOFOLLOW refuses a symbolic link only as the last step of the path.
    const OpenFile file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0) throw ImportError("Cannot read " + name);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) throw ImportError("Cannot read " + name);
    if (!S_ISREG(status.st_mode)) throw ImportError(name + " is not a regular file");
    const auto too_large = [&] {
        return ImportError(name + " is larger than " + byte_size_text(max_bytes));
    };
    if (static_cast<std::uintmax_t>(status.st_size) > max_bytes) throw too_large();
    std::string text;
    text.reserve(static_cast<std::size_t>(status.st_size));
    std::size_t checked = 0;  // bytes known to be whole UTF-8 sequences
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw ImportError("Cannot read " + name);
        const std::string_view piece(buffer, static_cast<std::size_t>(n));
        if (piece.find('\0') != std::string_view::npos)
            throw ImportError(name + " holds a NUL character");
        // The file may have grown since it was measured.
        if (text.size() + piece.size() > max_bytes) throw too_large();
        text.append(piece);
        if (!checked_utf8(text, checked, n == 0)) throw ImportError(name + " is not UTF-8 text");
        // The end is acted on only here, after the waiting last bytes were checked.
        if (n == 0) return text;
    }
}

}  // namespace teskar::api::importer
