/*
 * Looks up an embedded file by binary search, which needs the table sorted by the same byte order
 * that string_view compares in.
 */
#include "lib/embedded_assets.h"

#include <algorithm>

namespace teskar::desktop {

const EmbeddedAsset* EmbeddedAssetTable::find(std::string_view path) const {
    const auto found = std::lower_bound(
        assets.begin(), assets.end(), path,
        [](const EmbeddedAsset& asset, std::string_view key) { return asset.path < key; });
    // lower_bound gives the first path not less than the key, which may be a different path.
    if (found == assets.end() || found->path != path) return nullptr;
    return &*found;
}

}  // namespace teskar::desktop
