#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/importer/source_row.hpp"

namespace teskar::api::importer {

// The evidence names of a report row: the list in `Images`, then the trimmed `Image`
// when it is not empty and not in the list already.
std::vector<std::string> evidence_names(const SourceRow& row);

// The part of `name` after its last "/" or "\".
std::string last_component(std::string_view name);

// The regular file an evidence entry names, looked up inside `source_folder` (absolute,
// links resolved) only: the entry with "\" read as "/" (a relative one against the
// source folder), then `uploads/` and `images/` of the source folder joined with the
// entry's last component. A candidate counts only when its real path (links followed)
// lies inside the source folder. The first that does is answered, as that real path;
// errors while testing a candidate skip it.
std::optional<std::filesystem::path> find_source_file(const std::filesystem::path& source_folder,
                                                      std::string_view entry);

// The media type stored for an evidence file, by its extension in any letter case.
std::string evidence_content_type(std::string_view file_name);

}  // namespace teskar::api::importer
