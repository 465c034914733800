/*
 * Loads font files and keeps each for the life of the process, keyed by path. A failed load is
 * kept as a null entry, so it is neither tried nor logged again.
 */
#include "app/documents/font_files.hpp"

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "app/logging.hpp"

namespace teskar::api::documents {
namespace {

std::unique_ptr<const TrueTypeFont> load(const FontFile& file) {
    std::ifstream in(file.path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in) {
        get_logger("teskar.documents")->warn("PDF font {} cannot be read", file.path);
        return nullptr;
    }
    try {
        return std::make_unique<const TrueTypeFont>(std::move(bytes).str());
    } catch (const FontFormatError& error) {
        get_logger("teskar.documents")
            ->warn("PDF font {} is not usable: {}", file.path, error.what());
        return nullptr;
    }
}

}  // namespace

const TrueTypeFont* font_file(const FontFile& file) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<const TrueTypeFont>, std::less<>> fonts;
    // Held during the load as well, so threads that ask for the same font at once read it only
    // once.
    const std::lock_guard lock(mutex);
    auto found = fonts.find(std::string_view(file.path));
    if (found == fonts.end()) found = fonts.emplace(file.path, load(file)).first;
    // Entries are never erased, so the pointer stays valid.
    return found->second.get();
}

}  // namespace teskar::api::documents
