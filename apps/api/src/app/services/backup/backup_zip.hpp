#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace teskar::api {

// Writes every file under `folder`, at any depth, into a new ZIP at `target` (replacing
// a file of that name), each under its path relative to `folder` with "/" between
// folders, deflated at level 6; no directory entries. Throws std::runtime_error, also
// for a folder without files.
void write_folder_zip(const std::filesystem::path& folder, const std::filesystem::path& target);

// Reads every member in full; the name of the first whose data does not match its CRC
// (or cannot be inflated), else nothing. Throws when the file is no readable ZIP.
std::optional<std::string> first_damaged_member(const std::filesystem::path& zip);

// The member names in archive order; nothing when the file cannot be read as a ZIP.
std::optional<std::vector<std::string>> zip_member_names(const std::filesystem::path& zip);

}  // namespace teskar::api
