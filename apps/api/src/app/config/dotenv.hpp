#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace teskar::api {

using DotenvEntries = std::vector<std::pair<std::string, std::string>>;

// KEY=VALUE lines in the usual dotenv form: "#" comments, an optional "export ",
// single quotes taken literally, double quotes with backslash escapes (both may
// span lines), unquoted values trimmed up to an inline " #" comment.
DotenvEntries parse_dotenv(std::string_view text);

// The entries of a file; a missing or unreadable file has none.
DotenvEntries read_dotenv_file(const std::filesystem::path& path);

}  // namespace teskar::api
