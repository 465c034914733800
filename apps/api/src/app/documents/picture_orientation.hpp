#pragma once

#include <string_view>
#include <vector>

// Pictures whose file stores them turned or mirrored, as cameras note in EXIF.
namespace teskar::api::documents {

// The EXIF orientation of a JPEG file, 1 to 8; 1 (stored upright) when it has none or the
// value is not one of them.
int exif_orientation(std::string_view jpeg);

// Orientations 5 to 8 store the picture with its sides swapped.
constexpr bool swaps_sides(int orientation) { return orientation >= 5 && orientation <= 8; }

// The stored pixels (`width` × `height`, `channels` bytes each) turned upright; `width`
// and `height` become the upright picture's.
std::vector<unsigned char> upright(const std::vector<unsigned char>& stored, int& width,
                                   int& height, int channels, int orientation);

}  // namespace teskar::api::documents
