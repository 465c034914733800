#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace teskar::desktop {

// One Brotli stream of the embedded web build.
struct EmbeddedStream {
    const unsigned char* bytes;
    std::size_t size;
    std::size_t decompressed_size;
};

// One file of the web build: its path (beginning with "/"), its stream and, for HTML pages,
// the CSP hash sources of its inline scripts separated by blanks.
struct EmbeddedAsset {
    std::string_view path;
    std::size_t stream;
    std::string_view script_hashes;
};

// The embedded web build; `assets` is sorted by path.
struct EmbeddedAssetTable {
    std::span<const EmbeddedAsset> assets;
    std::span<const EmbeddedStream> streams;

    // The asset stored under exactly `path`, or null.
    const EmbeddedAsset* find(std::string_view path) const;
};

// The table generated from the web build at build time.
const EmbeddedAssetTable& embedded_web_assets();

}  // namespace teskar::desktop
