/*
 * Turns a file name suggested by a page into an unused path in the download folder.
 * download_destination reduces the suggestion to a bare name with download_base_name, then counts
 * upward until no such file exists. The path is chosen but not reserved, since nothing except the
 * folder is created here.
 */
#include "lib/downloads.h"

namespace teskar::desktop {

namespace {

constexpr std::string_view kFallbackName = "download";
constexpr int kMaxNumberedCopies = 9999;

}  // namespace

std::string download_base_name(std::string_view suggested) {
    const std::size_t slash = suggested.find_last_of("/\\");
    if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
    std::string name;
    for (const char c : suggested) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and UTF-8
        // letters would be dropped.
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) name.push_back(c);
    }
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    // Trimming final dots also empties "." and "..", so "a/.." ends up here as "download".
    if (name.empty()) return std::string(kFallbackName);
    return name;
}

Result<std::filesystem::path> download_destination(DesktopApp& app, std::string_view suggested) {
    Platform& platform = app.platform();
    auto folder = platform.environment.downloads_dir();
    if (!folder) return make_error(folder.error());
    if (Status created = platform.files.create_dir_all(folder.value()); !created) {
        return make_error(created.error());
    }
    const std::filesystem::path name = download_base_name(suggested);
    std::filesystem::path candidate = folder.value() / name;
    for (int copy = 1; platform.files.exists(candidate); ++copy) {
        if (copy > kMaxNumberedCopies) {
            return make_error("Too many downloads named " + name.string() + " already exist.");
        }
        // The number goes before the last extension: "report.pdf" becomes "report (1).pdf", and
        // "a.tar.gz" becomes "a.tar (1).gz".
        candidate = folder.value() / (name.stem().string() + " (" + std::to_string(copy) + ")" +
                                      name.extension().string());
    }
    return candidate;
}

}  // namespace teskar::desktop
