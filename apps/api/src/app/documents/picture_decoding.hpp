#pragma once

#include <string_view>

#include "app/documents/picture.hpp"

// The decoders behind verify_picture, one per format.
namespace teskar::api::documents {

struct PixelSize {
    int width = 0;
    int height = 0;
};

// Within kMaxPicturePixels, and not empty.
bool within_limit(int width, int height);

// The pixels worth keeping of an upright picture of `natural` size printed within `box`.
PixelSize pixels_to_print(PixelSize natural, const PrintBox& box);

// Each fills `picture` (its format and encoded file are set) and answers whether the
// file decoded completely.
bool decode_jpeg(Picture& picture, const PrintBox& box);
bool decode_png(Picture& picture, const PrintBox& box);
bool decode_webp(Picture& picture, const PrintBox& box);

}  // namespace teskar::api::documents
