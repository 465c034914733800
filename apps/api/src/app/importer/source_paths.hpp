#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace teskar::api::importer {

// Whether `candidate` lies inside `folder`; both absolute with links resolved.
bool lies_within(const std::filesystem::path& candidate, const std::filesystem::path& folder);

// The UTF-8 text of the regular file at `path`, checked as it is read, so that a bad
// file is never held whole: anything but a regular file (it is opened without blocking,
// so a FIFO or device in its place never stalls the run), a size over `max_bytes`
// (before anything is read, or once it has grown past it), a NUL character and bytes
// that are not UTF-8 throw ImportError naming `name` at the first piece that shows them.
std::string read_text_file(const std::filesystem::path& path, const std::string& name,
                           std::size_t max_bytes);

}  // namespace teskar::api::importer
