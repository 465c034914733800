#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "lib/brotli_stream.h"
#include "lib/embedded_assets.h"

namespace teskar::desktop {

// Every file of a web build folder by its table path ("/" + relative path).
inline std::map<std::string, std::string> files_of(const std::filesystem::path& dist) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dist)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        std::string path = "/";  // appended, not "/" + ...: GCC 12 warns falsely on that
        path += std::filesystem::relative(entry.path(), dist).generic_string();
        files[path] = bytes.str();
    }
    return files;
}

// Every entry of a table, decompressed, by its path.
inline std::map<std::string, std::string> entries_of(const EmbeddedAssetTable& table) {
    std::map<std::string, std::string> entries;
    for (const EmbeddedAsset& asset : table.assets) {
        const EmbeddedStream& stream = table.streams[asset.stream];
        auto bytes = decompress_brotli(stream.bytes, stream.size, stream.decompressed_size);
        entries[std::string(asset.path)] = bytes ? bytes.value() : "<not decompressible>";
    }
    return entries;
}

}  // namespace teskar::desktop
