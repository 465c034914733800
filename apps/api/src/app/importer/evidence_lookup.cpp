/*
 * Collects the evidence names of a row, resolves a name to a file under the source folder and
 * picks a media type by extension. find_source_file tries its candidates in order and lets
 * confined_file judge each one by its resolved path, not by its spelling. The functions share no
 * state.
 */
#include "app/importer/evidence_lookup.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "app/importer/source_paths.hpp"
#include "app/text.hpp"

namespace teskar::api::importer {
namespace {

namespace fs = std::filesystem;

// Keys need the dot and lower case, because they are compared with a lowercased extension that
// keeps its dot.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kContentTypes = {{
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".webp", "image/webp"},
    {".pdf", "application/pdf"},
}};
constexpr std::string_view kDefaultContentType = "application/octet-stream";

std::optional<fs::path> confined_file(const fs::path& candidate, const fs::path& source_folder) {
    std::error_code error;
    // canonical fails for a path that does not exist, so a missing candidate ends here. It also
    // removes "..": with the source /s, the entry ../t/a.png is tested as /t/a.png.
    const fs::path real = fs::canonical(candidate, error);
    if (error || !fs::is_regular_file(real, error) || error) return std::nullopt;
    if (!lies_within(real, source_folder)) return std::nullopt;
    return real;
}

}  // namespace

std::vector<std::string> evidence_names(const SourceRow& row) {
    std::vector<std::string> names = row.list("Images");
    std::string single = row.trimmed("Image");
    if (!single.empty() && std::find(names.begin(), names.end(), single) == names.end())
        names.push_back(std::move(single));
    return names;
}

std::string last_component(std::string_view name) {
    const auto separator = name.find_last_of("/\\");
    return std::string(separator == std::string_view::npos ? name : name.substr(separator + 1));
}

std::optional<fs::path> find_source_file(const fs::path& source_folder, std::string_view entry) {
    std::string portable(entry);
    std::replace(portable.begin(), portable.end(), '\\', '/');
    // Lets a path from another machine still match: C:\old\a.png is also tried as uploads/a.png
    // and images/a.png.
    const std::string last = last_component(portable);
    // The source folder joined with the entry is the first candidate again: relative
    // entries already resolve against it, and an absolute entry stays itself.
    const fs::path candidates[] = {source_folder / portable, source_folder / "uploads" / last,
                                   source_folder / "images" / last};
    for (const fs::path& candidate : candidates)
        if (auto found = confined_file(candidate, source_folder)) return found;
    return std::nullopt;
}

// "photo.JPG" gives image/jpeg; a name without an extension gets the default type.
std::string evidence_content_type(std::string_view file_name) {
    const fs::path name{std::string(file_name)};
    const std::string extension = to_lower(name.extension().string());
    for (const auto& [known, type] : kContentTypes)
        if (extension == known) return std::string(type);
    return std::string(kDefaultContentType);
}

}  // namespace teskar::api::importer
