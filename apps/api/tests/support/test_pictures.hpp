#pragma once

#include <string>
#include <vector>

// Picture files made for tests: a colour pattern of the given size.
namespace teskar::test {

// `channels` of the pixels: 1 grey or 3 RGB for JPEG (stb writes colour JPEGs either
// way); 1 to 4 for PNG (2 and 4 with alpha).
std::string jpeg_picture(int width, int height, int channels = 3);
std::string png_picture(int width, int height, int channels = 3);
std::string webp_picture(int width, int height, bool alpha = false);

// Decoded pixels, rows top to bottom.
struct Pixels {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<unsigned char> data{};

    // The pixel's first three channels (grey repeated).
    std::vector<int> rgb(int x, int y) const;
};

// A JPEG of the given RGB pixels; a PNG of any pixels.
std::string jpeg_of(const Pixels& rgb);
std::string png_of(const Pixels& pixels);

// `jpeg` with an EXIF block whose orientation tag holds `orientation`, written in
// big-endian (Motorola) or little-endian (Intel) order.
std::string with_exif_orientation(const std::string& jpeg, int orientation, bool big_endian);

// Any JPEG or PNG file decoded by stb_image, for checking what documents embed.
Pixels decoded(const std::string& file);

}  // namespace teskar::test
