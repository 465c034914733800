#pragma once

#include <filesystem>
#include <string>

namespace teskar::api::importer {

// Whether `candidate` lies inside `folder`; both absolute with links resolved.
bool lies_within(const std::filesystem::path& candidate, const std::filesystem::path& folder);

// The bytes of the regular file at `path`. It is opened without blocking and checked
// once open, so a FIFO or device in its place never stalls the run; anything but a
// regular file throws ImportError naming `name`.
std::string read_regular_file(const std::filesystem::path& path, const std::string& name);

}  // namespace teskar::api::importer
